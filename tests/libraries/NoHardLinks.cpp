#include "tests/libraries/NoHardLinks.h"

#include <atomic>
#include <cerrno>

namespace {

std::atomic<int> g_calls{0};

} // namespace

int HardLinkCalls()
{
    return g_calls.load();
}

extern "C" int link(const char*, const char*)
{
    ++g_calls;
    errno = EPERM;
    return -1;
}

extern "C" int linkat(int, const char*, int, const char*, int)
{
    ++g_calls;
    errno = EPERM;
    return -1;
}
