/*
 * Checks the command lines that the pocket post processor writes for a job, and the state it keeps
 * between them. A test writer sends the output to a byte array and exposes the remembered position
 * and speed, which decide whether a move or speed line is needed at all. Tests usually preset that
 * state, run one or more operations and compare the exact lines. Lengths become hundredths of a
 * millimetre, and feeds in mm/min are written as mm/s. Failure tests refuse a value or make the
 * stream fail at a chosen write, then check what was written and what is still remembered.
 */
#include "operations/pocket/PocketPostProcessor.h"
#include "tests/support/MemoryStream.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <limits>
#include <functional>
#include <string>
#include <vector>

namespace {

// Gives the tests access to the protected state and the single-move writer. The attached stream is
// given the address of bytes, so the writer has to stay where it was constructed. With
// failFromWrite at 0 no write fails; with k, the k-th write fails and k - 1 lines remain.
class CTestWriter : public CPocketPostProcessor
{
public:
    explicit CTestWriter(int failFromWrite = 0)
    {
        AttachStream(std::make_unique<CMemoryStream>(&bytes, failFromWrite));
    }
    QStringList Lines() const { return JobLines(bytes); }
    DevicePoint Last() const { return LastPosition(); }
    double LastSpeed() const { return m_dLastSpeed; }
    // Presets what the writer believes was sent last. A speed of 0.0 matches none of the feeds
    // used here, so the next move has to write its speed line.
    void SetLast(DevicePoint p, double speed)
    {
        SetLastPosition(p);
        m_dLastSpeed = speed;
    }
    bool Move(const DevicePoint& p) { return WriteMove(p); }

    QByteArray bytes;
};

TEST(DeviceUnits, RoundHalfAwayFromZero)
{
    // One unit is 0.01 mm. 0.125 mm is 12.5 units and goes to 13, while -0.125 goes to -13, so
    // both signs round by the same distance. 0.004 mm is 0.4 units and disappears.
    const struct
    {
        double mm;
        int units;
    } cases[] = {{0.125, 13}, {-0.125, -13}, {-0.00001, 0}, {0.004, 0}, {12.346, 1235},
                 {-0.005, -1},  {0.005, 1},   {-12.344, -1234}, {0.0, 0}, {-0.006, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(CAbstractPostProcessor::ToDeviceUnit(c.mm), c.units) << c.mm;

    // Seconds to milliseconds with the same rounding: 0.0004 s is 0.4 ms and becomes 0.
    EXPECT_EQ(CAbstractPostProcessor::ToMilliseconds(0.0004), 0);
    EXPECT_EQ(CAbstractPostProcessor::ToMilliseconds(0.5), 500);
    EXPECT_EQ(CAbstractPostProcessor::ToMilliseconds(1.2345), 1235);
}

struct BeginCase
{
    const char* name;
    CVector origin;
    CVector start;
    int stocker;
    QStringList lines;
};

TEST(BeginJob, OpeningLines)
{
    // When origin and start share X and Y, the traverse to the start is left out and only the
    // final Z line remains. Otherwise the lines raise the tool, cross with the spindle still off,
    // and start the spindle before going to the start height. Stocker 0 writes no J line.
    const BeginCase cases[] = {
        {"over the start point", {0, 0, 0}, {0, 0, 5}, 0,
         {";;^IN;!MC0;", "!RC8000;!MC1;", "^PA;V20.0;Z0,0,500;"}},
        {"over the start point with a tool", {0, 0, 0}, {0, 0, 5}, 3,
         {";;^IN;!MC0;", "J3;", "!RC8000;!MC1;", "^PA;V20.0;Z0,0,500;"}},
        {"from the origin", {0, 0, 0}, {10, 20, 5}, 2,
         {";;^IN;!MC0;", "V20.0;^PA;!ZM0;", "J2;", "V30.0;!ZEX1000Y2000;", "!RC8000;!MC1;",
          "V20.0;Z1000,2000,500;"}},
        {"from elsewhere", {1, 1, 0}, {10, 20, 5}, 2,
         {";;^IN;!MC0;", "V20.0;^PA;!ZM0;", "J2;", "V30.0;!ZEX1000Y2000;", "!RC8000;!MC1;",
          "^PA;V20.0;Z1000,2000,500;"}},
        {"no stocker", {1, 1, 0}, {10, 20, 5}, 0,
         {";;^IN;!MC0;", "V20.0;^PA;!ZM0;", "V30.0;!ZEX1000Y2000;", "!RC8000;!MC1;",
          "^PA;V20.0;Z1000,2000,500;"}},
    };
    for (const BeginCase& c : cases) {
        CTestWriter w;
        // The feeds are 1800 mm/min across and 1200 mm/min in Z, which appear as V30.0 and V20.0
        // after division by 60.
        EXPECT_TRUE(w.BeginJob(c.origin, c.start, 8000, 1800, 1200, c.stocker)) << c.name;
        EXPECT_EQ(w.Lines(), c.lines) << c.name;
        EXPECT_EQ(w.Last(), CAbstractPostProcessor::ToDeviceUnits(c.start)) << c.name;
        // The last move was made at the Z feed, so that speed must be remembered or the next Z
        // move would repeat its V line.
        EXPECT_DOUBLE_EQ(w.LastSpeed(), 20.0) << c.name;
    }
}

// Move lines are formatted by hand; every number must read exactly as "%d" prints it.
TEST(PostProcessor, MoveLinesPrintEveryIntAsPercentD)
{
    std::vector<int> values{0, 1, -1, 9, -9, 10, -10, INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1};
    // Covers both sides of every change in digit count, with both signs. The counter is long long
    // because the step after 1000000000 is 10000000000, which would overflow an int and keep the
    // loop from ending properly.
    for (long long p = 10; p <= INT_MAX; p *= 10) {
        for (long long v : {p - 1, p, p + 1}) {
            values.push_back(static_cast<int>(v));
            values.push_back(static_cast<int>(-v));
        }
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Takes three neighbours with wrap-around, so each value is printed once as X, once as Y
        // and once as Z.
        const DevicePoint p{values[i], values[(i + 1) % values.size()], values[(i + 2) % values.size()]};
        CTestWriter w;
        // Flipping the lowest bit makes the last position differ from the target for every value.
        // Adding 1 instead would overflow at INT_MAX.
        w.SetLast({p.x ^ 1, p.y, p.z}, 0.0);
        ASSERT_TRUE(w.Move(p));
        EXPECT_EQ(w.Lines(), QStringList{QString::asprintf("Z%d,%d,%d;", p.x, p.y, p.z)});
    }
}

// A point the machine cannot be told (not a number, or beyond the device's integer range) stops
// the job like a failed write instead of sending the tool somewhere else.
TEST(PostProcessor, RefusesPointsOutsideTheDeviceRange)
{
    // Comparisons with NaN are false, so a check that only asks whether a value is too large or
    // too small lets it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The extreme values still convert: 21474836.47 mm is 2147483647 units. The loop below uses
    // 21474836.48 and -21474836.49, each one unit further out.
    EXPECT_EQ(CAbstractPostProcessor::ToDeviceUnit(21474836.47), INT_MAX);
    EXPECT_EQ(CAbstractPostProcessor::ToDeviceUnit(-21474836.48), INT_MIN);
    using Op = std::function<bool(CTestWriter&, double)>;
    const struct
    {
        const char* name;
        Op op;
    } ops[] = {
        {"CutTo x", [](CTestWriter& w, double v) { return w.CutTo(CVector(v, 1, 0), 600, 300); }},
        {"CutTo z", [](CTestWriter& w, double v) { return w.CutTo(CVector(1, 1, v), 600, 300); }},
        {"TraverseTo y", [](CTestWriter& w, double v) { return w.TraverseTo(CVector(1, v, 0), 5, 600, 300); }},
        {"TraverseTo up", [](CTestWriter& w, double v) { return w.TraverseTo(CVector(1, 1, 0), v, 600, 300); }},
        {"BeginJob start", [](CTestWriter& w, double v) { return w.BeginJob({}, CVector(1, v, 5), 8000, 600, 300, 0); }},
        {"BeginJob origin", [](CTestWriter& w, double v) { return w.BeginJob(CVector(v, 0, 0), {}, 8000, 600, 300, 0); }},
        {"ShiftZOrigin", [](CTestWriter& w, double v) { return w.ShiftZOrigin(v); }},
        {"Dwell", [](CTestWriter& w, double v) { return w.Dwell(v); }},
    };
    for (const auto& o : ops) {
        for (double v : {nan, inf, -inf, 21474836.48, -21474836.49, 1e300}) {
            CTestWriter w;
            w.SetLast({0, 0, 0}, 10.0);
            EXPECT_FALSE(o.op(w, v)) << o.name << " " << v;
            // The value has to be checked before the first write. A CutTo that changes Z would
            // otherwise already have sent V5.0, since the remembered speed is 10.0.
            EXPECT_TRUE(w.bytes.isEmpty()) << o.name << " " << v << ": " << w.bytes.toStdString();
            EXPECT_EQ(w.Last(), DevicePoint{}) << o.name << " " << v;
        }
    }
}

TEST(CutTo, LevelMovesUseTheXYFeedAndRepeatNothing)
{
    CTestWriter w;
    w.SetLast({0, 0, -100}, 20.0);
    EXPECT_TRUE(w.CutTo(CVector(10, 0, -1), 600, 300));
    EXPECT_TRUE(w.CutTo(CVector(10, 10, -1), 600, 300));
    EXPECT_TRUE(w.CutTo(CVector(10, 10, -1), 600, 300));
    // Positions are compared after rounding: 10.001, 10.002 and -1.003 mm become 1000, 1000 and
    // -100, the point already reached, so no line is written.
    EXPECT_TRUE(w.CutTo(CVector(10.001, 10.002, -1.003), 600, 300)); // same device point
    EXPECT_EQ(w.Lines(), QStringList({"V10.0;", "Z1000,0,-100;", "Z1000,1000,-100;"}));
}

TEST(CutTo, AnyMoveThatChangesZUsesTheZFeed)
{
    CTestWriter w;
    w.SetLast({0, 0, 0}, 10.0);
    // X and Y change as well, but the change in Z decides: 300 / 60 = 5.0 is used, not 600 / 60 =
    // 10.0.
    EXPECT_TRUE(w.CutTo(CVector(5, 5, -0.5), 600, 300));
    EXPECT_EQ(w.Lines(), QStringList({"V5.0;", "Z500,500,-50;"}));
    EXPECT_DOUBLE_EQ(w.LastSpeed(), 5.0);
}

TEST(TraverseTo, RetractsAcrossAndDown)
{
    struct
    {
        const char* name;
        DevicePoint last;
        CVector target;
        QStringList lines;
    } cases[] = {
        {"full traverse", {0, 0, -100}, {10, 0, 0}, {"V20.0;", "Z0,0,500;", "V30.0;", "Z1000,0,500;", "V20.0;", "Z1000,0,0;"}},
        {"already at clearance", {0, 0, 500}, {10, 0, 0}, {"V30.0;", "Z1000,0,500;", "V20.0;", "Z1000,0,0;"}},
        {"target at clearance", {0, 0, -100}, {10, 0, 5}, {"V20.0;", "Z0,0,500;", "V30.0;", "Z1000,0,500;"}},
        {"straight up", {1000, 0, -100}, {10, 0, 5}, {"V20.0;", "Z1000,0,500;"}},
        {"nowhere", {1000, 0, 0}, {10, 0, 0}, {}},
    };
    for (const auto& c : cases) {
        CTestWriter w;
        w.SetLast(c.last, 0.0);
        EXPECT_TRUE(w.TraverseTo(c.target, 5.0, 1800, 1200)) << c.name;
        EXPECT_EQ(w.Lines(), c.lines) << c.name;
        EXPECT_EQ(w.Last(), CAbstractPostProcessor::ToDeviceUnits(c.target)) << c.name;
    }
}

TEST(PostProcessor, SpindleDwellShiftAndEnd)
{
    CTestWriter w;
    EXPECT_TRUE(w.SetSpindle(12000));
    // A dwell that rounds to 0 ms still writes its command, but without a number. A Z shift that
    // rounds to 0 units writes no line.
    EXPECT_TRUE(w.Dwell(0.0004));
    EXPECT_TRUE(w.Dwell(0.5));
    EXPECT_TRUE(w.ShiftZOrigin(-0.004));
    EXPECT_TRUE(w.ShiftZOrigin(-1.5));
    EXPECT_TRUE(w.EndJob(1200, 0));
    // A nonzero stocker adds J0 before the closing ^IN.
    EXPECT_TRUE(w.EndJob(1200, 1));
    EXPECT_EQ(w.Lines(), QStringList({"!RC12000;", "!DW;", "!DW500;", "^PR;!ZO-150;^PA;",
                                      "V20.0;^PA;!ZM0;!MC0;^IN;", "V20.0;^PA;!ZM0;!MC0;J0;^IN;"}));
}

// 15 mm/min is exactly 0.25 mm/s: a tie between two tenths is printed rounded up.
TEST(PostProcessor, SpeedHalfwayBetweenTenthsRoundsUp)
{
    CTestWriter w;
    w.SetLast({0, 0, 0}, 10.0);
    // Both 0.25 and 1.25 are exact in binary, so they are true ties. Formatting that rounds ties
    // to even would print 0.2 and 1.2.
    EXPECT_TRUE(w.CutTo(CVector(1, 0, 0), 15, 15));
    EXPECT_TRUE(w.EndJob(75, 0)); // 1.25 mm/s
    EXPECT_EQ(w.Lines(), QStringList({"V0.3;", "Z100,0,0;", "V1.3;^PA;!ZM0;!MC0;^IN;"}));
}

TEST(PostProcessor, WithoutAStreamEveryLineSucceeds)
{
    // No stream is attached, so the operations must report success and CloseOutput must accept
    // that there is nothing to close.
    CPocketPostProcessor w;
    EXPECT_TRUE(w.BeginJob(CVector(), CVector(1, 2, 3), 5000, 600, 600, 1));
    EXPECT_TRUE(w.CutTo(CVector(4, 5, 6), 600, 600));
    EXPECT_TRUE(w.EndJob(600, 1));
    EXPECT_TRUE(w.CloseOutput());
}

TEST(PostProcessor, NumbersIgnoreTheUserLocale)
{
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied because a later setlocale call may overwrite the string that the returned pointer
    // refers to.
    const std::string saved = old ? old : "C";
    // The German locale writes a decimal comma, which would turn V22.5 into V22,5. If the call
    // fails the locale is unchanged, so skipping needs no restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    CTestWriter w;
    const bool ok = w.BeginJob(CVector(), CVector(0, 0, 5), 8000, 1800, 1200, 0) &&
                    w.CutTo(CVector(0, 0, -1.25), 1800, 1350);
    // The locale belongs to the whole process, so it is restored before the results are checked
    // and before other tests run.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_TRUE(ok);
    EXPECT_EQ(w.Lines(), QStringList({";;^IN;!MC0;", "!RC8000;!MC1;", "^PA;V20.0;Z0,0,500;", "V22.5;",
                                      "Z0,0,-125;"}));
}

// A stream that fails on its k-th write: the operation stops there, writes nothing more, and the
// remembered position stays where it was.
TEST(PostProcessor, FailedWriteStopsTheOperation)
{
    using Op = std::function<bool(CTestWriter&)>;
    const struct
    {
        const char* name;
        Op op;
        int lines;
    } ops[] = {
        {"BeginJob", [](CTestWriter& w) { return w.BeginJob(CVector(1, 1, 0), CVector(10, 20, 5), 8000, 1800, 1200, 2); }, 6},
        {"TraverseTo", [](CTestWriter& w) { return w.TraverseTo(CVector(10, 0, 0), 5.0, 1800, 1200); }, 6},
        {"CutTo", [](CTestWriter& w) { return w.CutTo(CVector(3, 4, -2), 1800, 1200); }, 2},
        {"EndJob", [](CTestWriter& w) { return w.EndJob(1200, 1); }, 1},
        {"Dwell", [](CTestWriter& w) { return w.Dwell(1.0); }, 1},
        {"ShiftZOrigin", [](CTestWriter& w) { return w.ShiftZOrigin(1.0); }, 1},
    };
    const DevicePoint start{0, 0, -100};
    for (const auto& o : ops) {
        // Fails each write of the operation in turn, starting at 1 because 0 means that none
        // fails.
        for (int k = 1; k <= o.lines; ++k) {
            CTestWriter w(k);
            w.SetLast(start, 0.0);
            EXPECT_FALSE(o.op(w)) << o.name << " failing at write " << k;
            EXPECT_EQ(w.Lines().size(), k - 1) << o.name << " failing at write " << k;
            // Holds even when some moves were already written. If TraverseTo fails at write 6, the
            // rise and the crossing have been sent, yet the position is still the start, so it is
            // only updated once the whole operation succeeds.
            EXPECT_EQ(w.Last(), start) << o.name << " failing at write " << k;
        }
        // Runs the operation once without a failure to confirm the line count. A count that is too
        // low would leave the last writes untested.
        CTestWriter whole;
        whole.SetLast(start, 0.0);
        EXPECT_TRUE(o.op(whole)) << o.name;
        EXPECT_EQ(whole.Lines().size(), o.lines) << o.name;
    }
}

TEST(PostProcessor, CutToKeepsTheOldSpeedWhenTheMoveFails)
{
    // Write 1 is the speed line V30.0 and succeeds; write 2 is the move and fails. The speed is
    // remembered only after the move, so a later cut writes its speed again.
    CTestWriter w(2);
    w.SetLast({0, 0, 0}, 10.0);
    EXPECT_FALSE(w.CutTo(CVector(1, 0, 0), 1800, 1200));
    EXPECT_DOUBLE_EQ(w.LastSpeed(), 10.0);
}

} // namespace
