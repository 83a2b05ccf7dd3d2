#include "platform/FolderLock.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/StateWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// While set, flock answers as a file system without locks does.
std::atomic<int> g_flockError{0};
// While set, flock succeeds at once whatever another process holds, and statfs tells a network
// file system (NFS): a share whose locks stay on each computer.
std::atomic<bool> g_locksOnEachComputer{false};
// Attempts flock turned down because another holds the lock: a waiter is waiting once it grows.
std::atomic<int> g_flockRefused{0};

} // namespace

extern "C" int flock(int fd, int operation)
{
    if (const int error = g_flockError.load()) {
        errno = error;
        return -1;
    }
    if (g_locksOnEachComputer.load())
        return 0;
    const int result = static_cast<int>(::syscall(SYS_flock, fd, operation));
    if (result != 0 && errno == EWOULDBLOCK)
        ++g_flockRefused;
    return result;
}

extern "C" int fstatfs(int fd, struct statfs* fs) noexcept
{
    const int result = static_cast<int>(::syscall(SYS_fstatfs, fd, fs));
    if (result == 0 && g_locksOnEachComputer.load())
        fs->f_type = 0x6969; // NFS
    return result;
}

namespace {

// How records may be put in place, as the file system allows: 0 every way, 1 without a rename that
// replaces nothing (network file systems), 2 without hard links either (FAT).
std::atomic<int> g_placement{0};
// While set, the process stops itself (SIGSTOP) half-way through writing a file whose path holds
// this, and writes the rest once continued: a writer stalled mid-write.
std::atomic<const char*> g_stallWriting{nullptr};
// While set, the process stops itself before it writes anything into a file whose path holds this,
// or is killed there (SIGKILL) with g_killWriting.
std::atomic<const char*> g_stopBeforeWriting{nullptr};
std::atomic<bool> g_killWriting{false};

} // namespace

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) noexcept
{
    if (g_placement.load() >= 1) {
        errno = EINVAL;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags));
}

extern "C" int link(const char* from, const char* to) noexcept
{
    if (g_placement.load() >= 2) {
        errno = EPERM;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_linkat, AT_FDCWD, from, AT_FDCWD, to, 0));
}

namespace {

// True when fd was opened with a path that holds part.
bool WritesTo(int fd, const char* part)
{
    char target[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    return length > 0 && std::string(target).find(part) != std::string::npos;
}

} // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t size)
{
    const char* stall = g_stallWriting.load();
    if (stall && size > 1 && WritesTo(fd, stall)) {
        g_stallWriting = nullptr;
        const ssize_t first = ::syscall(SYS_write, fd, bytes, size / 2);
        raise(SIGSTOP);
        return first;
    }
    const char* stop = g_stopBeforeWriting.load();
    if (stop && WritesTo(fd, stop)) {
        g_stopBeforeWriting = nullptr;
        raise(g_killWriting ? SIGKILL : SIGSTOP);
    }
    return ::syscall(SYS_write, fd, bytes, size);
}

namespace {

// A race between takers, played out when set: once the dead holder's pid is checked, another
// taker has already taken its record over and holds (replaced by holding); once a record is
// moved aside, a third process makes its own (third).
struct CTakeOverRace
{
    pid_t dead = 0;
    std::string owner;
    std::string holding;
    std::string third;
};
CTakeOverRace* g_race = nullptr;

// Puts text at path whole, replacing what stands there.
void ReplaceRecord(const std::string& path, const std::string& text)
{
    const std::string fresh = path + ".fresh";
    std::ofstream(fresh) << text;
    ::renameat(AT_FDCWD, fresh.c_str(), AT_FDCWD, path.c_str());
}

// Makes the record at path as a holder does, unless one stands there.
void MakeRecord(const std::string& path, const std::string& text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd >= 0 && ::write(fd, text.data(), text.size()) >= 0)
        ::close(fd);
}

} // namespace

extern "C" int kill(pid_t pid, int signal) noexcept
{
    if (g_race && signal == 0 && pid == g_race->dead && !g_race->holding.empty()) {
        ReplaceRecord(g_race->owner, g_race->holding);
        g_race->holding.clear();
    }
    return static_cast<int>(::syscall(SYS_kill, pid, signal));
}

extern "C" int rename(const char* from, const char* to) noexcept
{
    const int result = ::renameat(AT_FDCWD, from, AT_FDCWD, to);
    if (g_race && result == 0 && from == g_race->owner && !g_race->third.empty()) {
        MakeRecord(g_race->owner, g_race->third);
        g_race->third.clear();
    }
    return result;
}

namespace {

// What a fresh lock in another process gets when it waits waitMs; the process gives it back.
FolderLockState StateInOtherProcess(const std::string& folder, std::uint32_t waitMs = 0)
{
    const pid_t pid = fork();
    if (pid == 0) {
        int state = 0;
        {
            const CFolderLock lock(folder, waitMs);
            state = static_cast<int>(lock.State());
        }
        _exit(state);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return FolderLockState::Failed;
    return FolderLockState(WEXITSTATUS(status));
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The owner record in folder of a holder that was killed while it held it; left in place.
std::string KilledHoldersRecord(const std::string& folder)
{
    const pid_t child = fork();
    if (child == 0) {
        const CFolderLock lock(folder);
        raise(SIGKILL);
    }
    waitpid(child, nullptr, 0);
    return ReadAll(folder + '/' + CFolderLock::OWNER_FILE_NAME);
}

// The fields of a record.
std::vector<std::string> FieldsOf(const std::string& record)
{
    std::istringstream fields(record);
    return {std::istream_iterator<std::string>(fields), {}};
}

// The record with some of its fields changed.
std::string RecordWith(const std::string& record, const std::vector<std::pair<std::size_t, std::string>>& changes)
{
    std::vector<std::string> field = FieldsOf(record);
    for (const auto& [index, value] : changes)
        field.at(index) = value;
    std::string text;
    for (const std::string& f : field)
        text += (text.empty() ? "" : " ") + f;
    return text + '\n';
}

// The fields of a record: "dravik-lock 2" host machine boot pid-namespace time-namespace pid start
// time attempt.
enum RecordField : std::size_t
{
    kFormat = 1,
    kHost,
    kMachine,
    kBoot,
    kPidNamespace,
    kTimeNamespace,
    kPid,
    kStart,
    kTime,
    kFieldCount = 11,
};

using FolderLockTest = CTempFolderTest;

// Every way of placing records: each test that cares runs with each.
const std::pair<int, const char*> kPlacements[] = {
    {0, "by a rename that replaces nothing"}, {1, "by a hard link"}, {2, "in one write (FAT)"}};

TEST_F(FolderLockTest, NestedHoldsShareOneLockThatOthersWaitForUntilTheLastGoes)
{
    {
        CFolderLock outer(root);
        ASSERT_EQ(outer.State(), FolderLockState::Held);
        {
            const CFolderLock inner(root, 0);
            EXPECT_EQ(inner.State(), FolderLockState::Held); // the same thread takes it again
            EXPECT_EQ(StateInOtherProcess(root), FolderLockState::TimedOut);
        }
        EXPECT_EQ(StateInOtherProcess(root), FolderLockState::TimedOut); // still held by outer

        FolderLockState inThread = FolderLockState::Failed;
        std::thread([&] { inThread = CFolderLock(root, 20).State(); }).join();
        EXPECT_EQ(inThread, FolderLockState::TimedOut); // another thread of the process waits too

        outer.Release();
        EXPECT_EQ(StateInOtherProcess(root), FolderLockState::Held);
    }
    EXPECT_TRUE(fs::is_regular_file(root + "/.lock")); // never removed, so all meet on one file
    EXPECT_EQ(StateInOtherProcess(root), FolderLockState::Held);
}

TEST_F(FolderLockTest, AWaiterGetsTheLockWhenItsHolderDies)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        const CFolderLock lock(root);
        const char held = lock.State() == FolderLockState::Held ? 'y' : 'n';
        if (write(ready[1], &held, 1) != 1)
            _exit(1);
        for (;;)
            pause();
    }
    close(ready[1]);
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    close(ready[0]);
    EXPECT_EQ(held, 'y');

    EXPECT_EQ(CFolderLock(root, 30).State(), FolderLockState::TimedOut);
    // The holder dies once the waiter below has been turned down.
    const int refused = g_flockRefused.load();
    std::thread killer([holder, refused] {
        EXPECT_TRUE(PollUntil([refused] { return g_flockRefused.load() > refused; }));
        kill(holder, SIGKILL);
    });
    const CFolderLock waiting(root, STATE_WAIT_MS);
    killer.join();
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(waiting.State(), FolderLockState::Held);
}

// Where flock is missing, the owner record holds the folder: others wait for it, and it goes
// with the hold.
TEST_F(FolderLockTest, WithoutFileLocksAnOwnerRecordHoldsTheFolder)
{
    for (const int error : {ENOLCK, ENOTSUP, EOPNOTSUPP}) {
        SCOPED_TRACE(error);
        g_flockError = error;
        {
            CFolderLock outer(root);
            ASSERT_EQ(outer.State(), FolderLockState::Held);
            EXPECT_TRUE(outer.ByOwnerRecord());
            EXPECT_TRUE(fs::is_regular_file(root + "/.lock-owner"));
            EXPECT_EQ(CFolderLock(root, 0).State(), FolderLockState::Held); // the same thread again
            EXPECT_EQ(StateInOtherProcess(root), FolderLockState::TimedOut);
            FolderLockState inThread = FolderLockState::Failed;
            std::thread([&] { inThread = CFolderLock(root, 20).State(); }).join();
            EXPECT_EQ(inThread, FolderLockState::TimedOut);
            outer.Release();
            EXPECT_FALSE(fs::exists(root + "/.lock-owner"));
            EXPECT_EQ(StateInOtherProcess(root), FolderLockState::Held);
        }
        g_flockError = 0;
    }
    EXPECT_FALSE(fs::exists(root + "/.lock-owner"));
}

// A record is taken over only when this computer proves its holder gone: a process of this boot
// and PID namespace that no longer runs, or this computer before its last boot. Every other
// record is waited for, however old or new its time, and named when the wait ends: another
// computer's (its clock behind or ahead of ours), another namespace's (its pid means nothing
// here), an earlier version's (it names no namespace), and one that is not whole.
TEST_F(FolderLockTest, WithoutFileLocksOnlyAProvablyGoneHoldersRecordIsTakenOver)
{
    g_flockError = ENOLCK;
    const std::string owner = root + "/.lock-owner";
    std::string live;
    {
        const CFolderLock lock(root);
        ASSERT_EQ(lock.State(), FolderLockState::Held);
        live = ReadAll(owner);
    }
    const std::vector<std::string> field = FieldsOf(live);
    ASSERT_EQ(field.size(), std::size_t(kFieldCount)) << live;
    const std::string killed = KilledHoldersRecord(root);
    fs::remove(owner);
    const std::string killedPid = FieldsOf(killed).at(kPid);
    const long long now = static_cast<long long>(time(nullptr));
    const std::string behind = std::to_string(now - 700);
    const std::string ahead = std::to_string(now + 700);
    // This computer's machine id, where it has one, tells a record of its last boot.
    const bool machineKnown = field[kMachine] != "-";
    struct Case
    {
        const char* what;
        std::string record;
        bool takenOver;
        std::string namedPid; // the pid named when the wait ends; empty for none
        bool otherNamespace = false; // named as a copy in another container or sandbox here
    };
    const Case cases[] = {
        {"a killed holder", killed, true, ""},
        {"a pid used again since", RecordWith(live, {{kStart, "1"}}), true, ""},
        {"this computer before its last boot", RecordWith(live, {{kBoot, "earlier-boot"}, {kTime, "1000"}}),
         machineKnown, machineKnown ? "" : field[kPid]},
        {"a running holder", live, false, field[kPid]},
        {"another PID namespace, its pid gone here", RecordWith(killed, {{kPidNamespace, "4-4026599999"}}), false,
         killedPid, true},
        {"another computer, its clock behind", RecordWith(killed, {{kHost, "elsewhere"}, {kMachine, "m2"}, {kBoot, "b2"}, {kTime, behind}}),
         false, killedPid},
        {"another computer, its clock ahead", RecordWith(killed, {{kHost, "elsewhere"}, {kMachine, "m2"}, {kBoot, "b2"}, {kTime, ahead}}),
         false, killedPid},
        {"another computer of our host name, long ago", RecordWith(killed, {{kMachine, "m2"}, {kBoot, "b2"}, {kTime, "1000"}}),
         false, killedPid},
        {"our name and machine, another boot, made since ours", RecordWith(killed, {{kBoot, "b2"}, {kTime, std::to_string(now)}}),
         false, killedPid},
        {"an earlier version's record of a killed holder",
         "dravik-lock 1 " + field[kHost] + ' ' + field[kBoot] + ' ' + killedPid + " 0 " + behind + " 0\n", false,
         killedPid},
        {"a record never written whole", "", false, ""},
        {"a record cut short", live.substr(0, live.size() - 5), false, ""},
        {"no record at all", "my notes\n", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(owner) << c.record;
        const CFolderLock lock(root, c.takenOver ? STATE_WAIT_MS : 50);
        if (c.takenOver) {
            EXPECT_EQ(lock.State(), FolderLockState::Held);
            EXPECT_NE(ReadAll(owner), c.record); // taken over
        } else {
            EXPECT_EQ(lock.State(), FolderLockState::TimedOut);
            EXPECT_EQ(ReadAll(owner), c.record); // never moved
            EXPECT_EQ(lock.Holder().file, owner);
            EXPECT_EQ(lock.Holder().pid, c.namedPid.empty() ? 0 : std::stoll(c.namedPid));
            EXPECT_EQ(lock.Holder().host.empty(), c.namedPid.empty());
            EXPECT_EQ(lock.Holder().otherNamespace, c.otherNamespace);
        }
    }
    // The host is named as its computer calls itself.
    std::ofstream(owner) << RecordWith(live, {{kHost, "lab%2Epc"}});
    EXPECT_EQ(CFolderLock(root, 0).Holder().host, "lab.pc");
    fs::remove(owner);
    g_flockError = 0;
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(root), {}), std::vector<fs::path>{root + "/.lock"});
}

// A writer stopped half-way through its record (a stalled network mount, a stopped process) is
// never taken for dead: where records are put in place whole, its half-written record stands
// under a name of its own and no waiter sees it; where they are written in place (FAT), the
// half-written record is waited for, however long it stands, and its writer named by its mark;
// once continued the writer holds the folder.
TEST_F(FolderLockTest, WithoutFileLocksAWriterStalledMidRecordIsNeverTakenOver)
{
    g_flockError = ENOLCK;
    const std::string owner = root + "/.lock-owner";
    for (const auto& [placement, how] : kPlacements) {
        SCOPED_TRACE(how);
        g_placement = placement;
        int held[2];
        ASSERT_EQ(pipe(held), 0);
        const pid_t writer = fork();
        if (writer == 0) {
            close(held[0]);
            // The record as it is written: in place, or under its own name before it is placed.
            g_stallWriting = placement == 2 ? "/.lock-owner" : "/.lock-new-";
            bool told = false;
            {
                const CFolderLock lock(root);
                const char state = static_cast<char>(lock.State());
                told = write(held[1], &state, 1) == 1;
            }
            _exit(told ? 0 : 1);
        }
        close(held[1]);
        int status = 0;
        ASSERT_EQ(waitpid(writer, &status, WUNTRACED), writer);
        ASSERT_TRUE(WIFSTOPPED(status));
        {
            // Longer than any writer could once take before its record was judged dead.
            const CFolderLock waiting(root, placement == 2 ? 1200 : 0);
            if (placement == 2) {
                EXPECT_EQ(waiting.State(), FolderLockState::TimedOut);
                EXPECT_EQ(waiting.Holder().file, owner);
                EXPECT_EQ(waiting.Holder().pid, writer); // named by its mark
                EXPECT_FALSE(waiting.Holder().host.empty());
                const std::string half = ReadAll(owner);
                EXPECT_FALSE(half.empty());
                EXPECT_NE(half.back(), '\n');
            } else {
                EXPECT_EQ(waiting.State(), FolderLockState::Held); // nothing half-written in the way
            }
        }
        kill(writer, SIGCONT);
        char state = 0;
        EXPECT_EQ(read(held[0], &state, 1), 1);
        close(held[0]);
        EXPECT_EQ(FolderLockState(state), FolderLockState::Held);
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(root), {}), std::vector<fs::path>{root + "/.lock"});
    }
    g_placement = 0;
    g_flockError = 0;
}

// Processes that take root in turn, kCopies of them kTurns times each: false when a lock failed or
// two held it at once, or a turn was lost.
bool CopiesTakeTurns(const std::string& root)
{
    constexpr int kCopies = 3;
    constexpr int kTurns = 20;
    const std::string count = root + "/count";
    const std::string inside = root + "/inside";
    std::ofstream(count) << 0;
    std::vector<pid_t> copies;
    for (int i = 0; i < kCopies; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            bool alone = true;
            for (int turn = 0; turn < kTurns; ++turn) {
                const CFolderLock lock(root);
                if (lock.State() != FolderLockState::Held)
                    _exit(2);
                // Made only while no other process is inside.
                const int mark = ::open(inside.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                alone = alone && mark >= 0;
                const int n = std::stoi(ReadAll(count));
                std::ofstream(count) << n + 1;
                if (mark >= 0) {
                    ::close(mark);
                    ::unlink(inside.c_str());
                }
            }
            _exit(alone ? 0 : 3);
        }
        copies.push_back(pid);
    }
    bool all = true;
    for (const pid_t pid : copies) {
        int status = -1;
        all = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && all;
    }
    all = ReadAll(count) == std::to_string(kCopies * kTurns) && all;
    fs::remove(count);
    return all;
}

// Copies take turns in root however records are put in place, and leave nothing but the lock file.
void ExpectTurnsHoweverRecordsArePlaced(const std::string& root)
{
    for (const auto& [placement, how] : kPlacements) {
        SCOPED_TRACE(how);
        g_placement = placement;
        EXPECT_TRUE(CopiesTakeTurns(root)) << "a lock failed, two held at once or a turn was lost";
        EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(root), {}), std::vector<fs::path>{root + "/.lock"});
    }
    g_placement = 0;
}

// However records are put in place, processes that take the folder in turn never hold it at once,
// and every turn is had.
TEST_F(FolderLockTest, WithoutFileLocksCopiesTakeTurnsHoweverRecordsArePlaced)
{
    g_flockError = ENOLCK;
    ExpectTurnsHoweverRecordsArePlaced(root);
    g_flockError = 0;
}

// On a network or FUSE file system flock may succeed for copies on two computers at once (NFS with
// nolock, sshfs): there the owner record is held as well, and copies take turns by it.
TEST_F(FolderLockTest, WhereFlockStaysOnEachComputerCopiesTakeTurnsByTheOwnerRecord)
{
    g_locksOnEachComputer = true;
    {
        const CFolderLock lock(root);
        EXPECT_EQ(lock.State(), FolderLockState::Held);
        EXPECT_TRUE(lock.ByOwnerRecord());
        EXPECT_TRUE(fs::is_regular_file(root + "/.lock-owner"));
        EXPECT_EQ(StateInOtherProcess(root), FolderLockState::TimedOut);
    }
    ExpectTurnsHoweverRecordsArePlaced(root);
    g_locksOnEachComputer = false;
}

// Where records are made in one write (FAT, exFAT over FUSE), a writer killed between making its
// owner or take-over record and writing it leaves the record empty: a later copy holds the folder
// at once, since the writer's mark proves it gone, and nothing of it is left. A writer stopped
// there may still write: it is waited for and named, and holds the folder once continued.
TEST_F(FolderLockTest, WithoutFileLocksAnEmptyRecordIsJudgedByItsWritersMark)
{
    g_flockError = ENOLCK;
    g_placement = 2;
    for (const char* name : {".lock-owner", ".lock-takeover"}) {
        const std::string record = root + '/' + name;
        const bool takeOver = std::string(name) == ".lock-takeover";
        for (const bool killed : {true, false}) {
            SCOPED_TRACE(std::string(name) + (killed ? ", writer killed" : ", writer stopped"));
            // A take-over is tried of a dead holder's record.
            if (takeOver)
                KilledHoldersRecord(root);
            int held[2];
            ASSERT_EQ(pipe(held), 0);
            const pid_t writer = fork();
            if (writer == 0) {
                close(held[0]);
                g_killWriting = killed;
                g_stopBeforeWriting = takeOver ? "/.lock-takeover" : "/.lock-owner";
                const CFolderLock lock(root);
                const char state = static_cast<char>(lock.State());
                _exit(write(held[1], &state, 1) == 1 ? 0 : 1);
            }
            close(held[1]);
            int status = 0;
            ASSERT_EQ(waitpid(writer, &status, WUNTRACED), writer);
            ASSERT_TRUE(killed ? WIFSIGNALED(status) : WIFSTOPPED(status));
            ASSERT_TRUE(fs::exists(record));
            EXPECT_EQ(ReadAll(record), "");
            {
                const CFolderLock later(root, killed ? STATE_WAIT_MS : 50);
                if (killed) {
                    EXPECT_EQ(later.State(), FolderLockState::Held);
                } else {
                    EXPECT_EQ(later.State(), FolderLockState::TimedOut);
                    EXPECT_EQ(later.Holder().file, record);
                    EXPECT_EQ(later.Holder().pid, writer);
                    EXPECT_FALSE(later.Holder().host.empty());
                    EXPECT_EQ(ReadAll(record), "");
                }
            }
            if (!killed) {
                kill(writer, SIGCONT);
                char state = 0;
                EXPECT_EQ(read(held[0], &state, 1), 1);
                EXPECT_EQ(FolderLockState(state), FolderLockState::Held);
                ASSERT_EQ(waitpid(writer, &status, 0), writer);
            }
            close(held[0]);
            // Nothing of either writer stays once the folder is held and given back.
            EXPECT_EQ(CFolderLock(root, STATE_WAIT_MS).State(), FolderLockState::Held);
            EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(root), {}), std::vector<fs::path>{root + "/.lock"});
        }
    }
    // Names no writer gives are no marks: an empty record beside them has no writer that can be
    // told, and is waited for; they stay.
    std::ofstream{root + "/.lock-owner"};
    const std::vector<std::string> foreign = {".lock-writer-99999999999999999999-0-1-1-x-x-x",
                                              ".lock-writer-1-0-1-1-x-x", ".lock-writer-notes"};
    for (const std::string& name : foreign)
        std::ofstream{root + '/' + name};
    {
        const CFolderLock waiting(root, 50);
        EXPECT_EQ(waiting.State(), FolderLockState::TimedOut);
        EXPECT_EQ(waiting.Holder().pid, 0);
    }
    for (const std::string& name : foreign)
        EXPECT_TRUE(fs::remove(root + '/' + name)) << name;
    fs::remove(root + "/.lock-owner");
    g_placement = 0;
    g_flockError = 0;
}

// A waiter that saw a live holder's record for a while, then sees a new holder's record being
// written (in one write, as on FAT), waits for that writer instead of taking its record over.
TEST_F(FolderLockTest, WithoutFileLocksARecordBeingWrittenAfterALongWaitIsNotTakenOver)
{
    g_flockError = ENOLCK;
    const std::string owner = root + "/.lock-owner";
    std::string live;
    {
        const CFolderLock lock(root);
        live = ReadAll(owner);
    }
    std::ofstream(owner) << live;
    const pid_t waiter = fork();
    if (waiter == 0) {
        const CFolderLock lock(root, 800);
        _exit(static_cast<int>(lock.State()));
    }
    // The holder goes after the waiter waited a while, and the next one is writing its record.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::ofstream(owner, std::ios::trunc).flush();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::ofstream(owner) << live;
    int status = 0;
    ASSERT_EQ(waitpid(waiter, &status, 0), waiter);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(FolderLockState(WEXITSTATUS(status)), FolderLockState::TimedOut);
    EXPECT_EQ(ReadAll(owner), live); // the writer's record stays
    fs::remove(owner);
    g_flockError = 0;
}

// An empty record made again by a new writer after another empty one went is that writer's too,
// and is waited for like the first.
TEST_F(FolderLockTest, WithoutFileLocksAnEmptyRecordMadeAgainIsWaitedFor)
{
    g_flockError = ENOLCK;
    const std::string owner = root + "/.lock-owner";
    std::string live;
    {
        const CFolderLock lock(root);
        live = ReadAll(owner);
    }
    std::ofstream{owner};
    const pid_t waiter = fork();
    if (waiter == 0) {
        const CFolderLock lock(root, 800);
        _exit(static_cast<int>(lock.State()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    std::ofstream{owner + ".new"};
    fs::rename(owner + ".new", owner); // another empty file: a new writer's
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    std::ofstream(owner) << live; // written whole by now
    int status = 0;
    ASSERT_EQ(waitpid(waiter, &status, 0), waiter);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(FolderLockState(WEXITSTATUS(status)), FolderLockState::TimedOut);
    EXPECT_EQ(ReadAll(owner), live);
    fs::remove(owner);
    g_flockError = 0;
}

// A taker that judged a record dead never moves the record that stands there by the time it
// acts: another taker may have taken the dead one over and hold the folder with its own, and a
// third process may make its record the moment the name is free, so two would hold at once.
TEST_F(FolderLockTest, WithoutFileLocksATakerNeverMovesTheRecordOfALiveHolder)
{
    g_flockError = ENOLCK;
    const std::string owner = root + "/.lock-owner";
    const auto record = [&] {
        std::ifstream in(owner);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const auto liveRecord = [&] {
        const CFolderLock lock(root);
        return record();
    };
    CTakeOverRace race;
    race.owner = owner;
    // This process stands for the live holder the other taker became, and for the third.
    race.holding = liveRecord();
    race.third = liveRecord();
    ASSERT_NE(race.holding, race.third);
    const std::string holding = race.holding;
    race.dead = fork();
    if (race.dead == 0) {
        const CFolderLock lock(root);
        raise(SIGKILL);
    }
    waitpid(race.dead, nullptr, 0);
    ASSERT_TRUE(fs::exists(owner));
    g_race = &race;
    EXPECT_EQ(StateInOtherProcess(root, 200), FolderLockState::TimedOut);
    g_race = nullptr;
    EXPECT_EQ(record(), holding); // still the live holder's
    fs::remove(owner);
    g_flockError = 0;
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(root), {}), std::vector<fs::path>{root + "/.lock"});
}

// A taker killed during its turn leaves its take-over record. The next taker of a dead holder's
// record removes it when its taker is provably gone, and the next hold removes it whatever holds
// the folder (also with flock, and when the dead holder's record went before the taker died); one
// not written whole, or a live taker's, is waited for and named instead.
TEST_F(FolderLockTest, ADeadTakersTurnIsRemovedAndALiveOnesIsWaitedFor)
{
    const std::string owner = root + "/.lock-owner";
    const std::string turn = root + '/' + CFolderLock::TAKE_OVER_FILE_NAME;
    g_flockError = ENOLCK;
    const std::string dead = KilledHoldersRecord(root);
    std::string live;
    {
        const CFolderLock lock(root);
        live = ReadAll(owner);
    }
    struct Case
    {
        const char* what;
        std::string owner; // none when empty
        std::string turn;
        int flockError;
        bool held;
        long long namedPid;
    };
    const long long livePid = std::stoll(FieldsOf(live).at(kPid));
    const Case cases[] = {
        {"a dead holder and a dead taker", dead, dead, ENOLCK, true, 0},
        {"no holder and a dead taker", "", dead, ENOLCK, true, 0},
        {"a dead taker, with flock", "", dead, 0, true, 0},
        {"a dead holder and a taker's record not whole", dead, "", ENOLCK, false, 0},
        {"a dead holder and a live taker", dead, live, ENOLCK, false, livePid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_flockError = c.flockError;
        if (!c.owner.empty())
            std::ofstream(owner) << c.owner;
        std::ofstream(turn) << c.turn;
        {
            const CFolderLock lock(root, c.held ? STATE_WAIT_MS : 50);
            EXPECT_EQ(lock.State(), c.held ? FolderLockState::Held : FolderLockState::TimedOut);
            if (!c.held) {
                EXPECT_EQ(lock.Holder().file, turn);
                EXPECT_EQ(lock.Holder().pid, c.namedPid);
                EXPECT_EQ(ReadAll(turn), c.turn);
                EXPECT_EQ(ReadAll(owner), c.owner);
            }
        }
        fs::remove(owner);
        fs::remove(turn);
        EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(root), {}), std::vector<fs::path>{root + "/.lock"});
    }
    g_flockError = 0;
}

// With flock, a waiter that times out names the holder, also one stopped while it holds the
// folder: the holder names itself in the lock file while it holds it, and the file names no one
// once it is given back.
TEST_F(FolderLockTest, WithFileLocksAStoppedHolderIsNamed)
{
    const pid_t holder = fork();
    if (holder == 0) {
        {
            const CFolderLock lock(root);
            raise(SIGSTOP);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, WUNTRACED), holder);
    ASSERT_TRUE(WIFSTOPPED(status));
    {
        const CFolderLock waiting(root, 50);
        EXPECT_EQ(waiting.State(), FolderLockState::TimedOut);
        EXPECT_EQ(waiting.Holder().file, root + "/.lock");
        EXPECT_EQ(waiting.Holder().pid, holder);
        char host[256] = {};
        ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
        EXPECT_EQ(waiting.Holder().host, host);
    }
    kill(holder, SIGCONT);
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    EXPECT_EQ(ReadAll(root + "/.lock"), "");
    // A holder killed while it held names no one: it is gone.
    const pid_t killed = fork();
    if (killed == 0) {
        const CFolderLock lock(root);
        raise(SIGKILL);
    }
    waitpid(killed, nullptr, 0);
    EXPECT_FALSE(ReadAll(root + "/.lock").empty());
    const int fd = ::open((root + "/.lock").c_str(), O_RDONLY);
    ASSERT_EQ(::syscall(SYS_flock, fd, LOCK_EX), 0); // as a copy of an earlier version holds it
    const CFolderLock waiting(root, 20);
    ::close(fd);
    EXPECT_EQ(waiting.State(), FolderLockState::TimedOut);
    EXPECT_EQ(waiting.Holder().file, root + "/.lock");
    EXPECT_EQ(waiting.Holder().pid, 0);
}

// A lock file, owner record or take-over record that is not a regular file fails the lock, naming it, and
// nothing is followed, blocked on or written through. A lock file the system refuses to lock
// fails it with the system's error for that file, and a missing folder with no file at all.
TEST_F(FolderLockTest, UnusableLockNamesFailTheLockNamingThem)
{
    struct Case
    {
        const char* name;
        const char* kind;
        int flockError;
    };
    const Case cases[] = {
        {".lock", "folder", 0},       {".lock", "link", 0},        {".lock", "dangling link", 0},
        {".lock", "fifo", 0},         {".lock", "file", EIO},      {".lock", "file", EBADF},
        {".lock-owner", "folder", ENOLCK}, {".lock-owner", "link", ENOLCK}, {".lock-owner", "fifo", ENOLCK},
        {".lock-owner", "huge", ENOLCK},
        {".lock-takeover", "folder", ENOLCK}, {".lock-takeover", "link", ENOLCK}, {".lock-takeover", "fifo", ENOLCK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " as " + c.kind + " with flock error " + std::to_string(c.flockError));
        const std::string folder = root + "/case";
        fs::remove_all(folder);
        fs::create_directory(folder);
        std::ofstream(root + "/target") << "kept";
        const std::string path = folder + '/' + c.name;
        const std::string kind = c.kind;
        if (kind == "folder")
            fs::create_directory(path);
        else if (kind == "link")
            fs::create_symlink(root + "/target", path);
        else if (kind == "dangling link")
            fs::create_symlink(root + "/none", path);
        else if (kind == "fifo")
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        else if (kind == "huge") {
            std::ofstream{path};
            fs::resize_file(path, std::uintmax_t(900) << 20); // sparse: takes no room
        }
        if (std::string(c.name) == ".lock-takeover") {
            g_flockError = ENOLCK;
            KilledHoldersRecord(folder);
        }
        g_flockError = c.flockError;
        const CFolderLock lock(folder, 50);
        g_flockError = 0;
        EXPECT_EQ(lock.State(), FolderLockState::Failed);
        EXPECT_FALSE(lock.MayProceed());
        if (kind == "file") {
            EXPECT_EQ(lock.Culprit(), "");
            EXPECT_EQ(lock.ErrorFile(), path);
            EXPECT_EQ(lock.Error(), c.flockError);
        } else {
            EXPECT_EQ(lock.Culprit(), path);
            EXPECT_EQ(lock.ErrorFile(), "");
        }
        EXPECT_FALSE(fs::exists(root + "/none"));
        std::ifstream target(root + "/target");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(target), {}), "kept");
    }
    const CFolderLock missing(root + "/none");
    EXPECT_EQ(missing.State(), FolderLockState::Failed);
    EXPECT_EQ(missing.Error(), ENOENT);
    EXPECT_EQ(missing.Culprit(), "");
    EXPECT_EQ(missing.ErrorFile(), "");
}

} // namespace
