#include "platform/NamedEvent.h"

#include "platform/SharedObject.h"

#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <utility>

namespace ipc {
namespace {

// One page-aligned segment per event; only its first word is used.
constexpr std::size_t kEventSize = 64;
constexpr std::uint32_t kSetBit = 1;

std::atomic_ref<std::uint32_t> Word(std::uint32_t* word)
{
    return std::atomic_ref<std::uint32_t>(*word);
}

// Shared (not process-private) futex operations, so waiters in other processes are reached.
long FutexWait(std::uint32_t* word, std::uint32_t expected, const timespec* timeout)
{
    return syscall(SYS_futex, word, FUTEX_WAIT, expected, timeout, nullptr, 0);
}

void FutexWakeAll(std::uint32_t* word)
{
    syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

} // namespace

CNamedEvent::~CNamedEvent()
{
    Close();
}

CNamedEvent::CNamedEvent(CNamedEvent&& other) noexcept : m_word(std::exchange(other.m_word, nullptr)) {}

CNamedEvent& CNamedEvent::operator=(CNamedEvent&& other) noexcept
{
    if (this != &other) {
        Close();
        m_word = std::exchange(other.m_word, nullptr);
    }
    return *this;
}

IpcStatus CNamedEvent::CreateOrOpen(std::string_view name)
{
    Close();
    detail::CFileDescriptor fd;
    detail::ObjectInfo info;
    const IpcStatus status = detail::OpenObject(PosixName(ObjectKind::Event, name), O_CREAT, fd, info);
    if (status != IpcStatus::Ok)
        return status;
    // A new segment is zero-filled, which is "not signalled", so racing creators need no further
    // step; growing one that another creator has already grown changes nothing.
    if (info.size < kEventSize && ftruncate(fd.Get(), kEventSize) != 0)
        return IpcStatus::Failed;
    void* data = detail::MapObject(fd, kEventSize);
    if (data == nullptr)
        return IpcStatus::Failed;
    m_word = static_cast<std::uint32_t*>(data);
    return IpcStatus::Ok;
}

void CNamedEvent::Close()
{
    if (m_word != nullptr)
        munmap(m_word, kEventSize);
    m_word = nullptr;
}

bool CNamedEvent::Set()
{
    if (m_word == nullptr)
        return false;
    auto word = Word(m_word);
    std::uint32_t current = word.load();
    while (!(current & kSetBit)) {
        const std::uint32_t next = ((current + 2) & ~kSetBit) | kSetBit;
        if (word.compare_exchange_weak(current, next)) {
            FutexWakeAll(m_word);
            break;
        }
    }
    return true;
}

bool CNamedEvent::Reset()
{
    if (m_word == nullptr)
        return false;
    Word(m_word).fetch_and(~kSetBit);
    return true;
}

WaitResult CNamedEvent::Wait(std::uint32_t timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    if (m_word == nullptr)
        return WaitResult::Failed;
    auto word = Word(m_word);
    std::uint32_t seen = word.load();
    if (seen & kSetBit)
        return WaitResult::Signalled;
    const bool forever = timeoutMs == WAIT_FOREVER;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        timespec remaining = {};
        if (!forever) {
            const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return WaitResult::Timeout;
            remaining.tv_sec = static_cast<time_t>(left.count() / 1'000'000'000);
            remaining.tv_nsec = static_cast<long>(left.count() % 1'000'000'000);
        }
        // The kernel sleeps only while the word still holds what was seen, so no set is missed.
        if (FutexWait(m_word, seen, forever ? nullptr : &remaining) != 0 && errno != EAGAIN && errno != EINTR
            && errno != ETIMEDOUT)
            return WaitResult::Failed;
        const std::uint32_t now = word.load();
        // A changed count means a set happened since the wait began, even if reset since.
        if ((now & kSetBit) || (now >> 1) != (seen >> 1))
            return WaitResult::Signalled;
        seen = now;
    }
}

} // namespace ipc
