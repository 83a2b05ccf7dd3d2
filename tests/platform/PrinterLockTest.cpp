/*
 * Checks that CPrinterLock keeps other processes and threads out while letting the thread that
 * holds it take it again. Forked children act as the other processes: most run one body and report
 * through their exit code, while a holding child keeps the lock until it is killed. The fixture
 * supplies a private lock folder, and handles compete only when they name the same printer in that
 * same folder. Tests that measure a wait pass in a virtual or hooked clock, so long limits need
 * not pass in real time.
 */
#include "platform/PrinterLock.h"
#include "platform/VirtualClock.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/HookedClock.h"
#include "tests/support/StateWait.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string PRINTER = "Mevorn Halvo";

// Runs `body` in a forked child, which exits with its result.
pid_t Spawn(const std::function<int()>& body)
{
    // The child leaves through _exit, so it runs no exit handlers and never returns into the test
    // runner, where it would go on with the parent's tests.
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    return pid;
}

// The exit code of a child, -1 when it did not exit normally.
int ExitCode(pid_t pid)
{
    int status = 0;
    // The test for a negative pid comes first because waitpid(-1) would wait for any child at all.
    // A child ended by a signal also gives -1, so a crash cannot pass for a result.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Blocks until the child has ended. Only the low 8 bits of the result survive an exit status, so
// bodies must return values from 0 to 255.
int InChild(const std::function<int()>& body)
{
    return ExitCode(Spawn(body));
}

// A forked process that takes the lock and keeps it until it is killed.
class CHoldingChild
{
public:
    // Returns only after the child has reported, so the lock is already held or has already been
    // refused when the test goes on. A test must check Holding() before it relies on the lock.
    CHoldingChild(const std::string& folder, const std::string& printer)
    {
        // The pipe carries a single byte from the child, 'y' or 'n'. If it cannot be made, m_pid
        // stays -1 and Holding() stays false.
        int ready[2];
        if (pipe(ready) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            CPrinterLock lock;
            const char result = lock.Open(printer, folder) && lock.Lock(STATE_WAIT_MS) == LockResult::Acquired ? 'y' : 'n';
            // Written after Lock has returned; sending it earlier would let the parent race the
            // child for the lock.
            if (write(ready[1], &result, 1) != 1)
                _exit(1);
            // The loop keeps `lock` from being destroyed, and pause returns after a handled
            // signal, so one call would not be enough.
            for (;;)
                pause();
        }
        // The parent must drop its own write end, or the read below would block forever if the
        // child died before writing.
        close(ready[1]);
        char result = 0;
        m_holding = m_pid > 0 && read(ready[0], &result, 1) == 1 && result == 'y';
        close(ready[0]);
    }
    ~CHoldingChild() { Kill(); }

    bool Holding() const { return m_holding; }
    // SIGKILL runs no destructor in the child, so the hold ends with the process and not through
    // Unlock. Waiting for the child makes sure it is gone on return, and the reset to -1 turns a
    // second call, such as the one from the destructor, into a no-op.
    void Kill()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    bool m_holding = false;
};

// Lock files go into a subfolder of the root, so tests can put counters and link targets beside it
// without mixing them with the lock files.
class PrinterLockTest : public CTempFolderTest
{
protected:
    void SetUp() override
    {
        CTempFolderTest::SetUp();
        // A failed ASSERT in the base only leaves the base's SetUp. Without this check an empty
        // root would put "/locks" at the top of the file system.
        if (HasFatalFailure())
            return;
        folder = root + "/locks";
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    }

    // What a fresh handle in another process gets when it tries once.
    LockResult TryFromOtherProcess(const std::string& printer = PRINTER)
    {
        // The child's handle is destroyed when the body returns, so a successful probe leaves
        // nothing held. A failed Open gives 100, which the tests never expect as a result.
        const int code = InChild([&] {
            CPrinterLock lock;
            return lock.Open(printer, folder) ? int(lock.Lock(0)) : 100;
        });
        return LockResult(code);
    }

    std::string folder;
};

TEST_F(PrinterLockTest, OwnerTakesItAgainWhileOtherProcessesWaitForTheLastRelease)
{
    CPrinterLock first;
    CPrinterLock second;
    ASSERT_TRUE(first.Open(PRINTER, folder));
    ASSERT_TRUE(second.Open(PRINTER, folder));
    // Shows that two open handles alone hold nothing, so the later timeouts come from Lock.
    EXPECT_EQ(TryFromOtherProcess(), LockResult::Acquired);

    EXPECT_EQ(first.Lock(0), LockResult::Acquired);
    EXPECT_EQ(first.Lock(0), LockResult::Acquired);
    EXPECT_EQ(second.Lock(0), LockResult::Acquired); // another handle of the same printer, same thread
    // Each handle counts its own holds: two here and one on `second`, three for the thread
    // together.
    EXPECT_EQ(first.HeldCount(), 2);
    EXPECT_EQ(second.HeldCount(), 1);
    EXPECT_EQ(TryFromOtherProcess(), LockResult::TimedOut);
    // A different printer name in the same folder is a different lock.
    EXPECT_EQ(TryFromOtherProcess("Mevorn Vesko"), LockResult::Acquired);

    // A forked child cannot use the holds it inherited.
    EXPECT_EQ(InChild([&] { return int(first.Lock(0)) * 10 + int(first.Unlock()); }), int(LockResult::Failed) * 10);

    EXPECT_TRUE(first.Unlock());
    EXPECT_TRUE(first.Unlock());
    // `first` has given back both of its holds, and it cannot spend the one that belongs to
    // `second`.
    EXPECT_FALSE(first.Unlock());
    // One hold of three is left, and that is enough to keep other processes out.
    EXPECT_EQ(TryFromOtherProcess(), LockResult::TimedOut);
    EXPECT_TRUE(second.Unlock());
    EXPECT_EQ(TryFromOtherProcess(), LockResult::Acquired);
}

TEST_F(PrinterLockTest, ProcessesNeverInterleaveTheirSequences)
{
    // Each process adds to a counter in a file by reading and rewriting it; any overlap loses a count.
    const std::string counter = root + "/counter";
    // With 4 processes of 150 rounds the counter must end at exactly 600.
    constexpr int PROCESSES = 4;
    constexpr int ROUNDS = 150;
    {
        // The file starts empty, so the first pread returns 0 bytes and `value` keeps its 0.
        std::FILE* f = std::fopen(counter.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    std::vector<pid_t> children;
    for (int p = 0; p < PROCESSES; ++p) {
        // All children are started before the first is waited for, so they compete. Their exit
        // codes 2 to 6 tell which step failed.
        children.push_back(Spawn([&] {
            CPrinterLock lock;
            if (!lock.Open(PRINTER, folder))
                return 2;
            for (int i = 0; i < ROUNDS; ++i) {
                if (lock.Lock(STATE_WAIT_MS) != LockResult::Acquired)
                    return 3;
                const int fd = open(counter.c_str(), O_RDWR);
                int value = 0;
                if (pread(fd, &value, sizeof value, 0) < 0)
                    return 4;
                // Giving up the processor between the read and the write widens the gap in which
                // an overlap would lose a count.
                sched_yield();
                ++value;
                if (pwrite(fd, &value, sizeof value, 0) != sizeof value)
                    return 5;
                close(fd);
                if (!lock.Unlock())
                    return 6;
            }
            return 0;
        }));
    }
    for (const pid_t child : children)
        EXPECT_EQ(ExitCode(child), 0);
    const int fd = open(counter.c_str(), O_RDONLY);
    int value = 0;
    ASSERT_EQ(pread(fd, &value, sizeof value, 0), ssize_t(sizeof value));
    close(fd);
    EXPECT_EQ(value, PROCESSES * ROUNDS);
}

TEST_F(PrinterLockTest, ThreadsOfOneProcessExcludeEachOther)
{
    // The two promises fix the order: `taken` fires after the holder's Lock, and `release` keeps
    // that thread alive with its hold until the main thread has finished its checks.
    std::promise<void> taken;
    std::promise<void> release;
    CPrinterLock theirs;
    ASSERT_TRUE(theirs.Open(PRINTER, folder));
    std::thread holder([&] {
        theirs.Lock(0);
        taken.set_value();
        release.get_future().wait();
        theirs.Unlock();
    });
    taken.get_future().wait();
    // The count belongs to the handle, so this thread can read a hold that another thread took.
    ASSERT_EQ(theirs.HeldCount(), 1);

    CVirtualClock clock;
    CPrinterLock mine(clock);
    ASSERT_TRUE(mine.Open(PRINTER, folder));
    // `mine` is in the same process as the holder, so being of one process is not enough to share
    // a hold; it must be the same thread.
    EXPECT_EQ(mine.Lock(500), LockResult::TimedOut);
    EXPECT_GE(clock.NowMs(), 500u);
    EXPECT_FALSE(theirs.Unlock()); // only the holding thread gives a hold back
    EXPECT_EQ(theirs.HeldCount(), 1);

    release.set_value();
    // After the join the holder's Unlock has run, so a single try without waiting must succeed.
    holder.join();
    EXPECT_EQ(mine.Lock(0), LockResult::Acquired);
    EXPECT_TRUE(mine.Unlock());
}

TEST_F(PrinterLockTest, WaitEndsAtItsLimitOnTheClock)
{
    CHoldingChild child(folder, PRINTER);
    ASSERT_TRUE(child.Holding());

    // The clock starts at 1000 and the limit is 10000, so the wait must end at 11000 or at most
    // one poll later.
    CVirtualClock clock(1000);
    CPrinterLock lock(clock);
    ASSERT_TRUE(lock.Open(PRINTER, folder));
    EXPECT_EQ(lock.Lock(10000), LockResult::TimedOut);
    EXPECT_GE(clock.NowMs(), 11000u);
    EXPECT_LE(clock.NowMs(), 11000u + CPrinterLock::POLL_MS);

    const std::uint64_t slept = clock.SleptMs();
    EXPECT_EQ(lock.Lock(0), LockResult::TimedOut);
    EXPECT_EQ(clock.SleptMs(), slept); // a zero limit tries once without waiting
    EXPECT_EQ(lock.HeldCount(), 0);
}

TEST_F(PrinterLockTest, DeathOfTheHolderEndsAWaitWithTheLock)
{
    CHoldingChild child(folder, PRINTER);
    ASSERT_TRUE(child.Holding());

    CHookedClock clock;
    // The hook acts at the first time of 100 or more that it is given. Later calls do nothing,
    // because Kill ignores a child that is already gone.
    clock.hook = [&](std::uint64_t now) {
        if (now >= 100)
            child.Kill();
    };
    CPrinterLock lock(clock);
    ASSERT_TRUE(lock.Open(PRINTER, folder));
    EXPECT_EQ(lock.Lock(10000), LockResult::Acquired);
    EXPECT_GE(clock.NowMs(), 100u);
    // Leaves room for two polls after 100: one that steps past it and one that finds the lock
    // free.
    EXPECT_LE(clock.NowMs(), 100u + 2 * CPrinterLock::POLL_MS);
    EXPECT_EQ(lock.HeldCount(), 1);
}

TEST_F(PrinterLockTest, MeetsOtherProcessesOnALockFileThatWasReplaced)
{
    CPrinterLock lock;
    // The folder is spelled with a trailing "/." here, while the child below uses the plain form;
    // both must reach one lock.
    ASSERT_TRUE(lock.Open(PRINTER, folder + "/."));
    const std::string path = folder + "/" + CPrinterLock::LockFileName(PRINTER);
    // The open handle now belongs to a file without a name, so other processes will create a new
    // one at this path.
    ASSERT_EQ(unlink(path.c_str()), 0); // as a cleaner of /tmp would
    {
        CHoldingChild child(folder, PRINTER);
        ASSERT_TRUE(child.Holding());
        // A handle that still locked its old, nameless file would succeed here and share the
        // printer with the child.
        EXPECT_EQ(lock.Lock(0), LockResult::TimedOut);
    }
    // The end of the block killed the child, so the lock at the path is free again.
    EXPECT_EQ(lock.Lock(0), LockResult::Acquired);
    EXPECT_TRUE(fs::exists(path));

    // Another spelling of the folder reaches the same hold of this thread.
    CPrinterLock other;
    ASSERT_TRUE(other.Open(PRINTER, folder + "//"));
    // Succeeds at once although `lock` holds it, because both handles belong to this thread and
    // lead to the same lock.
    EXPECT_EQ(other.Lock(0), LockResult::Acquired);
    EXPECT_TRUE(other.Unlock());
    EXPECT_TRUE(lock.Unlock());

    // A link planted in its place is not followed; the lock refuses instead.
    ASSERT_EQ(unlink(path.c_str()), 0);
    // The link's target does not exist, so opening through the link with permission to create
    // would make it. Its absence below shows that this did not happen.
    fs::create_symlink(root + "/target", path);
    EXPECT_EQ(lock.Lock(0), LockResult::Failed);
    // ELOOP is what open reports for a symbolic link when told not to follow links.
    EXPECT_EQ(lock.Error(), ELOOP);
    EXPECT_FALSE(fs::exists(root + "/target"));
}

TEST_F(PrinterLockTest, ClosingReopeningAndDestroyingGiveBackTheHolds)
{
    CPrinterLock idle; // keeps the lock file of the process open throughout
    ASSERT_TRUE(idle.Open(PRINTER, folder));
    CPrinterLock lock;
    ASSERT_TRUE(lock.Open(PRINTER, folder));
    ASSERT_EQ(lock.Lock(0), LockResult::Acquired);
    ASSERT_EQ(lock.Lock(0), LockResult::Acquired);
    // One Close gives back both holds. As `idle` is still open, the release cannot depend on the
    // process closing its last handle.
    lock.Close();
    EXPECT_FALSE(lock.IsOpen());
    EXPECT_EQ(lock.HeldCount(), 0);
    EXPECT_EQ(TryFromOtherProcess(), LockResult::Acquired);

    ASSERT_TRUE(lock.Open(PRINTER, folder));
    ASSERT_EQ(lock.Lock(0), LockResult::Acquired);
    // Opening another printer on the same handle first gives back the hold on the old one.
    ASSERT_TRUE(lock.Open("Mevorn Vesko", folder));
    EXPECT_EQ(lock.HeldCount(), 0);
    EXPECT_EQ(TryFromOtherProcess(), LockResult::Acquired);

    {
        CPrinterLock scoped;
        ASSERT_TRUE(scoped.Open(PRINTER, folder));
        ASSERT_EQ(scoped.Lock(0), LockResult::Acquired);
        EXPECT_EQ(TryFromOtherProcess(), LockResult::TimedOut);
    }
    EXPECT_EQ(TryFromOtherProcess(), LockResult::Acquired);
}

TEST_F(PrinterLockTest, RefusesWhatItCannotTrust)
{
    CPrinterLock lock;
    // A handle that was never opened fails at once instead of waiting or taking some default lock.
    EXPECT_EQ(lock.Lock(0), LockResult::Failed);
    EXPECT_FALSE(lock.Unlock());
    EXPECT_FALSE(lock.Open("", folder));
    EXPECT_EQ(lock.Error(), EINVAL);
    // A missing folder is reported, not created.
    EXPECT_FALSE(lock.Open(PRINTER, root + "/missing"));
    EXPECT_EQ(lock.Error(), ENOENT);

    // A link planted where the lock file goes is never followed.
    const std::string target = root + "/target";
    fs::create_symlink(target, folder + "/" + CPrinterLock::LockFileName("planted"));
    EXPECT_FALSE(lock.Open("planted", folder));
    EXPECT_FALSE(fs::exists(target));

    // A directory at the lock file's path is refused as well.
    fs::create_directory(folder + "/" + CPrinterLock::LockFileName("folder"));
    EXPECT_FALSE(lock.Open("folder", folder));

    // Only root can give a file to another user, so this case is left out for other users.
    if (geteuid() == 0) {
        const std::string foreign = folder + "/" + CPrinterLock::LockFileName("foreign");
        std::FILE* f = std::fopen(foreign.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        ASSERT_EQ(chown(foreign.c_str(), 4321, 4321), 0);
        EXPECT_FALSE(lock.Open("foreign", folder));
        EXPECT_EQ(lock.Error(), EPERM);
    }
    // None of the refused calls may leave the handle open.
    EXPECT_FALSE(lock.IsOpen());
}

TEST_F(PrinterLockTest, EveryPrinterNameGetsItsOwnFileInsideTheFolder)
{
    EXPECT_EQ(CPrinterLock::LockFileName("Mevorn Halvo"), "printer-Mevorn%20Halvo.lock");
    // Names too long for the escaped form get one of fixed length, marked by "~" where the others
    // have "-", so the two forms cannot meet.
    EXPECT_EQ(CPrinterLock::LockFileName(std::string(300, 'x')),
              "printer~0D4E2CA9E9CBCED7A7A5380EB29E1A3783B9B6D0DB72DE36A1051038E1C1FBC7.lock");

    // Many of these come in pairs that a careless scheme would merge. Escaping "/" but not "%"
    // would turn both "a/b" and "a%2Fb" into "a%2Fb".
    const std::vector<std::string> names = {
        "..", ".", "../../etc/passwd", "/etc/passwd", "a/b", "a%2Fb", "a%252Fb", "Halvo", "halvo",
        "Global\\RemoteController Halvo", "line\nbreak", std::string("nul\0byte", 8), "nul",
        "\xE5\x8D\xB0\xE5\x88\xB7\xE6\xA9\x9F", std::string(64, '/'), std::string(64, '.'),
        std::string(187, 'x'), std::string(188, 'x'), std::string(4000, 'x'), std::string(4001, 'x'),
        "-rf", " ", "~", "printer~x",
    };
    std::set<std::string> files;
    for (const auto& name : names) {
        const std::string file = CPrinterLock::LockFileName(name);
        SCOPED_TRACE(file);
        EXPECT_EQ(file.find('/'), std::string::npos);
        EXPECT_NE(file.front(), '.');
        EXPECT_LE(file.size(), 255u);
        // The insert fails if an earlier name already produced this file name.
        EXPECT_TRUE(files.insert(file).second);

        CPrinterLock lock;
        ASSERT_TRUE(lock.Open(name, folder));
        EXPECT_EQ(lock.Lock(0), LockResult::Acquired);
    }
    std::set<std::string> created;
    for (const auto& entry : fs::directory_iterator(folder))
        created.insert(entry.path().filename().string());
    // The files on disk are exactly the computed names, so Open uses LockFileName and leaves no
    // helper files behind.
    EXPECT_EQ(created, files);
    // The root still holds only the lock folder, so a name such as "../../etc/passwd" did not lead
    // out of it.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);
}

} // namespace
