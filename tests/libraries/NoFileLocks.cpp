/*
 * Replaces flock, rename and unlink in the test program, so that a test can make them fail with a
 * chosen errno while a guard object lives.
 */
#include "tests/libraries/NoFileLocks.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fcntl.h>

namespace {

std::atomic<int> g_flockError{0};
std::atomic<int> g_readOnly{0};

} // namespace

CNoFileLocks::CNoFileLocks(int error)
{
    g_flockError = error;
}

CNoFileLocks::~CNoFileLocks()
{
    g_flockError = 0;
}

CReadOnlyFiles::CReadOnlyFiles()
{
    ++g_readOnly;
}

CReadOnlyFiles::~CReadOnlyFiles()
{
    --g_readOnly;
}

extern "C" int flock(int fd, int operation)
{
    // An error of 0 means that no failure is wanted, and the call goes on to the kernel by number;
    // calling flock by name would only come back here.
    if (const int error = g_flockError.load()) {
        errno = error;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_flock, fd, operation));
}

extern "C" int rename(const char* from, const char* to)
{
    if (g_readOnly.load() > 0) {
        errno = EROFS;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
}

extern "C" int unlink(const char* path)
{
    if (g_readOnly.load() > 0) {
        errno = EROFS;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_unlinkat, AT_FDCWD, path, 0));
}
