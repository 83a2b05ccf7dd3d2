#include "platform/FolderLock.h"

#include "platform/EscapedName.h"
#include "platform/FileDescriptor.h"
#include "platform/FileSystemKind.h"
#include "platform/RegularFile.h"
#include "platform/Sha256.h"

#include <fcntl.h>
#include <sys/file.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <list>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

// One lock file held by this process: the flock lives on fd (with holderFd, where the hold names
// itself in the lock file), or the hold is the owner record at ownerPath holding ownerText; nested
// holds of the owning thread count in depth. A child made by fork sees its parent's records under
// another pid and ignores them.
struct CFolderLock::Record
{
    dev_t device = 0;
    ino_t inode = 0;
    pid_t process = 0;
    std::thread::id owner;
    int depth = 0;
    CFileDescriptor fd;
    CFileDescriptor holderFd;
    std::string ownerPath;
    std::string ownerText;
};

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kRecordHeader = "dravik-lock";
// The format written now; format 1 (earlier versions) named no namespace and no machine.
constexpr int kRecordFormat = 2;
// An owner record is one short line; anything longer is not one.
constexpr std::size_t kLargestRecord = 4096;
// Stands for a field this system does not tell.
constexpr const char* kUnknown = "-";

std::atomic<std::uint32_t> g_usualWaitMs{0};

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

// Errors of a rename that keeps what stands at its target where the file system cannot do one.
bool NoExclusiveRename(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// Errors of link where the file system has no hard links (FAT, exFAT).
bool NoHardLinks(int error)
{
    return error == EPERM || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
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

// A text as one field of a record: escaped, or kUnknown for none.
std::string AsField(const std::string& text)
{
    return text.empty() ? std::string(kUnknown) : EscapeName(text, HexCase::Upper);
}

std::string HostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return kUnknown;
    return AsField(name);
}

// The first line of the first of paths that can be read.
std::string FirstLineOf(std::initializer_list<const char*> paths)
{
    for (const char* path : paths) {
        std::string text;
        if (ReadRegularFile(path, 128, text) == FileReadStatus::Ok) {
            text = Trimmed(text.substr(0, text.find('\n')));
            if (!text.empty())
                return AsField(text);
        }
    }
    return kUnknown;
}

// A namespace of this process as the device and inode of its file under /proc/self/ns: within one
// boot, two processes have the same exactly when they share the namespace.
std::string Namespace(const char* kind)
{
    struct stat st{};
    if (::stat((std::string("/proc/self/ns/") + kind).c_str(), &st) != 0)
        return kUnknown;
    return std::to_string(st.st_dev) + '-' + std::to_string(st.st_ino);
}

// The state letter and start time (clock ticks after boot) of the process "/proc/<which>"; false
// when there is no such process or the system does not tell.
bool ProcessStat(const std::string& which, char& state, unsigned long long& start)
{
    std::string stat;
    if (ReadRegularFile(("/proc/" + which + "/stat").c_str(), kLargestRecord, stat) != FileReadStatus::Ok)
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

// True when /proc numbers processes as this process's own PID namespace does (a sandbox may keep
// the /proc of an outer namespace, where every pid is another).
bool ProcIsOurs()
{
    std::string status;
    if (ReadRegularFile("/proc/self/status", 65536, status) != FileReadStatus::Ok)
        return false;
    // "NSpid:" lists the pid in each namespace from that of /proc down to ours.
    const auto line = [&](const char* key) -> std::string {
        const std::size_t at = status.find(std::string("\n") + key);
        if (at == std::string::npos)
            return {};
        const std::size_t begin = at + 1 + std::string(key).size();
        return status.substr(begin, status.find('\n', begin) - begin);
    };
    std::istringstream pids(line("NSpid:"));
    if (pids.str().empty())
        pids.str(line("Pid:")); // kernels that do not tell (before 4.1)
    long long pid = 0;
    std::string more;
    return pids >> pid && !(pids >> more) && pid == ::getpid();
}

// When this computer booted, by its clock.
long long BootTime()
{
    timespec now{};
    timespec sinceBoot{};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0 || ::clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0)
        return 0;
    return static_cast<long long>(now.tv_sec) - static_cast<long long>(sinceBoot.tv_sec);
}

// A short key of a text that a name can carry: two texts have the same key only when they are the
// same, for all that matters here.
std::string KeyOf(const std::string& text)
{
    return Sha256Hex(text).substr(0, 16);
}

// Stands in a writer's mark for a key this system does not tell.
constexpr const char* kNoKey = "x";

// What names this process and the system it runs in, as records give it.
struct Self
{
    std::string host = HostName();
    // The installation's own id: with the host name it tells this computer from another.
    std::string machine = FirstLineOf({"/etc/machine-id", "/var/lib/dbus/machine-id"});
    std::string boot = FirstLineOf({"/proc/sys/kernel/random/boot_id"});
    std::string pidNamespace = Namespace("pid");
    // Start times of processes are told shifted in another time namespace.
    std::string timeNamespace = Namespace("time");
    bool procIsOurs = ProcIsOurs();
};

// The keys of a writer's mark: its computer (host and installation), boot and namespaces.
struct MarkKeys
{
    std::string computer;
    std::string boot;
    std::string namespaces;
};

MarkKeys KeysOf(const std::string& host, const std::string& machine, const std::string& boot,
                const std::string& pidNamespace, const std::string& timeNamespace)
{
    MarkKeys keys;
    keys.computer = machine == kUnknown ? kNoKey : KeyOf(host + ' ' + machine);
    keys.boot = boot == kUnknown ? kNoKey : KeyOf(boot);
    keys.namespaces = pidNamespace == kUnknown ? kNoKey : KeyOf(pidNamespace + ' ' + timeNamespace);
    return keys;
}

// A record of this process for one attempt to hold: the attempt's number tells it from the
// records of other threads.
std::string OwnRecord(const Self& self)
{
    static std::atomic<unsigned long long> attempts{0};
    char state = 0;
    unsigned long long start = 0;
    ProcessStat("self", state, start);
    std::ostringstream text;
    text << kRecordHeader << ' ' << kRecordFormat << ' ' << self.host << ' ' << self.machine << ' ' << self.boot
         << ' ' << self.pidNamespace << ' ' << self.timeNamespace << ' ' << ::getpid() << ' ' << start << ' '
         << static_cast<long long>(std::time(nullptr)) << ' ' << attempts++ << '\n';
    return text.str();
}

// The fields of a whole record, of this format or the earlier one.
struct OwnerRecord
{
    int format = 0;
    std::string host;
    std::string machine = kUnknown;
    std::string boot;
    std::string pidNamespace = kUnknown;
    std::string timeNamespace = kUnknown;
    long long pid = 0;
    unsigned long long start = 0;
    long long time = 0;
    unsigned long long attempt = 0;
};

bool ReadRecord(const std::string& text, OwnerRecord& record)
{
    if (text.empty() || text.back() != '\n')
        return false; // a writer stopped short of its end
    std::istringstream fields(text);
    std::string header, extra;
    if (!(fields >> header >> record.format) || header != kRecordHeader)
        return false;
    bool read = false;
    if (record.format == 1)
        read = static_cast<bool>(fields >> record.host >> record.boot >> record.pid >> record.start >> record.time >>
                                 record.attempt);
    else if (record.format == kRecordFormat)
        read = static_cast<bool>(fields >> record.host >> record.machine >> record.boot >> record.pidNamespace >>
                                 record.timeNamespace >> record.pid >> record.start >> record.time >> record.attempt);
    return read && !(fields >> extra) && record.pid > 0 && record.pid <= INT_MAX;
}

enum class Holder
{
    MayRun, // running, or nothing this computer can prove tells otherwise
    Gone,
    Unknown, // not a whole record
};

// What a record or a mark tells of the process that wrote it, as against this process.
struct Writer
{
    bool thisBoot = false;             // this computer since its last boot
    bool thisComputerEarlier = false;  // this computer (host and installation) in another boot
    bool samePidNamespace = false;
    bool sameTimeNamespace = false;
    long long pid = 0;
    unsigned long long start = 0;
    long long time = 0; // when it was written, by its writer's clock
};

// Whether the writer may still run. Only what this computer can prove counts: a pid is looked up
// only in the boot and PID namespace that gave it, and another computer's clock is never compared
// with ours.
Holder HolderOf(const Writer& writer, const Self& self)
{
    if (!writer.thisBoot) {
        // This computer before its last boot, or another one: the same host and installation,
        // and made before this boot by our clock, tell the first.
        return writer.thisComputerEarlier && writer.time < BootTime() ? Holder::Gone : Holder::MayRun;
    }
    if (!writer.samePidNamespace)
        return Holder::MayRun;
    const auto pid = static_cast<pid_t>(writer.pid);
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return Holder::Gone;
    char state = 0;
    unsigned long long start = 0;
    if (self.procIsOurs && ProcessStat(std::to_string(pid), state, start)) {
        if (state == 'Z' || state == 'X')
            return Holder::Gone;
        // A pid used again since, told by its start time where both are told alike.
        if (writer.sameTimeNamespace && writer.start != 0 && start != writer.start)
            return Holder::Gone;
    }
    return Holder::MayRun;
}

// A record's holder, or a mark's writer, as judged, named where the record or mark tells who.
struct Judgement
{
    Holder holder = Holder::Unknown;
    std::string host;
    long long pid = 0;
    bool otherNamespace = false;
};

Judgement Judge(const std::string& text, const Self& self)
{
    Judgement judged;
    OwnerRecord record;
    if (!ReadRecord(text, record))
        return judged;
    if (!UnescapeName(record.host, judged.host) || record.host == kUnknown)
        judged.host = record.host;
    judged.pid = record.pid;
    if (record.format < kRecordFormat) {
        judged.holder = Holder::MayRun; // no namespace named: its pid may be another namespace's
        return judged;
    }
    Writer writer;
    writer.thisBoot = record.boot != kUnknown && record.boot == self.boot;
    writer.thisComputerEarlier = !writer.thisBoot && self.boot != kUnknown && record.boot != kUnknown &&
                                 record.host == self.host && record.machine != kUnknown &&
                                 record.machine == self.machine;
    writer.samePidNamespace = record.pidNamespace != kUnknown && record.pidNamespace == self.pidNamespace;
    writer.sameTimeNamespace = record.timeNamespace == self.timeNamespace;
    writer.pid = record.pid;
    writer.start = record.start;
    writer.time = record.time;
    judged.holder = HolderOf(writer, self);
    judged.otherNamespace = writer.thisBoot && !writer.samePidNamespace;
    return judged;
}

// The name of the mark of the writer of record: "<prefix><pid>-<attempt>-<start>-<time>-<computer>-
// <boot>-<namespaces>", the last three as keys.
std::string MarkName(const OwnerRecord& record)
{
    const MarkKeys keys =
        KeysOf(record.host, record.machine, record.boot, record.pidNamespace, record.timeNamespace);
    return std::string(CFolderLock::WRITER_MARK_PREFIX) + std::to_string(record.pid) + '-' +
           std::to_string(record.attempt) + '-' + std::to_string(record.start) + '-' + std::to_string(record.time) +
           '-' + keys.computer + '-' + keys.boot + '-' + keys.namespaces;
}

// The writer a mark's name tells; false for a name no writer of this version gives.
bool ReadMark(const std::string& name, const Self& self, Judgement& judged)
{
    const std::string prefix = CFolderLock::WRITER_MARK_PREFIX;
    if (name.compare(0, prefix.size(), prefix) != 0)
        return false;
    std::vector<std::string> fields;
    std::istringstream parts(name.substr(prefix.size()));
    for (std::string field; std::getline(parts, field, '-');)
        fields.push_back(field);
    if (fields.size() != 7)
        return false;
    // Plain decimal numbers, each in its range; a name of anything else is no mark.
    const auto number = [](const std::string& text, auto& value) {
        const char* end = text.data() + text.size();
        const auto [at, error] = std::from_chars(text.data(), end, value);
        return !text.empty() && text[0] != '-' && error == std::errc() && at == end;
    };
    Writer writer;
    unsigned long long attempt = 0;
    if (!number(fields[0], writer.pid) || !number(fields[1], attempt) || !number(fields[2], writer.start) ||
        !number(fields[3], writer.time) || writer.pid <= 0 || writer.pid > INT_MAX)
        return false;
    const MarkKeys ours = KeysOf(self.host, self.machine, self.boot, self.pidNamespace, self.timeNamespace);
    const std::string& computer = fields[4];
    const std::string& boot = fields[5];
    const std::string& namespaces = fields[6];
    writer.thisBoot = boot != kNoKey && boot == ours.boot;
    writer.thisComputerEarlier = !writer.thisBoot && boot != kNoKey && ours.boot != kNoKey &&
                                 computer != kNoKey && computer == ours.computer;
    writer.samePidNamespace = namespaces != kNoKey && namespaces == ours.namespaces;
    writer.sameTimeNamespace = writer.samePidNamespace;
    judged.holder = HolderOf(writer, self);
    judged.otherNamespace = writer.thisBoot && !writer.samePidNamespace;
    // Named only where the mark tells the computer: this one.
    if (writer.thisBoot || (computer != kNoKey && computer == ours.computer)) {
        if (!UnescapeName(self.host, judged.host) || self.host == kUnknown)
            judged.host = self.host;
        judged.pid = writer.pid;
    }
    return true;
}

// The marks of writers in folder, in byte order of their names.
std::vector<std::string> MarksIn(const std::string& folder)
{
    std::vector<std::string> marks;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return marks;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (std::string(entry->d_name).rfind(CFolderLock::WRITER_MARK_PREFIX, 0) == 0)
            marks.emplace_back(entry->d_name);
    }
    std::sort(marks.begin(), marks.end());
    return marks;
}

// True for text that may be a record still being written: a beginning of one.
bool MayBeBeingWritten(const std::string& text)
{
    const std::string header = std::string(kRecordHeader) + ' ';
    if (text.find('\n') != std::string::npos)
        return false;
    return text.size() <= header.size() ? header.compare(0, text.size(), text) == 0 : text.rfind(header, 0) == 0;
}

// The record text at a record's name in folder, as judged: a whole record by what it names; one
// that may still be being written (in one write, where records cannot be put in place whole) by
// the marks of the writers that may have made it, Gone only when each of them is provably gone,
// and named after one that may run. Without a mark it stays Unknown: its writer cannot be told.
Judgement JudgeRecord(const std::string& folder, const std::string& text, const Self& self)
{
    Judgement judged = Judge(text, self);
    if (judged.holder != Holder::Unknown || !MayBeBeingWritten(text))
        return judged;
    bool marked = false;
    for (const std::string& name : MarksIn(folder)) {
        Judgement writer;
        if (!ReadMark(name, self, writer))
            continue;
        marked = true;
        if (writer.holder == Holder::MayRun)
            return writer;
    }
    if (marked)
        judged.holder = Holder::Gone;
    return judged;
}

// Removes the marks of writers in folder that are provably gone.
void RemoveDeadMarks(const std::string& folder, const Self& self)
{
    for (const std::string& name : MarksIn(folder)) {
        Judgement writer;
        if (ReadMark(name, self, writer) && writer.holder == Holder::Gone)
            ::unlink((folder + '/' + name).c_str());
    }
}

// The holder of the file at path as a waiter names it: one provably gone is not.
FolderLockHolder NamedBy(const std::string& path, const Judgement& judged)
{
    FolderLockHolder named;
    named.file = path;
    if (judged.holder == Holder::MayRun) {
        named.host = judged.host;
        named.pid = judged.pid;
        named.otherNamespace = judged.otherNamespace;
    }
    return named;
}

// The file at a record's name and its content: a record made there again later, even with the
// same text, is told from the one seen before.
std::string Seen(const struct stat& st, const std::string& text)
{
    return std::to_string(st.st_ino) + ' ' + std::to_string(st.st_ctim.tv_sec) + '.' +
           std::to_string(st.st_ctim.tv_nsec) + '\n' + text;
}

// The record at path now, as Seen; false when no regular file can be read there.
bool LookAt(const std::string& path, std::string& seen, std::string& text)
{
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        ReadRegularFile(path.c_str(), kLargestRecord, text, AT_FDCWD, false) != FileReadStatus::Ok)
        return false;
    seen = Seen(st, text);
    return true;
}

// Removes the record at path if it is still the one seen.
void RemoveIfStill(const std::string& path, const std::string& seen)
{
    std::string now, text;
    if (LookAt(path, now, text) && now == seen)
        ::unlink(path.c_str());
}

enum class Placing
{
    Placed,
    Taken,  // something stands at the name
    Failed, // error tells why
};

// Writes text into the new file at path open at fd, synced, and closes it; false, with error and
// the file removed, when that fails.
bool WriteNewFile(CFileDescriptor fd, const std::string& path, const std::string& text, int& error)
{
    const bool written = WriteAll(fd.Get(), text.data(), text.size()) && ::fsync(fd.Get()) == 0;
    error = errno;
    if (::close(fd.Release()) != 0 || !written) {
        if (written)
            error = errno;
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

// Whether a record of this process was ever made in one write: its marks, and the marks of other
// writers, are then to be looked after.
std::atomic<bool> g_madeInOneWrite{false};

// Makes a record at path in one write, unless something stands there: a reader may see it empty
// or half-written while it is written. The writer's mark, named after text, is made first and
// synced with the folder, and removed once the record is whole or was not made; a reader that
// finds the record not whole judges its writer by the mark.
Placing MakeInOneWrite(const std::string& folder, const std::string& path, const std::string& text, int& error)
{
    g_madeInOneWrite = true;
    OwnerRecord record;
    if (!ReadRecord(text, record)) {
        error = EINVAL;
        return Placing::Failed;
    }
    const std::string mark = folder + '/' + MarkName(record);
    {
        CFileDescriptor made(
            ::open(mark.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0666));
        if (!made.IsOpen()) {
            error = errno;
            return Placing::Failed;
        }
        const CFileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.IsOpen())
            ::fsync(dir.Get()); // some file systems refuse it for folders
    }
    Placing placing = Placing::Placed;
    CFileDescriptor fd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0666));
    if (!fd.IsOpen()) {
        error = errno;
        placing = error == EEXIST ? Placing::Taken : Placing::Failed;
    } else if (!WriteNewFile(std::move(fd), path, text, error)) {
        placing = Placing::Failed;
    }
    ::unlink(mark.c_str());
    return placing;
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat first{};
    struct stat second{};
    return ::lstat(a.c_str(), &first) == 0 && ::lstat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// Puts the record text at path whole, unless something stands there: written and synced under a
// new name of its own, then given the path by a rename that replaces nothing, else by a hard link
// (network file systems), so a record at path is never half-written. Where the file system has
// neither (FAT), it is made at path in one write.
Placing PlaceRecord(const std::string& folder, const std::string& path, const std::string& text, int& error)
{
    // A record being written may be taken for a leftover by the holder's load and removed: it is
    // written again.
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::string fresh;
        CFileDescriptor fd(CreateNumberedFile(folder + '/', CFolderLock::NEW_RECORD_PREFIX, 0666, fresh));
        if (!fd.IsOpen()) {
            error = errno;
            return Placing::Failed;
        }
        if (!WriteNewFile(std::move(fd), fresh, text, error))
            return Placing::Failed;
        int placed = ::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
        error = errno;
        bool linked = false;
        if (placed != 0 && NoExclusiveRename(error)) {
            linked = true;
            placed = ::link(fresh.c_str(), path.c_str());
            error = errno;
            // A network file system may report a link it made as failed.
            if (placed != 0 && error != EEXIST && error != ENOENT && !NoHardLinks(error) && SameFile(fresh, path))
                placed = 0;
        }
        if (placed != 0 || linked)
            ::unlink(fresh.c_str());
        if (placed == 0)
            return Placing::Placed;
        if (error == EEXIST)
            return Placing::Taken;
        if (error == ENOENT)
            continue;
        if (linked && NoHardLinks(error))
            return MakeInOneWrite(folder, path, text, error);
        return Placing::Failed;
    }
    error = ENOENT;
    return Placing::Failed;
}

enum class Turn
{
    Done,    // a turn was had, or a dead taker's record removed: look at the owner record again
    Waiting, // another taker may be in its turn
    NotOurs, // something that is no take-over record stands at its name
};

// In a turn of its own, moves the owner record judged dead (as Seen) out of the way, unless it
// changed meanwhile. Takers take turns by the take-over record, put in place as an owner record
// is: while it stands only its maker moves owner records, and a dead holder removes none, so the
// record seen again during the turn is the one moved; a record moved by mistake would let two
// processes hold at once. A take-over record whose maker is provably gone is removed; one whose
// maker may run is waited for, and named in waitingFor.
Turn TakeOver(const std::string& folder, const std::string& owner, const std::string& judged, const std::string& own,
              const Self& self, FolderLockHolder& waitingFor)
{
    const std::string turn = folder + '/' + CFolderLock::TAKE_OVER_FILE_NAME;
    int error = 0;
    switch (PlaceRecord(folder, turn, own, error)) {
    case Placing::Placed:
        break;
    case Placing::Failed:
        return Turn::Done; // the owner record is looked at again, and its own failure told
    case Placing::Taken: {
        struct stat st{};
        if (::lstat(turn.c_str(), &st) != 0)
            return Turn::Done;
        if (!S_ISREG(st.st_mode))
            return Turn::NotOurs;
        std::string text;
        const FileReadStatus read = ReadRegularFile(turn.c_str(), kLargestRecord, text, AT_FDCWD, false);
        if (read == FileReadStatus::NotRegular || read == FileReadStatus::TooLarge)
            return Turn::NotOurs;
        if (read != FileReadStatus::Ok)
            return Turn::Done;
        const Judgement taker = JudgeRecord(folder, text, self);
        if (taker.holder == Holder::Gone) {
            RemoveIfStill(turn, Seen(st, text));
            return Turn::Done;
        }
        waitingFor = NamedBy(turn, taker);
        return Turn::Waiting;
    }
    }
    static std::atomic<unsigned> counter{0};
    const std::string stale = folder + '/' + CFolderLock::STALE_RECORD_PREFIX + std::to_string(::getpid()) + '-' +
                              std::to_string(counter++);
    std::string seen, text;
    if (LookAt(owner, seen, text) && seen == judged && ::rename(owner.c_str(), stale.c_str()) == 0)
        ::unlink(stale.c_str());
    std::string placed;
    if (ReadRegularFile(turn.c_str(), kLargestRecord, placed, AT_FDCWD, false) == FileReadStatus::Ok && placed == own)
        ::unlink(turn.c_str());
    return Turn::Done;
}

// Removes a take-over record left by a taker that is provably gone, then the marks of writers
// provably gone, where records are made in one write: none of them may judge a record any more.
void RemoveDeadTurn(const std::string& folder)
{
    const std::string turn = folder + '/' + CFolderLock::TAKE_OVER_FILE_NAME;
    const bool turnThere = Exists(turn);
    if (!turnThere && !g_madeInOneWrite)
        return;
    const Self self;
    std::string seen, text;
    if (turnThere && LookAt(turn, seen, text) && JudgeRecord(folder, text, self).holder == Holder::Gone)
        RemoveIfStill(turn, seen);
    if (g_madeInOneWrite)
        RemoveDeadMarks(folder, self);
}

// Names this process in the lock file held by flock (open as held): a copy that waits for it in
// vain can then say who holds it. The descriptor it is written through, or none where the file
// cannot be written.
CFileDescriptor NameHolderIn(const std::string& path, const struct stat& held)
{
    CFileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
    struct stat st{};
    if (!fd.IsOpen() || ::fstat(fd.Get(), &st) != 0 || st.st_dev != held.st_dev || st.st_ino != held.st_ino)
        return CFileDescriptor();
    const std::string own = OwnRecord(Self());
    if (::pwrite(fd.Get(), own.data(), own.size(), 0) != static_cast<ssize_t>(own.size()) ||
        ::ftruncate(fd.Get(), static_cast<off_t>(own.size())) != 0)
        return CFileDescriptor();
    return fd;
}

} // namespace

std::uint32_t CFolderLock::UsualWaitMs()
{
    const std::uint32_t set = g_usualWaitMs.load();
    return set == 0 ? DEFAULT_WAIT_MS : set;
}

void CFolderLock::SetUsualWaitForTests(std::uint32_t waitMs)
{
    g_usualWaitMs = waitMs;
}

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
        struct stat there{};
        if (::lstat(path.c_str(), &there) == 0) {
            // A lock file the system does not let be opened (another user's, say) fails with its
            // own error; anything else at its name is in the way.
            if (S_ISREG(there.st_mode))
                m_errorFile = path;
            else
                m_culprit = path;
        } else if (ReadOnlyHere(m_error)) {
            m_state = FolderLockState::Unsupported;
        }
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
    bool flocked = false;
    for (;;) {
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) {
            flocked = true;
            break;
        }
        const int error = errno;
        if (error == EINTR)
            continue;
        if (NoLocksHere(error))
            break;
        if (error != EWOULDBLOCK) {
            m_error = error;
            m_errorFile = path; // a lock file the system refuses to lock
            return;
        }
        if (Clock::now() >= deadline) {
            m_error = error;
            m_state = FolderLockState::TimedOut;
            std::string text;
            ReadRegularFile(path.c_str(), kLargestRecord, text, AT_FDCWD, false);
            m_holder = NamedBy(path, Judge(text, Self()));
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
    }
    // Without flock, or where it may not reach the copies of other computers, the owner record
    // holds the folder (as well).
    if (!flocked || FileSystemKindOf(fd.Get()) == FileSystemKind::Shared) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const FolderLockState byRecord =
            TakeOwnerRecord(base, static_cast<std::uint32_t>(std::max<long long>(0, left.count())), ownerText);
        // Where no record can be made (a read-only folder), the flock held is all there is.
        if (byRecord == FolderLockState::Held) {
            m_byOwnerRecord = true;
        } else if (!flocked || byRecord != FolderLockState::Unsupported) {
            m_state = byRecord;
            return; // the flock goes with fd
        } else {
            m_error = 0;
        }
    }
    RemoveDeadTurn(base);
    const std::lock_guard guard(RegistryMutex());
    Record& record = Registry().emplace_back();
    record.device = st.st_dev;
    record.inode = st.st_ino;
    record.process = ::getpid();
    record.owner = std::this_thread::get_id();
    record.depth = 1;
    if (m_byOwnerRecord) {
        record.ownerPath = base + '/' + OWNER_FILE_NAME;
        record.ownerText = std::move(ownerText);
    }
    if (flocked)
        record.holderFd = NameHolderIn(path, st);
    record.fd = std::move(fd);
    m_record = &record;
    m_state = FolderLockState::Held;
}

FolderLockState CFolderLock::TakeOwnerRecord(const std::string& folder, std::uint32_t waitMs, std::string& record)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    const std::string owner = folder + '/' + OWNER_FILE_NAME;
    const Self self;
    const std::string own = OwnRecord(self);
    m_holder.file = owner;
    // Attempts made again at once (a record given back or taken over); a take-over that keeps
    // failing (a folder where records of others cannot be moved) waits like any other.
    int quick = 0;
    for (;; ++quick) {
        if (quick > 100) {
            quick = 0;
            if (Clock::now() >= deadline) {
                m_error = EWOULDBLOCK;
                return FolderLockState::TimedOut;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
        }
        // A record is made only where none stands: writing one is far dearer than a look.
        int error = 0;
        struct stat st{};
        const Placing placing = ::lstat(owner.c_str(), &st) != 0 && errno == ENOENT
                                    ? PlaceRecord(folder, owner, own, error)
                                    : Placing::Taken;
        if (placing == Placing::Failed) {
            m_error = error;
            if (ReadOnlyHere(error))
                return FolderLockState::Unsupported;
            m_errorFile = owner;
            return FolderLockState::Failed;
        }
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
            record = own; // ours, put in place by this attempt
            return FolderLockState::Held;
        }
        if (placing == Placing::Placed)
            continue; // moved by another taker at once: it judged the file it saw there before
        if (read == FileReadStatus::NotRegular || read == FileReadStatus::TooLarge) {
            m_error = EINVAL;
            m_culprit = owner; // no record of ours: the user's to move
            return FolderLockState::Failed;
        }
        // Running, or not to be judged (another computer or namespace, an earlier version's
        // record, one not whole whose writer may run or left no mark): waited for, however long
        // it stands.
        const Judgement judged = read == FileReadStatus::Ok ? JudgeRecord(folder, text, self) : Judgement();
        m_holder = NamedBy(owner, judged);
        if (judged.holder == Holder::Gone) {
            FolderLockHolder turn;
            switch (TakeOver(folder, owner, Seen(st, text), own, self, turn)) {
            case Turn::Done:
                continue;
            case Turn::NotOurs:
                m_error = EINVAL;
                m_culprit = folder + '/' + TAKE_OVER_FILE_NAME; // no record of ours: the user's to move
                return FolderLockState::Failed;
            case Turn::Waiting:
                m_holder = std::move(turn);
                break;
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
        // The lock file names no one once the flock is given back.
        if (m_record->holderFd.IsOpen() && m_record->process == ::getpid()) {
            [[maybe_unused]] const int emptied = ::ftruncate(m_record->holderFd.Get(), 0);
        }
        // Closing the last descriptor of the open file gives the flock back.
        Registry().remove_if([this](const Record& record) { return &record == m_record; });
    }
    m_record = nullptr;
}
