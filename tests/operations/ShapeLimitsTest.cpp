/*
 * Checks how shape records and tool checks behave right at their limits, where rounding in
 * floating-point arithmetic could wrongly refuse a valid value. Each entry of a table builds a
 * record whose checked value is moved by a small delta from its limit, and one loop tries the same
 * five deltas on every entry. A result of 0 means accepted; otherwise the message id of the
 * refusal is returned. The fixture supplies the language bundle and a tool library holding two
 * tools. Separate tests cover one exact corner radius and the range of lengths allowed in a job.
 */
#include "common/MessageIds.h"
#include "common/Units.h"
#include "libraries/LibraryManager.h"
#include "libraries/ToolSpec.h"
#include "operations/cutout/CutOutParamManager.h"
#include "operations/hole/HoleParamManager.h"
#include "operations/line/LineParamManager.h"
#include "operations/pocket/PocketParamManager.h"
#include "operations/surface/SurfaceParamManager.h"
#include "tests/support/LanguageBundle.h"
#include "tests/support/UnitGuard.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The limits of the shape checks are computed from typed values (differences of corners, halves,
// lengths typed in inches): each holds its own value within the shared tolerance, and nothing beyond
// it by more than the tolerance passes.
class ShapeLimits : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, while TearDown still runs.
        ASSERT_TRUE(m_bundle.loaded);
        // The largest tool, 3 mm, bounds a chamfered corner's radius and a chamfered groove.
        CLibraryManager::ResetInstance();
        // The smaller tool shows that the largest diameter is the one used, not simply the first
        // in the list.
        for (double diameter : {1.0, 3.0}) {
            auto* tool = new CToolLib;
            tool->m_Spec.Diameter = diameter;
            CLibraryManager::GetInstance()->ToolLibs().Add(tool);
        }
    }
    // The library manager is shared by the whole process, so the two tools have to be removed
    // before another test uses it.
    void TearDown() override { CLibraryManager::ResetInstance(); }

    CLanguageBundleGuard m_bundle{1033};
};

// Builds a record with a depth and a retract height already filled in, so that a case only sets
// what it checks. It also serves circles and round rectangles, whose callers set the size
// afterwards.
template <class TRecord> TRecord Rectangle(int shapeType, double x0, double y0, double x1, double y1)
{
    TRecord r;
    r.m_nShapeType = shapeType;
    r.m_vStart = CVector(x0, y0);
    r.m_vEnd = CVector(x1, y1);
    r.m_dDepth = 3;
    r.m_dToolUpHeight = 5;
    return r;
}

// Takes the base class by rvalue reference, so a record built inside the call keeps its derived
// type and its own checks. A named record has to be passed with std::move.
int Validate(CAbstractParamManager&& record)
{
    QString message;
    return record.Validate(message);
}

int CheckTool(CAbstractParamManager&& record, int toolType, double diameter, double effectLength)
{
    QString message;
    return record.CheckTool(toolType, diameter, effectLength, message);
}

// A positive delta always means further toward refusal. Where a smaller value is the bad one, the
// case subtracts delta, as in x1 - d for a side that becomes too short.
struct LimitCase
{
    const char* name;
    // The check's result with the checked value delta beyond its limit, toward the refused side.
    std::function<int(double delta)> check;
    int id;
    bool limitPasses; // false where the limit itself is refused (a bound excluded)
};

TEST_F(ShapeLimits, EachComputedLimitHoldsWithinTheToleranceAndNoFurther)
{
    // From 1.1 to 4.1 is 2.9999999999999996: half of it is the 1.4999999999999998 of a corner R.
    const double x0 = 1.1;
    const double x1 = 4.1;
    const double side = x1 - x0;
    // Guards the premise of the corner case. If the half side came out as exactly 1.5, the case
    // would pass without needing a tolerance.
    ASSERT_NE(side / 2.0, 1.5);
    const auto chamferedPocket = [&](double cornerR) {
        auto r = Rectangle<CPocketParamManager>(ShapeType::Rectangle, x0, 0, x1, 10);
        r.m_bChamferEdge = true;
        r.m_dChamferWidth = 1;
        r.m_dCornerR = cornerR;
        return r;
    };
    // The shank is as thick as the computed side, so the limit is reached exactly at x1. The other
    // side is 20 long and stays clear of it.
    const auto cornersOnly = [&](double x) {
        auto r = Rectangle<CPocketParamManager>(ShapeType::Rectangle, x0, 0, x, 20);
        r.m_bCornersOnly = true;
        r.m_dShankDiameter = side;
        return r;
    };
    const auto slot = [](double width) {
        CHoleParamManager r;
        r.m_nShapeType = ShapeType::Slot;
        r.m_vSize = CVector(0, 5);
        r.m_dWidth = width;
        r.m_dDepth = 3;
        r.m_dToolUpHeight = 5;
        return r;
    };
    // Also a slot, but with its width and size fixed so that only the angle can cause a refusal.
    const auto hole = [](double angle) {
        CHoleParamManager r;
        r.m_nShapeType = ShapeType::Slot;
        r.m_vSize = CVector(0, 2);
        r.m_dWidth = 10;
        r.m_dAngle = angle;
        r.m_dDepth = 3;
        r.m_dToolUpHeight = 5;
        return r;
    };
    const auto groove = [](double width) {
        CLineParamManager r;
        r.m_vEnd = CVector(10, 0);
        r.m_bChamferEdge = true;
        r.m_dChamferWidth = 1;
        r.m_dWidth = width;
        r.m_dToolUpHeight = 5;
        return r;
    };
    const auto chamferWidth = [](double width) {
        CLineParamManager r;
        r.m_vEnd = CVector(10, 0);
        r.m_bChamferEdge = true;
        r.m_dChamferWidth = width;
        r.m_dToolUpHeight = 5;
        return r;
    };
    const LimitCase cases[] = {
        {"pocket corner R against half the side", [&](double d) { return Validate(chamferedPocket(1.5 + d)); },
         MessageId::CornerRadiusTooLarge, true},
        {"pocket side against the shank, corners only", [&](double d) { return Validate(cornersOnly(x1 - d)); },
         MessageId::SideTooShort, true},
        {"pocket side against the tool", [&](double d) {
             // At delta 0 the 3.0 tool is larger than the computed side of 2.9999999999999996, and
             // must still be accepted.
             return CheckTool(Rectangle<CPocketParamManager>(ShapeType::Rectangle, x0, 0, x1, 10), 1, 3.0 + d, 10); },
         MessageId::ToolCannotCutSize, true},
        // Corners only needs a tool thinner than the side: the side itself is refused.
        {"pocket side against the tool, corners only", [&](double d) {
             auto r = Rectangle<CPocketParamManager>(ShapeType::Rectangle, x0, 0, x1, 10);
             r.m_bCornersOnly = true;
             return CheckTool(std::move(r), 1, 3.0 + d, 10); },
         MessageId::ToolCannotCutSize, false},
        {"pocket circle against the tool", [](double d) {
             auto r = Rectangle<CPocketParamManager>(ShapeType::Circle, 50, 50, 0, 0);
             // The size of a circle is its radius, so 1.5 allows a tool of 3.0 mm.
             r.m_vSize = CVector(0.15 * 10, 0.15 * 10);
             return CheckTool(std::move(r), 1, 3.0 + d, 10); },
         MessageId::ToolCannotCutSizeAlt, true},
        // 0.1181 inch is 2.99974 mm, as a length typed in inches is stored.
        {"depth typed in inches against the tool's length", [](double d) {
             // Here delta deepens the pocket while the tool stays the same. The sides of 20 and 10
             // leave ample room for its diameter, so only the depth can be refused.
             auto r = Rectangle<CPocketParamManager>(ShapeType::Rectangle, 0, 0, 20, 10);
             r.m_dDepth = 0.1181 * MM_PER_INCH + d;
             return CheckTool(std::move(r), 1, 2.99974, 10 * 0.299974); },
         MessageId::ToolCannotCutDepth, true},
        {"surface side against the tool", [&](double d) {
             return CheckTool(Rectangle<CSurfaceParamManager>(ShapeType::Rectangle, x0, 0, x1, 10), 1, 3.0 + d, 10); },
         MessageId::ToolCannotCutSize, true},
        {"cut-out corner rounding against half the side", [&](double d) {
             auto r = Rectangle<CCutOutParamManager>(ShapeType::RoundRectangle, x0, 0, x1, 10);
             // Delta is added to the doubled rounding, so the rounding itself grows by half of it:
             // 0.00003 gives 1.500015. That must already be refused, which means the tolerance
             // applies to the full side and not to its half.
             r.m_vSize = CVector((3.0 + d) / 2.0, 1);
             return Validate(std::move(r)); },
         MessageId::CornerRoundingTooLarge, true},
        {"slot width against the tool", [&](double d) { return CheckTool(slot(0.7 * 10), 1, 7.0 + d, 10); },
         MessageId::ToolCannotCutSize, true},
        {"slot angle against a full turn", [&](double d) { return Validate(hole(360.0 + d)); },
         MessageId::AngleOutOfRange, true},
        {"slot angle against zero", [&](double d) { return Validate(hole(0.0 - d)); }, MessageId::AngleOutOfRange, true},
        {"groove width against the largest tool", [&](double d) { return Validate(groove(0.3 * 10 + d)); },
         MessageId::GrooveWidthTooLarge, true},
        {"chamfer width against 5 mm", [&](double d) { return Validate(chamferWidth(5.0 + d)); },
         MessageId::ChamferWidthRangeMm, true},
        {"chamfer width against zero", [&](double d) { return Validate(chamferWidth(0.0 - d)); },
         MessageId::ChamferWidthRangeMm, false},
    };
    // Has to exist before the loop runs the checks, because the chamfer cases expect the
    // millimetre version of the range message.
    CUnitGuard unit(0);
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.check(-0.01), 0) << "inside";
        // Together with the two deltas beyond the limit, this places the tolerance between 0.00001
        // and 0.00003 on both sides. An excluded limit therefore refuses the limit itself but
        // accepts a value 0.00003 inside it.
        EXPECT_EQ(c.check(-0.00003), 0) << "inside by more than the tolerance";
        EXPECT_EQ(c.check(0.0), c.limitPasses ? 0 : c.id) << "at the limit";
        EXPECT_EQ(c.check(0.00001), c.limitPasses ? 0 : c.id) << "beyond within the tolerance";
        EXPECT_EQ(c.check(0.00003), c.id) << "beyond by more than the tolerance";
    }
}

// A pocket from (1.1, 0) to (4.1, 10), edge chamfered 1 wide with a corner R of 1.5.
TEST_F(ShapeLimits, ACornerRadiusOfHalfTheSideIsAccepted)
{
    CUnitGuard unit(0);
    auto r = Rectangle<CPocketParamManager>(ShapeType::Rectangle, 1.1, 0, 4.1, 10);
    r.m_bChamferEdge = true;
    r.m_dChamferWidth = 1;
    // Half of the computed side is 1.4999999999999998, so a plain comparison would refuse the 1.5
    // that a user types.
    r.m_dCornerR = 1.5;
    QString message;
    EXPECT_EQ(r.Validate(message), 0) << message.toStdString();
    r.m_dCornerR = 1.51;
    EXPECT_EQ(r.Validate(message), MessageId::CornerRadiusTooLarge);
    // The message shows the limit rounded to two decimals, so the user reads a number that the
    // check above accepts.
    EXPECT_TRUE(message.contains(QStringLiteral("1.50mm"))) << message.toStdString();
}

// Every typed coordinate and length of a job lies within what the command writer's numbers hold;
// the message gives that range as numbers the check accepts.
TEST_F(ShapeLimits, TheJobRangeIsWhatTheCommandWriterHolds)
{
    // The limit of 5000000 mm is 500000000 units at 100 units per mm. That fits in an int, and so
    // does the distance of 1000000000 between the two ends.
    const double limit = CAbstractParamManager::kJobLengthLimit;
    EXPECT_FALSE(CAbstractParamManager::IsBeyondJobRange(limit));
    EXPECT_FALSE(CAbstractParamManager::IsBeyondJobRange(-limit));
    EXPECT_FALSE(CAbstractParamManager::IsBeyondJobRange(9999.99));
    EXPECT_TRUE(CAbstractParamManager::IsBeyondJobRange(limit + 0.00003));
    EXPECT_TRUE(CAbstractParamManager::IsBeyondJobRange(-limit - 0.00003));
    EXPECT_TRUE(CAbstractParamManager::IsBeyondJobRange(1e9));
    EXPECT_TRUE(CAbstractParamManager::IsBeyondJobRange(-1e9));
    for (const int inch : {0, 1}) {
        CUnitGuard unit(inch);
        const QString message = CAbstractParamManager::FormatJobRangeMessage(QStringLiteral("Lower left Y"));
        EXPECT_TRUE(message.startsWith(QStringLiteral("Lower left Y"))) << message.toStdString();
        // 5000000 / 25.4 is 196850.3937 after rounding to four decimals. Converted back, it gives
        // about 4999999.99998 mm, so typing the printed bound is accepted.
        const QString expected = inch ? QStringLiteral("from -196850.3937 to 196850.3937inch")
                                      : QStringLiteral("from -5000000.00 to 5000000.00mm");
        EXPECT_TRUE(message.contains(expected)) << message.toStdString();
    }
}

} // namespace
