#pragma once

#include <cstdint>

// Time as the device libraries see it: a monotonic millisecond count and a sleep. Every wait with a
// limit takes its clock as a parameter, so tests can run the waits on virtual time.
class IClock
{
public:
    virtual ~IClock() = default;

    // Milliseconds since an arbitrary fixed point; never goes backwards.
    virtual std::uint64_t NowMs() = 0;

    // Pauses the calling thread for at least `ms` milliseconds (0 only yields).
    virtual void SleepMs(std::uint32_t ms) = 0;
};

// The process-wide clock on the system's monotonic time; safe to use from any thread.
IClock& SystemClock();
