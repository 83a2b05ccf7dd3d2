#include "platform/NamedEvent.h"
#include "tests/platform/IpcFixture.h"

#include <chrono>
#include <vector>

namespace {

using ipc::CNamedEvent;
using ipc::IpcStatus;
using ipc::WaitResult;

constexpr const char* kAcknowledge = "USB Simulator Control Acknowledge";

// A child's exit code for a long wait: 0 only when the event released it before the time ran out,
// since a wait that runs out still returns signalled when the event is set by then.
int WaitLong(CNamedEvent& event)
{
    constexpr std::uint32_t kTimeoutMs = STATE_WAIT_MS;
    const auto start = std::chrono::steady_clock::now();
    const WaitResult result = event.Wait(kTimeoutMs);
    if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(kTimeoutMs))
        return 1;
    return result == WaitResult::Signalled ? 0 : 2;
}

class NamedEventTest : public CIpcTest
{
protected:
    void SetUp() override
    {
        CIpcTest::SetUp();
        ASSERT_EQ(m_event.CreateOrOpen(kAcknowledge), IpcStatus::Ok);
    }

    // Starts count waiters in other processes, sets the event (and resets it at once when asked),
    // and expects the set to release every one.
    void ExpectSetReleasesWaiters(int count, bool resetAtOnce)
    {
        CPipe ready;
        const std::vector<pid_t> waiters = StartWaiters(count, ready);
        ASSERT_TRUE(m_event.Set());
        if (resetAtOnce) {
            ASSERT_TRUE(m_event.Reset());
        }
        for (const pid_t pid : waiters)
            EXPECT_EQ(Join(pid), 0);
    }

    // Children that open the event, report ready, and wait for it (long).
    std::vector<pid_t> StartWaiters(int count, CPipe& ready)
    {
        std::vector<pid_t> waiters;
        for (int i = 0; i < count; ++i)
            waiters.push_back(Spawn([&] {
                CNamedEvent event;
                if (event.CreateOrOpen(kAcknowledge) != IpcStatus::Ok || !ready.Signal())
                    return 4;
                return WaitLong(event);
            }));
        EXPECT_TRUE(ready.Await(count));
        for (const pid_t pid : waiters) {
            AwaitBlocked(pid);
            EXPECT_TRUE(IsRunning(pid));
        }
        return waiters;
    }

    WaitResult WaitInChild(std::uint32_t timeoutMs)
    {
        return static_cast<WaitResult>(Join(Spawn([&] {
            CNamedEvent event;
            if (event.CreateOrOpen(kAcknowledge) != IpcStatus::Ok)
                return 4;
            return static_cast<int>(event.Wait(timeoutMs));
        })));
    }

    CNamedEvent m_event;
};

TEST_F(NamedEventTest, SetReleasesEveryWaiterElsewhereAndStaysSetUntilReset)
{
    ExpectSetReleasesWaiters(3, false);

    EXPECT_EQ(m_event.Wait(0), WaitResult::Signalled);
    EXPECT_EQ(WaitInChild(0), WaitResult::Signalled);
    ASSERT_TRUE(m_event.Reset());
    EXPECT_EQ(m_event.Wait(0), WaitResult::Timeout);
    EXPECT_EQ(WaitInChild(0), WaitResult::Timeout);
    // Setting twice and resetting once leaves it reset.
    ASSERT_TRUE(m_event.Set());
    ASSERT_TRUE(m_event.Set());
    ASSERT_TRUE(m_event.Reset());
    EXPECT_EQ(WaitInChild(0), WaitResult::Timeout);
}

TEST_F(NamedEventTest, ASetUndoneAtOnceStillReleasesTheWaitersItFound)
{
    ExpectSetReleasesWaiters(2, true);
    EXPECT_EQ(WaitInChild(20), WaitResult::Timeout);
}

TEST_F(NamedEventTest, WaitsEndAtTheirTimeout)
{
    using Clock = std::chrono::steady_clock;
    struct Case
    {
        std::uint32_t timeoutMs;
        bool set;
        WaitResult expected;
    };
    const Case cases[] = {
        {0, false, WaitResult::Timeout},
        {60, false, WaitResult::Timeout},
        {0, true, WaitResult::Signalled},
        {60, true, WaitResult::Signalled},
        {ipc::WAIT_FOREVER, true, WaitResult::Signalled},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.set ? m_event.Set() : m_event.Reset());
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(m_event.Wait(c.timeoutMs), c.expected) << c.timeoutMs << " " << c.set;
        const auto waited = Clock::now() - start;
        if (c.expected == WaitResult::Timeout) {
            EXPECT_GE(waited, std::chrono::milliseconds(c.timeoutMs)) << c.timeoutMs;
        }
        // Far below a wait counted in seconds instead of milliseconds, far above what a busy machine adds.
        EXPECT_LT(waited, std::chrono::seconds(30)) << c.timeoutMs;
    }

    CNamedEvent closed;
    ASSERT_EQ(closed.CreateOrOpen(kAcknowledge), IpcStatus::Ok);
    closed.Close();
    EXPECT_EQ(closed.Wait(0), WaitResult::Failed);
    EXPECT_EQ(closed.Wait(ipc::WAIT_FOREVER), WaitResult::Failed);
    EXPECT_FALSE(closed.Set());
    EXPECT_FALSE(closed.Reset());
}

TEST_F(NamedEventTest, RacingCreatorsShareOneEventAndKeepItsState)
{
    constexpr int kChildren = 8;
    CNamedEvent early;
    ASSERT_EQ(early.CreateOrOpen("USB Simulator Disconnect"), IpcStatus::Ok);
    ASSERT_TRUE(early.Set());

    CPipe gate;
    CPipe ready;
    std::vector<pid_t> children;
    for (int i = 0; i < kChildren; ++i)
        children.push_back(Spawn([&] {
            gate.CloseWrite();
            gate.AwaitClosed();
            CNamedEvent fresh;
            CNamedEvent opened;
            if (fresh.CreateOrOpen("USB Simulator BulkIn Request") != IpcStatus::Ok
                || opened.CreateOrOpen("USB Simulator Disconnect") != IpcStatus::Ok)
                return 4;
            // Opening must not reset an event that was set before.
            if (opened.Wait(0) != WaitResult::Signalled)
                return 5;
            if (fresh.Wait(0) != WaitResult::Timeout || !ready.Signal())
                return 6;
            return WaitLong(fresh);
        }));
    gate.CloseWrite();
    ASSERT_TRUE(ready.Await(kChildren));

    CNamedEvent fresh;
    ASSERT_EQ(fresh.CreateOrOpen("USB Simulator BulkIn Request"), IpcStatus::Ok);
    ASSERT_TRUE(fresh.Set());
    for (const pid_t pid : children)
        EXPECT_EQ(Join(pid), 0);
}

} // namespace
