#pragma once

#include "platform/VirtualClock.h"

#include <functional>

// Virtual time that runs a hook before every sleep, so a test can act at a chosen moment of a wait:
// the code under test is then surely waiting, however slowly the machine runs.
class CHookedClock final : public IClock
{
public:
    std::uint64_t NowMs() override { return m_time.NowMs(); }
    void SleepMs(std::uint32_t ms) override
    {
        if (hook)
            hook(m_time.NowMs());
        m_time.SleepMs(ms);
    }
    std::function<void(std::uint64_t)> hook;

private:
    CVirtualClock m_time;
};
