/*
 * Implements the clock interface on CLOCK_MONOTONIC, so setting the wall clock affects neither the
 * readings nor the sleeps.
 */
#include "platform/Clock.h"

#include <cerrno>
#include <ctime>
#include <sched.h>

namespace {

class CSystemClock final : public IClock
{
public:
    std::uint64_t NowMs() override
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return std::uint64_t(now.tv_sec) * 1000u + std::uint64_t(now.tv_nsec) / 1000000u;
    }

    void SleepMs(std::uint32_t ms) override
    {
        if (ms == 0) {
            sched_yield();
            return;
        }
        // An absolute deadline, so signals that interrupt the sleep do not stretch or shorten it.
        timespec deadline{};
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += time_t(ms / 1000u);
        deadline.tv_nsec += long(ms % 1000u) * 1000000L;
        // Carries into seconds, since tv_nsec must stay below one billion: 1500 ms from 700000000
        // ns makes 1200000000, so 200000000 and one more second.
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        // clock_nanosleep returns the error number itself and does not set errno.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
        }
    }
};

} // namespace

IClock& SystemClock()
{
    static CSystemClock clock;
    return clock;
}
