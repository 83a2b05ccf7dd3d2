#pragma once

#include <cstdint>

// Time as the device code sees it: a monotonic millisecond count and a sleep. Every wait with a limit
// runs on a clock given to it, so tests can run the waits on virtual time.
class IClock
{
public:
    virtual ~IClock() = default;

    // Milliseconds since an arbitrary fixed point; never goes backwards.
    virtual std::uint64_t NowMs() = 0;

    // Pauses the calling thread for at least `ms` milliseconds.
    virtual void SleepMs(std::uint32_t ms) = 0;
};

// The system's monotonic clock.
class CSteadyClock final : public IClock
{
public:
    std::uint64_t NowMs() override;
    void SleepMs(std::uint32_t ms) override;
};

// One steady clock for the whole process; safe to use from any thread.
IClock& SteadyClock();
