/*
 * Backs the clock interface with the standard steady clock and a real thread sleep, sharing one
 * instance that holds no state.
 */
#include "remote/Clock.h"

#include <chrono>
#include <thread>

std::uint64_t CSteadyClock::NowMs()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void CSteadyClock::SleepMs(std::uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

IClock& SteadyClock()
{
    static CSteadyClock clock;
    return clock;
}
