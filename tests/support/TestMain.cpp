// Entry point of every test executable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

// Tests provoke allocation failures with absurd sizes. The sanitizer runtime aborts on those instead
// of throwing, so this executable refuses them itself, as an exhausted heap would.
namespace {
constexpr std::size_t kLargestAllocation = std::size_t(16) << 30;

void* Allocate(std::size_t size)
{
    if (size > kLargestAllocation)
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size)
{
    return Allocate(size);
}
void* operator new[](std::size_t size)
{
    return Allocate(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
