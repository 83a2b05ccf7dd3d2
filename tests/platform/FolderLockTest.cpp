#include "platform/FolderLock.h"
#include "tests/platform/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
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

// What a fresh lock in another process gets when it waits waitMs.
FolderLockState StateInOtherProcess(const std::string& folder, std::uint32_t waitMs = 0)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const CFolderLock lock(folder, waitMs);
        _exit(static_cast<int>(lock.State()));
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

TEST_F(FolderLockTest, WithoutLocksOnTheFileSystemTheHolderGoesOnAndAMissingFolderFails)
{
    for (const int error : {ENOLCK, ENOTSUP, EOPNOTSUPP}) {
        g_flockError = error;
        const CFolderLock lock(root);
        g_flockError = 0;
        EXPECT_EQ(lock.State(), FolderLockState::Unsupported) << error;
        EXPECT_TRUE(lock.MayProceed());
        EXPECT_EQ(lock.Error(), error);
    }
    const CFolderLock missing(root + "/none");
    EXPECT_EQ(missing.State(), FolderLockState::Failed);
    EXPECT_FALSE(missing.MayProceed());
    EXPECT_EQ(missing.Error(), ENOENT);

    fs::create_directory(root + "/linked-folder");
    fs::create_symlink(root + "/target", root + "/linked-folder/.lock");
    EXPECT_EQ(CFolderLock(root + "/linked-folder").State(), FolderLockState::Failed); // a planted link
    EXPECT_FALSE(fs::exists(root + "/target"));
}

} // namespace
