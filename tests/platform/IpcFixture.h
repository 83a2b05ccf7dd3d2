#pragma once

#include "platform/SharedName.h"
#include "tests/support/SharedNameScope.h"
#include "tests/support/StateWait.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// Puts every shared object of a test under a prefix of its own process, and removes them all after
// the test, those its child processes made included.
class CIpcTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_names = std::make_unique<CSharedNameScope>();
        ASSERT_TRUE(m_names->IsValid());
        m_prefix = m_names->Prefix();
    }

    void TearDown() override { m_names.reset(); }

    // Runs body in a child process that exits with body's result and never returns into the test.
    static pid_t Spawn(const std::function<int()>& body)
    {
        const pid_t pid = fork();
        if (pid == 0)
            _exit(body());
        return pid;
    }

    // The child's exit code; -1 when it did not exit normally.
    static int Join(pid_t pid)
    {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

    static bool IsRunning(pid_t pid)
    {
        int status = 0;
        return waitpid(pid, &status, WNOHANG) == 0;
    }

    // Returns once the child sleeps in a futex wait (or after a pause where the system does not tell).
    static void AwaitBlocked(pid_t pid)
    {
        const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
        const std::string futex = std::to_string(SYS_futex) + " ";
        bool told = true;
        EXPECT_TRUE(PollUntil([&] {
            std::ifstream file(path);
            std::string line;
            told = static_cast<bool>(std::getline(file, line));
            return !told || line.rfind(futex, 0) == 0;
        })) << "child " << pid << " never waited";
        if (!told)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }

    std::unique_ptr<CSharedNameScope> m_names;
    std::string m_prefix;
};

// A pipe on which child processes report that they are ready, and on which the parent can hold
// them until it closes the pipe.
class CPipe
{
public:
    CPipe()
    {
        if (pipe(m_fd) != 0)
            m_fd[0] = m_fd[1] = -1;
    }
    ~CPipe()
    {
        CloseWrite();
        if (m_fd[0] >= 0)
            close(m_fd[0]);
    }
    CPipe(const CPipe&) = delete;
    CPipe& operator=(const CPipe&) = delete;

    bool Signal() { return write(m_fd[1], "r", 1) == 1; }
    void CloseWrite()
    {
        if (m_fd[1] >= 0)
            close(m_fd[1]);
        m_fd[1] = -1;
    }
    // Reads count bytes, each waited for until it comes; false when they do not all come.
    bool Await(int count)
    {
        for (int i = 0; i < count; ++i) {
            pollfd p = {m_fd[0], POLLIN, 0};
            char c = 0;
            if (poll(&p, 1, STATE_WAIT_MS) != 1 || read(m_fd[0], &c, 1) != 1)
                return false;
        }
        return true;
    }
    // Blocks until every writer has closed its end.
    void AwaitClosed()
    {
        pollfd p = {m_fd[0], POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, STATE_WAIT_MS) == 1 && read(m_fd[0], &c, 1) == 1) {
        }
    }

private:
    int m_fd[2];
};
