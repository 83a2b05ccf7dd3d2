#pragma once

#include <cstdint>
#include <ctime>
#include <fstream>

// The time the calling thread spends blocked while the object lives: asleep in a wait, neither
// running nor queued for a processor. A wait of the code under test (a sleep, a timeout) shows in
// it in full however busy the machine is, while the slowness of a machine shared with other work
// does not. Where the system keeps no per-thread scheduling figures it is the time that passed.
class CBlockedTime
{
public:
    CBlockedTime() : m_start(Now()) {}

    std::int64_t Ms() const
    {
        const Sample end = Now();
        const std::int64_t ns = (end.wallNs - m_start.wallNs) - (end.runningNs - m_start.runningNs) -
                                (end.queuedNs - m_start.queuedNs);
        return ns / 1000000;
    }

private:
    struct Sample
    {
        std::int64_t wallNs = 0;
        std::int64_t runningNs = 0;
        std::int64_t queuedNs = 0;
    };

    static Sample Now()
    {
        Sample sample;
        // Time on a processor and time waiting for one, in nanoseconds.
        std::ifstream figures("/proc/thread-self/schedstat");
        if (!(figures >> sample.runningNs >> sample.queuedNs))
            sample.runningNs = sample.queuedNs = 0;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        sample.wallNs = std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
        return sample;
    }

    Sample m_start;
};
