#include "platform/FolderLock.h"
#include "tests/platform/TempFolder.h"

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
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// While set, flock answers as a file system without locks does.
std::atomic<int> g_flockError{0};

} // namespace

extern "C" int flock(int fd, int operation)
{
    if (const int error = g_flockError.load()) {
        errno = error;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_flock, fd, operation));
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

using FolderLockTest = CTempFolderTest;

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
    std::thread killer([holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        kill(holder, SIGKILL);
    });
    const CFolderLock waiting(root, 10000);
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

// The record of a holder that is gone is taken over at once; that of one that may still run is
// waited for, and one never written whole is taken over once it stayed so for a while.
TEST_F(FolderLockTest, WithoutFileLocksADeadHoldersRecordIsTakenOver)
{
    g_flockError = ENOLCK;
    const std::string owner = root + "/.lock-owner";
    // A real record of a live holder: this process's.
    std::string live;
    {
        const CFolderLock lock(root);
        ASSERT_EQ(lock.State(), FolderLockState::Held);
        std::ifstream in(owner);
        std::getline(in, live);
        live += '\n';
    }
    std::istringstream fields(live);
    std::vector<std::string> field{std::istream_iterator<std::string>(fields), {}};
    ASSERT_EQ(field.size(), 8u) << live;
    // The live record with some of its fields (host 2, boot 3, pid 4, start 5, time 6) changed.
    const auto recordWith = [&](const std::vector<std::pair<std::size_t, std::string>>& changes) {
        std::vector<std::string> changed = field;
        for (const auto& [index, value] : changes)
            changed[index] = value;
        std::string text;
        for (const std::string& f : changed)
            text += (text.empty() ? "" : " ") + f;
        return text + '\n';
    };
    // A holder killed while it held the folder.
    std::string killed;
    {
        const pid_t child = fork();
        if (child == 0) {
            const CFolderLock lock(root);
            raise(SIGKILL);
        }
        waitpid(child, nullptr, 0);
        std::ifstream in(owner);
        std::getline(in, killed);
        killed += '\n';
        fs::remove(owner);
    }
    const std::string old = std::to_string(static_cast<long long>(time(nullptr)) - CFolderLock::FOREIGN_HOLD_SECONDS - 5);
    struct Case
    {
        const char* what;
        std::string record;
        std::uint32_t waitMs;
        FolderLockState expected;
    };
    const Case cases[] = {
        {"a killed holder", killed, 10000, FolderLockState::Held},
        {"a holder before the last boot", recordWith({{3, "another-boot"}}), 10000, FolderLockState::Held},
        {"a pid used again since", recordWith({{5, "1"}}), 10000, FolderLockState::Held},
        {"a running holder", live, 50, FolderLockState::TimedOut},
        {"a running holder of another host", recordWith({{2, "elsewhere"}}), 50, FolderLockState::TimedOut},
        {"an old hold of another host", recordWith({{2, "elsewhere"}, {6, old}}), 10000, FolderLockState::Held},
        {"a record being written", "", 50, FolderLockState::TimedOut},
        {"a record never written whole", "", 10000, FolderLockState::Held},
        {"no record at all", "my notes\n", 10000, FolderLockState::Held},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(owner) << c.record;
        // Taken in another process, so that this process's own record counts as a live holder.
        EXPECT_EQ(StateInOtherProcess(root, c.waitMs), c.expected);
        if (c.expected == FolderLockState::Held) {
            EXPECT_FALSE(fs::exists(owner)); // taken over, then given back
        }
        fs::remove(owner);
    }
    g_flockError = 0;
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(root), {}), std::vector<fs::path>{root + "/.lock"});
}

// A waiter that saw a live holder's record for longer than an unreadable record may stand, then
// sees a new holder's record being written, waits for that writer instead of taking its record
// over: an unreadable record is timed from when it is first seen.
TEST_F(FolderLockTest, WithoutFileLocksARecordBeingWrittenAfterALongWaitIsNotTakenOver)
{
    g_flockError = ENOLCK;
    const std::string owner = root + "/.lock-owner";
    std::string live;
    {
        const CFolderLock lock(root);
        std::ifstream in(owner);
        std::getline(in, live);
        live += '\n';
    }
    std::ofstream(owner) << live;
    const pid_t waiter = fork();
    if (waiter == 0) {
        const CFolderLock lock(root, 3 * CFolderLock::UNREADABLE_RECORD_MS);
        _exit(static_cast<int>(lock.State()));
    }
    // The holder goes after the waiter waited a while, and the next one is writing its record.
    std::this_thread::sleep_for(std::chrono::milliseconds(CFolderLock::UNREADABLE_RECORD_MS + 200));
    std::ofstream(owner, std::ios::trunc).flush();
    std::this_thread::sleep_for(std::chrono::milliseconds(CFolderLock::UNREADABLE_RECORD_MS / 2));
    std::ofstream(owner) << live;
    int status = 0;
    ASSERT_EQ(waitpid(waiter, &status, 0), waiter);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(FolderLockState(WEXITSTATUS(status)), FolderLockState::TimedOut);
    std::ifstream in(owner);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), live); // the writer's record stays
    fs::remove(owner);
    g_flockError = 0;
}

// An empty record left by a writer that died, taken over by another and made again by a new
// writer, is that writer's: timed afresh, not taken over as the one seen empty before.
TEST_F(FolderLockTest, WithoutFileLocksAnEmptyRecordMadeAgainIsTimedAfresh)
{
    g_flockError = ENOLCK;
    const std::string owner = root + "/.lock-owner";
    std::string live;
    {
        const CFolderLock lock(root);
        std::ifstream in(owner);
        live.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::ofstream{owner};
    const pid_t waiter = fork();
    if (waiter == 0) {
        const CFolderLock lock(root, 3 * CFolderLock::UNREADABLE_RECORD_MS);
        _exit(static_cast<int>(lock.State()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(CFolderLock::UNREADABLE_RECORD_MS * 6 / 10));
    std::ofstream{owner + ".new"};
    fs::rename(owner + ".new", owner); // another empty file: a new writer's
    std::this_thread::sleep_for(std::chrono::milliseconds(CFolderLock::UNREADABLE_RECORD_MS * 6 / 10));
    std::ofstream(owner) << live; // written whole by now
    int status = 0;
    ASSERT_EQ(waitpid(waiter, &status, 0), waiter);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(FolderLockState(WEXITSTATUS(status)), FolderLockState::TimedOut);
    std::ifstream in(owner);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), live);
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

// A taker killed during its turn leaves its take-over record: the next taker removes it as it
// takes a dead holder's record over, at once when it names a process that is gone, after a while
// when it was never written.
TEST_F(FolderLockTest, WithoutFileLocksADeadTakersTurnIsTakenOver)
{
    g_flockError = ENOLCK;
    const std::string owner = root + "/.lock-owner";
    const pid_t child = fork();
    if (child == 0) {
        const CFolderLock lock(root);
        raise(SIGKILL);
    }
    waitpid(child, nullptr, 0);
    std::ifstream in(owner);
    const std::string dead(std::istreambuf_iterator<char>(in), {});
    for (const std::string& turn : {dead, std::string()}) {
        SCOPED_TRACE(turn);
        std::ofstream(owner) << dead;
        std::ofstream(root + '/' + CFolderLock::TAKE_OVER_FILE_NAME) << turn;
        EXPECT_EQ(StateInOtherProcess(root, 10000), FolderLockState::Held);
        EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(root), {}), std::vector<fs::path>{root + "/.lock"});
    }
    g_flockError = 0;
}

// A lock file, owner record or take-over record that is not a regular file fails the lock, naming it, and
// nothing is followed, blocked on or written through; so does a lock file the system refuses to
// lock. A missing folder fails with no culprit.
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
        if (std::string(c.name) == ".lock-takeover")
            std::ofstream(folder + "/.lock-owner") << "dravik-lock 1 elsewhere - 1 0 1 0\n"; // a dead holder's
        g_flockError = c.flockError;
        const CFolderLock lock(folder, 50);
        g_flockError = 0;
        EXPECT_EQ(lock.State(), FolderLockState::Failed);
        EXPECT_FALSE(lock.MayProceed());
        EXPECT_EQ(lock.Culprit(), path);
        EXPECT_FALSE(fs::exists(root + "/none"));
        std::ifstream target(root + "/target");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(target), {}), "kept");
    }
    const CFolderLock missing(root + "/none");
    EXPECT_EQ(missing.State(), FolderLockState::Failed);
    EXPECT_EQ(missing.Error(), ENOENT);
    EXPECT_EQ(missing.Culprit(), "");
}

} // namespace
