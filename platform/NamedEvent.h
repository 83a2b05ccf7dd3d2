#pragma once

#include "platform/SharedName.h"

#include <cstdint>
#include <string_view>

namespace ipc {

enum class WaitResult
{
    Signalled,
    Timeout,
    Failed,
};

constexpr std::uint32_t WAIT_FOREVER = 0xFFFFFFFF;

// A named manual-reset event that the processes of one user share: once set it stays set, and
// every waiter returns, until it is reset. Waiters blocked when it is set return signalled even
// when it is reset again at once. The event outlives the processes that use it, keeping its
// state, as long as the system runs or until RemoveObject(ObjectKind::Event, name).
class CNamedEvent
{
public:
    CNamedEvent() = default;
    ~CNamedEvent();
    CNamedEvent(CNamedEvent&& other) noexcept;
    CNamedEvent& operator=(CNamedEvent&& other) noexcept;
    CNamedEvent(const CNamedEvent&) = delete;
    CNamedEvent& operator=(const CNamedEvent&) = delete;

    // Opens the event of that name, creating it not signalled when there is none. Any number of
    // processes may do this at once and all get the same event.
    IpcStatus CreateOrOpen(std::string_view name);
    void Close();
    bool IsOpen() const { return m_word != nullptr; }

    // False only for an event that is not open.
    bool Set();
    bool Reset();

    // Waits until the event is set, at most timeoutMs milliseconds (WAIT_FOREVER: no limit;
    // 0: only looks). Failed for an event that is not open.
    WaitResult Wait(std::uint32_t timeoutMs);

private:
    // Bit 0: set. Bits 1-31: how often it was set, so a waiter sees a set that was undone at once.
    std::uint32_t* m_word = nullptr;
};

} // namespace ipc
