#pragma once

#include "platform/Clock.h"

#include <atomic>

// A clock for tests: time stands still until a sleep or Advance moves it, so a wait of ten seconds
// ends at once. Sleeps of several threads all add to the one shared time.
class CVirtualClock final : public IClock
{
public:
    explicit CVirtualClock(std::uint64_t startMs = 0) : m_nowMs(startMs) {}

    std::uint64_t NowMs() override { return m_nowMs.load(); }
    void SleepMs(std::uint32_t ms) override;

    void Advance(std::uint64_t ms) { m_nowMs += ms; }
    // Total milliseconds slept through this clock.
    std::uint64_t SleptMs() const { return m_sleptMs.load(); }

private:
    std::atomic<std::uint64_t> m_nowMs;
    std::atomic<std::uint64_t> m_sleptMs{0};
};
