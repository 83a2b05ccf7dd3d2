#include "platform/VirtualClock.h"

#include <sched.h>

void CVirtualClock::SleepMs(std::uint32_t ms)
{
    m_nowMs += ms;
    m_sleptMs += ms;
    // Lets another thread that waits on this clock run, as a real sleep would.
    sched_yield();
}
