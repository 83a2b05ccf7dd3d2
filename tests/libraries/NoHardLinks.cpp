/*
 * Defines link and linkat in place of the C library's, so that both fail with EPERM and are
 * counted while a guard lives, and otherwise reach the kernel through syscall.
 */
#include "tests/libraries/NoHardLinks.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>

namespace {

std::atomic<int> g_active{0};
std::atomic<int> g_calls{0};

// False, with errno, while links are refused.
bool Refused()
{
    if (g_active.load() == 0)
        return false;
    ++g_calls;
    errno = EPERM;
    return true;
}

} // namespace

CNoHardLinks::CNoHardLinks()
{
    // Only the outermost guard clears the count, so a nested one adds to it.
    if (g_active++ == 0)
        g_calls = 0;
}

CNoHardLinks::~CNoHardLinks()
{
    --g_active;
}

int CNoHardLinks::Calls()
{
    return g_calls.load();
}

extern "C" int link(const char* from, const char* to)
{
    return Refused() ? -1 : static_cast<int>(::syscall(SYS_linkat, AT_FDCWD, from, AT_FDCWD, to, 0));
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    return Refused() ? -1 : static_cast<int>(::syscall(SYS_linkat, fromFolder, from, toFolder, to, flags));
}
