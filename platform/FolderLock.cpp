#include "platform/FolderLock.h"

#include "platform/EscapedName.h"
#include "platform/FileDescriptor.h"
#include "platform/RegularFile.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <list>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

// One lock file held by this process: the flock lives on fd, or the hold is the owner record at
// owner holding ownerText; nested holds of the owning thread count in depth. A child made by fork
// sees its parent's records under another pid and ignores them.
struct CFolderLock::Record
{
    dev_t device = 0;
    ino_t inode = 0;
    pid_t process = 0;
    std::thread::id owner;
    int depth = 0;
    CFileDescriptor fd;
    std::string ownerPath;
    std::string ownerText;
};

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kRecordHeader = "dravik-lock 1";
// An owner record is one short line; anything longer is not one.
constexpr std::size_t kLargestRecord = 4096;

std::mutex& RegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::list<CFolderLock::Record>& Registry()
{
    static std::list<CFolderLock::Record> records;
    return records;
}

bool NoLocksHere(int error)
{
    return error == ENOLCK || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

// Errors of a folder that cannot be written at all.
bool ReadOnlyHere(int error)
{
    return error == EROFS || error == EACCES || error == EPERM;
}

bool Exists(const std::string& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::string HostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return "-";
    return EscapeName(name, HexCase::Upper);
}

std::string BootId()
{
    std::string id;
    ReadRegularFile("/proc/sys/kernel/random/boot_id", 128, id);
    id = Trimmed(id);
    return id.empty() ? std::string("-") : EscapeName(id, HexCase::Upper);
}

// The state letter and start time (clock ticks after boot) of a running process; false when
// there is no such process or the system does not tell.
bool ProcessStat(pid_t pid, char& state, unsigned long long& start)
{
    std::string stat;
    if (ReadRegularFile(("/proc/" + std::to_string(pid) + "/stat").c_str(), kLargestRecord, stat) !=
        FileReadStatus::Ok)
        return false;
    // "pid (name) state ..." where the name may hold anything: the fields follow the last ')'.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
        if (i == 3)
            state = field.empty() ? '?' : field[0];
        if (i == 22) {
            start = std::strtoull(field.c_str(), nullptr, 10);
            return true;
        }
    }
    return false;
}

unsigned long long OwnStart()
{
    char state = 0;
    unsigned long long start = 0;
    ProcessStat(::getpid(), state, start);
    return start;
}

// A record of this process for one attempt to hold: the attempt's number tells it from the
// records of other threads.
std::string OwnRecord()
{
    static std::atomic<unsigned long long> attempts{0};
    std::ostringstream text;
    text << kRecordHeader << ' ' << HostName() << ' ' << BootId() << ' ' << ::getpid() << ' ' << OwnStart() << ' '
         << static_cast<long long>(std::time(nullptr)) << ' ' << attempts++ << '\n';
    return text.str();
}

enum class Holder
{
    Running,
    Gone,
    Unknown, // not a whole record
};

// Whether the holder named by the record may still run.
Holder HolderOf(const std::string& record)
{
    std::istringstream fields(record);
    std::string header, version, host, boot, extra;
    long long pid = 0, time = 0;
    unsigned long long start = 0, attempt = 0;
    if (record.empty() || record.back() != '\n' ||
        !(fields >> header >> version >> host >> boot >> pid >> start >> time >> attempt) ||
        (fields >> extra) || header + ' ' + version != kRecordHeader || pid <= 0)
        return Holder::Unknown;
    if (host != HostName()) {
        const bool old = static_cast<long long>(std::time(nullptr)) - time > CFolderLock::FOREIGN_HOLD_SECONDS;
        return old ? Holder::Gone : Holder::Running;
    }
    if (boot != "-" && boot != BootId())
        return Holder::Gone; // the host booted since
    char state = 0;
    unsigned long long now = 0;
    if (ProcessStat(static_cast<pid_t>(pid), state, now)) {
        const bool gone = state == 'Z' || state == 'X' || (start != 0 && now != start); // or a pid used again
        return gone ? Holder::Gone : Holder::Running;
    }
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH ? Holder::Gone : Holder::Running;
}

// The file at a record's name and its content: a record made there again later, even empty or
// with the same text, is told from the one seen before.
std::string Seen(const struct stat& st, const std::string& text)
{
    return std::to_string(st.st_ino) + ' ' + std::to_string(st.st_ctim.tv_sec) + '.' +
           std::to_string(st.st_ctim.tv_nsec) + '\n' + text;
}

// An unreadable record seen on one look after another, and since when.
struct Unreadable
{
    std::optional<std::string> text;
    Clock::time_point since;

    // True once text has stood unchanged for as long as a writer may take to write a record.
    bool StuckAt(const std::string& seen)
    {
        if (text != seen) {
            text = seen;
            since = Clock::now();
            return false;
        }
        return Clock::now() - since >= std::chrono::milliseconds(CFolderLock::UNREADABLE_RECORD_MS);
    }
};

// Moves the owner record judged dead (as Seen) out of the way, unless it changed meanwhile.
// Takers take turns by the take-over record, made with O_EXCL as the owner record is: while it
// stands only its maker moves owner records, and a dead holder removes none, so the record seen
// again during the turn is the one moved; a record moved by mistake would let two processes hold
// at once. A take-over record whose maker died is removed as a dead owner record is taken over.
// False when something that is no take-over record stands at its name.
bool TakeOver(const std::string& folder, const std::string& owner, const std::string& judged, const std::string& own,
              Unreadable& stuckTurn)
{
    const std::string turn = folder + '/' + CFolderLock::TAKE_OVER_FILE_NAME;
    CFileDescriptor fd(
        ::open(turn.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0644));
    if (!fd.IsOpen()) {
        struct stat st{};
        if (errno != EEXIST || ::lstat(turn.c_str(), &st) != 0)
            return true;
        if (!S_ISREG(st.st_mode))
            return false;
        std::string text;
        const FileReadStatus read = ReadRegularFile(turn.c_str(), kLargestRecord, text, AT_FDCWD, false);
        if (read != FileReadStatus::Ok)
            return read == FileReadStatus::Unreadable;
        const Holder taker = HolderOf(text);
        if (taker == Holder::Running) {
            stuckTurn.text.reset();
            return true;
        }
        std::string again;
        if ((taker == Holder::Gone || stuckTurn.StuckAt(text)) &&
            ReadRegularFile(turn.c_str(), kLargestRecord, again, AT_FDCWD, false) == FileReadStatus::Ok && again == text)
            ::unlink(turn.c_str());
        return true;
    }
    const bool written = WriteAll(fd.Get(), own.data(), own.size()) && ::fsync(fd.Get()) == 0;
    if (::close(fd.Release()) == 0 && written) {
        static std::atomic<unsigned> counter{0};
        const std::string stale =
            folder + "/.lock-stale-" + std::to_string(::getpid()) + '-' + std::to_string(counter++);
        std::string text;
        struct stat st{};
        if (::lstat(owner.c_str(), &st) == 0 &&
            ReadRegularFile(owner.c_str(), kLargestRecord, text, AT_FDCWD, false) == FileReadStatus::Ok &&
            Seen(st, text) == judged && ::rename(owner.c_str(), stale.c_str()) == 0)
            ::unlink(stale.c_str());
    }
    std::string placed;
    if (ReadRegularFile(turn.c_str(), kLargestRecord, placed, AT_FDCWD, false) == FileReadStatus::Ok && placed == own)
        ::unlink(turn.c_str());
    return true;
}

} // namespace

CFolderLock::CFolderLock(const std::string& folder, std::uint32_t waitMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    const std::string base = folder.empty() ? std::string(".") : folder;
    const std::string path = base + '/' + FILE_NAME;
    // Never blocks on a FIFO, never follows a link, and only a regular file is locked.
    CFileDescriptor fd(
        ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0666));
    struct stat st{};
    if (!fd.IsOpen() || ::fstat(fd.Get(), &st) != 0) {
        m_error = errno;
        if (Exists(path))
            m_culprit = path; // there, but not a file that can be opened
        else if (ReadOnlyHere(m_error))
            m_state = FolderLockState::Unsupported;
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        m_error = EINVAL;
        m_culprit = path;
        return;
    }
    {
        const std::lock_guard guard(RegistryMutex());
        for (Record& record : Registry()) {
            if (record.device == st.st_dev && record.inode == st.st_ino && record.process == ::getpid() &&
                record.owner == std::this_thread::get_id()) {
                ++record.depth;
                m_record = &record;
                m_nested = true;
                m_byOwnerRecord = !record.ownerPath.empty();
                m_state = FolderLockState::Held;
                return;
            }
        }
    }
    std::string ownerText;
    for (;;) {
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0)
            break;
        const int error = errno;
        if (error == EINTR)
            continue;
        if (NoLocksHere(error)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            m_state = TakeOwnerRecord(base, static_cast<std::uint32_t>(std::max<long long>(0, left.count())), ownerText);
            if (m_state != FolderLockState::Held)
                return;
            m_byOwnerRecord = true;
            break;
        }
        if (error != EWOULDBLOCK) {
            m_error = error;
            m_culprit = path; // a lock file the system refuses to lock
            return;
        }
        if (Clock::now() >= deadline) {
            m_error = error;
            m_state = FolderLockState::TimedOut;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
    }
    const std::lock_guard guard(RegistryMutex());
    Record& record = Registry().emplace_back();
    record.device = st.st_dev;
    record.inode = st.st_ino;
    record.process = ::getpid();
    record.owner = std::this_thread::get_id();
    record.depth = 1;
    record.fd = std::move(fd);
    if (m_byOwnerRecord) {
        record.ownerPath = base + '/' + OWNER_FILE_NAME;
        record.ownerText = std::move(ownerText);
    }
    m_record = &record;
    m_state = FolderLockState::Held;
}

FolderLockState CFolderLock::TakeOwnerRecord(const std::string& folder, std::uint32_t waitMs, std::string& record)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    const std::string owner = folder + '/' + OWNER_FILE_NAME;
    const std::string own = OwnRecord();
    // The unreadable record last seen and since when it has stood unchanged; none while the
    // record in place is a whole one.
    std::optional<std::string> unreadable;
    auto unreadableSince = Clock::now();
    // The take-over record of another taker, while it stays unreadable.
    Unreadable stuckTurn;
    // Attempts made again at once (a record given back or taken over); a take-over that keeps
    // failing (a folder where records of others cannot be moved) waits like any other.
    int quick = 0;
    for (;; ++quick) {
        // Timed only while it stands unchanged from one look to the next: a record seen gone or
        // whole in between makes an unreadable one seen later another writer's.
        const std::optional<std::string> seen = std::move(unreadable);
        unreadable.reset();
        if (quick > 100) {
            quick = 0;
            if (Clock::now() >= deadline) {
                m_error = EWOULDBLOCK;
                return FolderLockState::TimedOut;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
        }
        CFileDescriptor fd(
            ::open(owner.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0644));
        if (fd.IsOpen()) {
            // One write, so that a reader sees the record whole or empty.
            const bool written = WriteAll(fd.Get(), own.data(), own.size()) && ::fsync(fd.Get()) == 0;
            if (::close(fd.Release()) != 0 || !written) {
                m_error = errno;
                ::unlink(owner.c_str());
                return ReadOnlyHere(m_error) ? FolderLockState::Unsupported : FolderLockState::Failed;
            }
            // Another taker may have moved it away at once, judging the empty file a dead one.
            std::string placed;
            if (ReadRegularFile(owner.c_str(), kLargestRecord, placed, AT_FDCWD, false) == FileReadStatus::Ok &&
                placed == own) {
                record = own;
                return FolderLockState::Held;
            }
            continue;
        }
        const int error = errno;
        if (error != EEXIST) {
            m_error = error;
            return ReadOnlyHere(error) ? FolderLockState::Unsupported : FolderLockState::Failed;
        }
        struct stat st{};
        if (::lstat(owner.c_str(), &st) != 0)
            continue; // given back meanwhile
        if (!S_ISREG(st.st_mode)) {
            m_error = EINVAL;
            m_culprit = owner;
            return FolderLockState::Failed;
        }
        std::string text;
        const FileReadStatus read = ReadRegularFile(owner.c_str(), kLargestRecord, text, AT_FDCWD, false);
        if (read == FileReadStatus::Unreadable && !Exists(owner))
            continue;
        if (read == FileReadStatus::Ok && text == own) {
            record = own; // made by this attempt, though its first read back failed
            return FolderLockState::Held;
        }
        if (read == FileReadStatus::NotRegular || read == FileReadStatus::TooLarge) {
            m_error = EINVAL;
            m_culprit = owner; // no record of ours: the user's to move
            return FolderLockState::Failed;
        }
        const Holder holder = read == FileReadStatus::Ok ? HolderOf(text) : Holder::Unknown;
        const auto takeOver = [&] {
            if (TakeOver(folder, owner, Seen(st, text), own, stuckTurn))
                return true;
            m_error = EINVAL;
            m_culprit = folder + '/' + TAKE_OVER_FILE_NAME; // no record of ours: the user's to move
            return false;
        };
        if (holder == Holder::Gone) {
            if (!takeOver())
                return FolderLockState::Failed;
            continue;
        }
        if (holder == Holder::Unknown) {
            // Its writer is still writing it, or died doing so, or it is no record at all.
            unreadable = Seen(st, text);
            if (seen != unreadable)
                unreadableSince = Clock::now();
            else if (Clock::now() - unreadableSince >= std::chrono::milliseconds(UNREADABLE_RECORD_MS)) {
                if (!takeOver())
                    return FolderLockState::Failed;
                continue;
            }
        }
        if (Clock::now() >= deadline) {
            m_error = EWOULDBLOCK;
            return FolderLockState::TimedOut;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
        quick = 0;
    }
}

CFolderLock::~CFolderLock()
{
    Release();
}

void CFolderLock::Release()
{
    if (!m_record)
        return;
    const std::lock_guard guard(RegistryMutex());
    if (--m_record->depth == 0) {
        // Only the process that made the owner record removes it, and only while it is still its own.
        if (!m_record->ownerPath.empty() && m_record->process == ::getpid()) {
            std::string text;
            if (ReadRegularFile(m_record->ownerPath.c_str(), kLargestRecord, text, AT_FDCWD, false) ==
                    FileReadStatus::Ok &&
                text == m_record->ownerText)
                ::unlink(m_record->ownerPath.c_str());
        }
        // Closing the last descriptor of the open file gives the flock back.
        Registry().remove_if([this](const Record& record) { return &record == m_record; });
    }
    m_record = nullptr;
}
