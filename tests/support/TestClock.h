#pragma once

#include "remote/Clock.h"

#include <cstdint>

// Virtual time for device waits: it moves only by sleeps and Advance, so a ten-second wait ends at once
// and its length can be compared exactly.
class CTestClock final : public IClock
{
public:
    std::uint64_t NowMs() override { return m_nowMs; }
    void SleepMs(std::uint32_t ms) override
    {
        m_nowMs += ms;
        m_sleptMs += ms;
    }
    void Advance(std::uint64_t ms) { m_nowMs += ms; }
    std::uint64_t SleptMs() const { return m_sleptMs; }

private:
    std::uint64_t m_nowMs = 1000; // not 0, so a wait that measures from zero shows up
    std::uint64_t m_sleptMs = 0;
};
