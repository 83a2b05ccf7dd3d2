/*
 * Checks how a machine position is read through open, read and close functions, first with
 * scripted functions and then with two linked bindings. The scripted functions take no context
 * argument, so they share their answers and records through g_script. A test sets the answers,
 * calls GetActualPosition and then compares the position, the error id and the recorded calls. The
 * last test uses no script: it selects queues of a private scheduler and measures how long the
 * failure takes.
 */
#include "binding/Drumo_util.h"
#include "binding/Tobrin_util.h"
#include "common/MessageIds.h"
#include "libraries/PreferenceInfo.h"
#include "tests/support/BlockedTime.h"
#include "tests/support/PrivateScheduler.h"

#include <gtest/gtest.h>


#include <string>

namespace {

// Scripted position functions: what they return and what they were called with.
struct Script
{
    // The defaults describe a working device at the origin, so a test sets only what differs.
    int open = 1;
    int read = 1;
    double x = 0, y = 0, z = 0;
    int opens = 0, reads = 0, closes = 0;
    double scale = 0;
    std::string openedName, readName;
};
Script g_script;

int ScriptOpen(const char* name)
{
    ++g_script.opens;
    g_script.openedName = name;
    return g_script.open;
}
int ScriptRead(const char* name, double* x, double* y, double* z, double scale)
{
    ++g_script.reads;
    g_script.readName = name;
    g_script.scale = scale;
    // A failed read leaves the outputs alone, so the zeros expected after a failure have to come
    // from the binding.
    if (g_script.read) {
        *x = g_script.x;
        *y = g_script.y;
        *z = g_script.z;
    }
    return g_script.read;
}
void ScriptClose()
{
    ++g_script.closes;
}

class PositionFunctionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The fixture and its binding are new for each test, but g_script is global and would
        // carry its counts over.
        g_script = Script{};
        // The accented letter makes the encoding visible: U+00E9 must reach the functions as the
        // UTF-8 bytes C3 A9.
        CPreferenceInfo::GetInstance()->SetSelectDevice(QStringLiteral("Mill \u00e9"));
    }
    void TearDown() override { CPreferenceInfo::GetInstance()->Reset(); }

    CPositionFunctionBinding binding{{ScriptOpen, ScriptRead, ScriptClose}};
};

TEST_F(PositionFunctionTest, OpenReadCloseGivesTheLibrarysMillimetres)
{
    g_script.x = 9.0;
    g_script.y = 18.0;
    g_script.z = -5.0;
    // -7 is neither success nor a message id, so it shows who writes the error: Load keeps it, a
    // successful read sets 0.
    int error = -7;
    EXPECT_TRUE(binding.Load(&error));
    EXPECT_EQ(error, -7); // Load leaves the error alone.
    double xyz[3] = {};
    ASSERT_TRUE(binding.GetActualPosition(xyz, &error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(xyz[0], 9.0);
    EXPECT_EQ(xyz[1], 18.0);
    EXPECT_EQ(xyz[2], -5.0);
    // The script ignores the scale and its 9.0 arrives as 9.0, so the binding hands the scale on
    // and does not multiply by it again.
    EXPECT_EQ(g_script.scale, 0.001);
    EXPECT_EQ(g_script.openedName, "Mill \xc3\xa9");
    EXPECT_EQ(g_script.readName, "Mill \xc3\xa9");
    EXPECT_EQ(g_script.closes, 1);
}

TEST_F(PositionFunctionTest, FailuresGive4038AndZero)
{
    const struct
    {
        const char* name;
        int open, read, reads, closes;
    } cases[] = {
        // Only exactly 1 is an open device; a failed open is never closed.
        {"open fails", 0, 1, 0, 0},
        {"open answers 2", 2, 1, 0, 0},
        {"open answers -1", -1, 1, 0, 0},
        {"read fails", 1, 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, so each case has to clear the counts itself.
        g_script = Script{};
        g_script.open = c.open;
        g_script.read = c.read;
        // In the open cases the read would succeed, so a read made by mistake would put 3.0 in x.
        g_script.x = 3.0;
        double xyz[3] = {1, 2, 3};
        int error = 0;
        EXPECT_FALSE(binding.GetActualPosition(xyz, &error));
        EXPECT_EQ(error, MessageId::NoDeviceResponse);
        EXPECT_EQ(xyz[0], 0.0);
        EXPECT_EQ(xyz[1], 0.0);
        EXPECT_EQ(xyz[2], 0.0);
        EXPECT_EQ(g_script.reads, c.reads);
        EXPECT_EQ(g_script.closes, c.closes);
    }
}

// The linked libraries themselves, on a queue whose USB machine is not attached: a quick 4038, never
// one of the device protocol's waits (3 s for a reply, 10 s for the machine's lock).
TEST(LinkedLibraries, AbsentMachineGives4038Quickly)
{
    CPrivateScheduler scheduler;
    ASSERT_TRUE(scheduler.Start()) << scheduler.Error().toStdString();
    const struct
    {
        const char* driver;
        std::unique_ptr<CAbstractRemoteControlDLL> binding;
    } cases[] = {
        {"Mevorn Tobrin", std::make_unique<CTobrin_util>()},
        {"Mevorn Drumo", std::make_unique<CDrumo_util>()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver);
        const QString queue = QString::fromLatin1(c.driver).replace(QLatin1Char(' '), QLatin1Char('-'));
        ASSERT_TRUE(scheduler.AddQueue(queue, scheduler.PpdWithDriverName(QString::fromLatin1(c.driver)), QString(),
                                       QStringLiteral("usb://Mevorn/Absent?serial=NOT-ATTACHED-0001")))
            << scheduler.Error().toStdString();
        CPreferenceInfo::GetInstance()->SetSelectDevice(queue);
        int error = 0;
        // Load succeeds without the machine; its absence shows only when the position is read.
        ASSERT_TRUE(c.binding->Load(&error));
        double xyz[3] = {1, 2, 3};
        // Blocked only for the scheduler's answers, well below the protocol's shortest wait.
        const CBlockedTime blocked;
        EXPECT_FALSE(c.binding->GetActualPosition(xyz, &error));
        // 2900 ms is 100 ms short of the 3 s reply wait, so even one such wait fails the test.
        EXPECT_LT(blocked.Ms(), 2900);
        EXPECT_EQ(error, MessageId::NoDeviceResponse);
        EXPECT_EQ(xyz[0], 0.0);
    }
    CPreferenceInfo::GetInstance()->Reset();
}

} // namespace
