/*
 * Checks the parameter records that carry a machining job's settings: how they are filled, copied
 * and reset, the yes/no checks made on their geometry, and the chamfer depth they derive and ask
 * the user to confirm. GetChamferOvershoot feeds GetChamferMinDepth, and ConfirmDepth puts that
 * depth to a confirmation service, which the tests replace with one that gives a fixed answer.
 * Shared behaviour is tested on the base record; the derived records appear where they differ, in
 * the confirmation, the overshoot and Prepare.
 */
#include "common/MessageIds.h"
#include "libraries/MillParam.h"
#include "operations/ConfirmationService.h"
#include "operations/chamfer/ChamferParamManager.h"
#include "operations/cutout/CutOutParamManager.h"
#include "operations/hole/HoleParamManager.h"
#include "operations/line/LineParamManager.h"
#include "operations/pocket/PocketParamManager.h"
#include "operations/surface/SurfaceParamManager.h"
#include "tests/support/AnsweringConfirmation.h"
#include "tests/support/LanguageBundle.h"
#include "tests/support/UnitGuard.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// No two of these values are equal, so a field filled from the wrong source shows up as a
// mismatch. The order in each group is spindle, XY feed, Z feed, XY pitch, Z pitch, allowance,
// dwell.
tagMILLPARAM SampleMillParam()
{
    tagMILLPARAM mp;
    mp.Rough = {8000, 600, 300, 1.5, 0.8, 0.2, 0.25};
    mp.Finish = {9000, 400, 200, 0.7, 0.4, 0.05, 0.75};
    return mp;
}

TEST(ParamManager, SetMillParamFillsTheConditionsAndTheFixedValues)
{
    CAbstractParamManager p;
    p.SetMillParam(SampleMillParam());
    EXPECT_EQ(p.m_nRoughSpindle, 8000);
    EXPECT_EQ(p.m_dRoughXYSpeed, 600);
    EXPECT_EQ(p.m_dRoughZSpeed, 300);
    EXPECT_EQ(p.m_dRoughXYPitch, 1.5);
    EXPECT_EQ(p.m_dRoughZPitch, 0.8);
    EXPECT_EQ(p.m_dRoughAllowance, 0.2);
    EXPECT_EQ(p.m_nFinishSpindle, 9000);
    EXPECT_EQ(p.m_dFinishXYSpeed, 400);
    EXPECT_EQ(p.m_dFinishZSpeed, 200);
    EXPECT_EQ(p.m_dFinishXYPitch, 0.7);
    EXPECT_EQ(p.m_dFinishZPitch, 0.4);
    EXPECT_EQ(p.m_dFinishAllowance, 0.05);
    // Only the roughing dwell is kept; plunges always run at the roughing feeds.
    EXPECT_EQ(p.m_dDwellTime, 0.25);
    EXPECT_EQ(p.m_dPlungeXYSpeed, 600);
    EXPECT_EQ(p.m_dPlungeZSpeed, 300);
    // The ramp angle and the arc tolerances have no counterpart in the sample; SetMillParam sets
    // them to fixed values, with finishing held to 0.3 against 0.5 for roughing. Path generation
    // relies on them, as an arc tolerance of zero gives no arc step.
    EXPECT_EQ(p.m_dRampAngle, 5.0);
    EXPECT_EQ(p.m_dArcTolerance, 0.5);
    EXPECT_EQ(p.m_dAltArcTolerance, 0.5);
    EXPECT_EQ(p.m_dRoughArcTolerance, 0.5);
    EXPECT_EQ(p.m_dFinishArcTolerance, 0.3);

    // The arguments are the highest XY feed, the highest Z feed and the shank diameter, in that
    // order.
    p.SetMachineInfo(3600, 1800, 6);
    EXPECT_EQ(p.m_dMaxXYSpeed, 3600);
    EXPECT_EQ(p.m_dMaxZSpeed, 1800);
    EXPECT_EQ(p.m_dShankDiameter, 6);
}

TEST(ParamManager, ResetAndCopyLeaveTheStockerAlone)
{
    CPocketParamManager p;
    p.m_nStockerNo = 3;
    p.SetMillParam(SampleMillParam());
    p.m_vStart = CVector(1, 2, 3);
    p.m_bChamferEdge = true;
    p.m_dCornerR = 0.5;

    CAbstractParamManager copy;
    // The target gets a number of its own, different from the source's 3, so that an accidental
    // copy of the field would be seen.
    copy.m_nStockerNo = 7;
    copy.Copy(p);
    EXPECT_EQ(copy.m_nStockerNo, 7);
    EXPECT_EQ(copy.m_vStart, CVector(1, 2, 3));
    EXPECT_TRUE(copy.m_bChamferEdge);
    EXPECT_EQ(copy.m_dCornerR, 0.5);
    EXPECT_EQ(copy.m_dFinishArcTolerance, 0.3);

    p.Reset();
    EXPECT_EQ(p.m_nStockerNo, 3);
    EXPECT_EQ(p.m_vStart, CVector());
    EXPECT_FALSE(p.m_bChamferEdge);
    EXPECT_EQ(p.m_dCornerR, 0.0);
    EXPECT_EQ(p.m_nRoughSpindle, 0);
    // Reset clears the fixed tolerances too, so a record needs SetMillParam again before arcs can
    // be built from it.
    EXPECT_EQ(p.m_dFinishArcTolerance, 0.0);
}

// One row of the table: setUp changes a fresh record, then predicate is asked about it and its
// answer compared with expected.
struct PredicateCase
{
    const char* name;
    std::function<void(CAbstractParamManager&)> setUp;
    // std::function accepts a pointer to a const member function as well as a lambda. Checks
    // without an argument are listed directly, and those that need one are wrapped.
    std::function<bool(const CAbstractParamManager&)> predicate;
    bool expected;
};

// Stores the corners exactly as given, without sorting them, so that rows can describe a reversed
// rectangle.
void Rect(CAbstractParamManager& p, double x0, double y0, double x1, double y1)
{
    p.m_vStart = CVector(x0, y0);
    p.m_vEnd = CVector(x1, y1);
}

TEST(ParamManager, CheckPredicates)
{
    using P = CAbstractParamManager;
    // Binds the tool diameter, because a predicate in the table receives nothing but the record.
    const auto tooLarge = [](double d) { return [d](const P& p) { return p.IsToolTooLarge(d); }; };
    // The values are captured by copy: the returned lambda runs after this call has ended, when
    // references to its parameters would be dangling.
    const auto cornersOnly = [](double x1, double y1, bool only) {
        return [=](P& p) {
            Rect(p, 0, 0, x1, y1);
            p.m_bCornersOnly = only;
        };
    };
    // Many rows sit on either side of a limit. A 10 mm tool fits a shorter side of 10 when the
    // whole pocket is cut, but not when only the corners are; 10.5 fits neither way. m_vSize holds
    // radii, so 2.9 gives a width of 5.8, too small for a 6 mm tool, while 3 gives exactly 6 and
    // passes. A depth equal to the tool's reach of 10 is accepted and 10.01 is not.
    const PredicateCase cases[] = {
        {"side of length zero", [](P& p) { Rect(p, 10, 10, 10, 30); }, &P::IsZeroSizeRect, true},
        {"reordered corners have no zero side", [](P& p) { Rect(p, 20, 10, 10, 30); }, &P::IsZeroSizeRect, false},
        {"x reversed", [](P& p) { Rect(p, 20, 10, 10, 30); }, &P::IsCornerOrderReversed, true},
        {"y reversed", [](P& p) { Rect(p, 0, 30, 10, 10); }, &P::IsCornerOrderReversed, true},
        {"in order", [](P& p) { Rect(p, 0, 0, 10, 30); }, &P::IsCornerOrderReversed, false},
        {"10 mm tool in 10x20", cornersOnly(10, 20, false), tooLarge(10), false},
        {"10 mm tool in 10x20, corners only", cornersOnly(10, 20, true), tooLarge(10), true},
        {"10.5 mm tool in 10x20", cornersOnly(20, 10, false), tooLarge(10.5), true},
        {"10.5 mm tool in 10x20, corners only", cornersOnly(20, 10, true), tooLarge(10.5), true},
        {"shank wider than the side, corners only",
         [](P& p) {
             // The 6 mm shank exceeds the shorter side of 5. That counts only when just the
             // corners are cut; the next row has the same sizes without the flag and passes.
             Rect(p, 0, 0, 20, 5);
             p.m_bCornersOnly = true;
             p.m_dShankDiameter = 6;
         },
         &P::IsSmallerThanShank, true},
        {"shank wider than the side, whole pocket",
         [](P& p) {
             Rect(p, 0, 0, 20, 5);
             p.m_dShankDiameter = 6;
         },
         &P::IsSmallerThanShank, false},
        {"ellipse narrower than the tool", [](P& p) { p.m_vSize = CVector(5, 2.9); },
         [](const P& p) { return p.IsCircleTooSmall(6); }, true},
        {"circle as wide as the tool", [](P& p) { p.m_vSize = CVector(3, 3); },
         [](const P& p) { return p.IsCircleTooSmall(6); }, false},
        {"deeper than the tool reaches", [](P& p) { p.m_dDepth = 10.01; },
         [](const P& p) { return p.IsTooDeep(10); }, true},
        {"as deep as the tool reaches", [](P& p) { p.m_dDepth = 10; },
         [](const P& p) { return p.IsTooDeep(10); }, false},
        {"circle radius zero", [](P& p) { p.m_vSize = CVector(0, 5); }, &P::IsZeroRadius, true},
        {"ellipse y zero", [](P& p) { p.m_vSize = CVector(5, 0); }, &P::IsZeroRadius, true},
        {"slot reads its width, not x",
         [](P& p) {
             // An x of zero would be a zero radius for a circle or an ellipse; for a slot the
             // width stands in its place.
             p.m_nShapeType = ShapeType::Slot;
             p.m_vSize = CVector(0, 2);
             p.m_dWidth = 8;
         },
         &P::IsZeroRadius, false},
        {"slot of width zero",
         [](P& p) {
             // The width is left at its initial zero, which is what makes this slot invalid
             // although both parts of m_vSize are positive.
             p.m_nShapeType = ShapeType::Slot;
             p.m_vSize = CVector(4, 2);
         },
         &P::IsZeroRadius, true},
        {"up height zero", [](P& p) { p.m_dToolUpHeight = 0; }, &P::IsToolUpHeightInvalid, true},
        {"up height positive", [](P& p) { p.m_dToolUpHeight = 0.01; }, &P::IsToolUpHeightInvalid, false},
        {"depth zero", [](P& p) { p.m_dDepth = 0; }, &P::IsDepthInvalid, true},
        {"depth zero when chamfering the edge",
         [](P& p) {
             // Chamfering the edge permits a depth of zero, which is refused otherwise.
             p.m_dDepth = 0;
             p.m_bChamferEdge = true;
         },
         &P::IsDepthInvalid, false},
        {"depth negative", [](P& p) { p.m_dDepth = -1; }, &P::IsDepthInvalid, true},
        {"same point", [](P& p) { Rect(p, 3, 4, 3, 4); }, &P::IsSamePoint, true},
        {"points apart", [](P& p) { Rect(p, 3, 4, 3, 4.001); }, &P::IsSamePoint, false},
    };
    for (const PredicateCase& c : cases) {
        // A new record for each row keeps fields set by one row from deciding the next.
        CAbstractParamManager p;
        c.setUp(p);
        EXPECT_EQ(c.predicate(p), c.expected) << c.name;
    }
}

TEST(ParamManager, ChamferMinDepth)
{
    // The depth is the chamfer width plus the overshoot, divided by the tangent of the angle. With
    // width 1, radius 0.5 and 45 degrees that is 1.5 / 1 = 1.5; with 2, 1 and 30 degrees it is 3 /
    // 0.577 = 5.196. A radius that is negative or nearly zero counts as none and gives the 1 mm
    // overshoot. The base record does not limit the overshoot by its size, which is left unset
    // here.
    const struct
    {
        double width, cornerR, angle, depth;
    } cases[] = {
        {1, 0, 45, 2.0},        // no corner radius: the tip travels 1 mm beyond the edge
        {1, 0.5, 45, 1.5},
        {1, 0.00002, 45, 2.0},  // zero within tolerance
        {1, -0.5, 45, 2.0},
        {2, 1, 30, 3.0 / 0.57735026918962573},
    };
    for (const auto& c : cases) {
        CAbstractParamManager p;
        p.m_dChamferWidth = c.width;
        p.m_dCornerR = c.cornerR;
        EXPECT_NEAR(p.GetChamferMinDepth(c.angle), c.depth, 1e-9) << c.width << " " << c.cornerR;
    }
}

TEST(ParamManager, FormatMessageShowsTheLengthInTheCurrentUnit)
{
    CLanguageBundleGuard bundle;
    ASSERT_TRUE(bundle.loaded);
    CAbstractParamManager p;
    {
        // Each guard lives in its own block, so the inch guard is gone before the millimetre one
        // is created. Inches get four decimals and millimetres two: 6 / 25.4 = 0.2362.
        CUnitGuard inch(1);
        EXPECT_EQ(p.FormatMessage(MessageId::SideTooShort, 6), "Make both the width and the length at least 0.2362inch.");
    }
    {
        CUnitGuard mm(0);
        EXPECT_EQ(p.FormatMessage(MessageId::CornerRadiusTooLarge, 2.5), "Make the corner radius 2.50mm or less.");
    }
    // An id without a text gives an empty string instead of a message with nothing but the number.
    EXPECT_EQ(p.FormatMessage(99999, 1.0), QString());
}

TEST(ParamManager, DepthConfirmationTextKeepsTheUnitsDecimals)
{
    CLanguageBundleGuard bundle;
    ASSERT_TRUE(bundle.loaded);
    // The unit is passed as an argument here, so no unit guard is needed.
    const QString mm = FormatChamferDepthMessage(1.2, CLengthUnit(false));
    EXPECT_TRUE(mm.startsWith("If the depth is shallower than 1.20 mm, the tip")) << mm.toStdString();
    // One decimal of inches would show 1.2 mm as 0.0.
    const QString inch = FormatChamferDepthMessage(1.2, CLengthUnit(true));
    EXPECT_TRUE(inch.startsWith("If the depth is shallower than 0.0472 inch, the tip")) << inch.toStdString();
    // The placeholder for the length must have been filled in, not carried into the text shown.
    EXPECT_FALSE(inch.contains("%s"));
}

TEST(ParamManager, OnlyPocketHoleAndLineAskForTheDepth)
{
    // The records are held through base pointers, so the calls below go through virtual dispatch
    // to each type's own behaviour.
    std::vector<std::pair<const char*, std::unique_ptr<CAbstractParamManager>>> asking, silent;
    asking.emplace_back("pocket", std::make_unique<CPocketParamManager>());
    asking.emplace_back("hole", std::make_unique<CHoleParamManager>());
    asking.emplace_back("line", std::make_unique<CLineParamManager>());
    silent.emplace_back("chamfer", std::make_unique<CChamferParamManager>());
    silent.emplace_back("cutout", std::make_unique<CCutOutParamManager>());
    silent.emplace_back("surface", std::make_unique<CSurfaceParamManager>());
    silent.emplace_back("base", std::make_unique<CAbstractParamManager>());

    for (const bool answer : {true, false}) {
        for (auto& [name, record] : asking) {
            // The record is never handed this object; constructing it is enough for ConfirmDepth
            // to find it. A new one for each record starts with an empty list of questions.
            CAnsweringConfirmation confirmation(answer);
            record->m_dChamferWidth = 1;
            record->m_dCornerR = 0.5;
            // Room enough beside the edge for the tip's whole overshoot.
            record->m_vSize = CVector(5, 5);
            record->m_dWidth = 4;
            EXPECT_EQ(record->ConfirmDepth(45), answer) << name;
            // Fatal, because the next check reads the first entry. The depth expected there is (1
            // + 0.5) / tan 45 = 1.5.
            ASSERT_EQ(confirmation.asked.size(), 1u) << name;
            EXPECT_NEAR(confirmation.asked[0], 1.5, 1e-9) << name;
        }
        for (auto& [name, record] : silent) {
            CAnsweringConfirmation confirmation(answer);
            // The result is true even in the round where the service would answer no, so it cannot
            // have come from the service.
            EXPECT_TRUE(record->ConfirmDepth(45)) << name;
            EXPECT_TRUE(confirmation.asked.empty()) << name;
        }
    }
}

// The tip travels beyond the edge by the corner radius, or 1 mm, but never past the middle of the open
// side it travels over: the centre of a small hole, the middle of a narrow groove or pocket. The depth
// asked for follows.
TEST(ParamManager, TheTipStaysOverTheOpenSide)
{
    // With no corner radius the tip would travel 1 mm, but the radius of 0.4 puts the centre
    // nearer, so the overshoot is 0.4.
    CHoleParamManager hole;
    hole.m_nShapeType = ShapeType::Circle;
    hole.m_vSize = CVector(0.4, 0.4);
    CHoleParamManager slot;
    slot.m_nShapeType = ShapeType::Slot;
    // A slot keeps its end radius in y. That 0.3 is the limit here, as half the width of 5 lies
    // much farther away.
    slot.m_vSize = CVector(0, 0.3);
    slot.m_dWidth = 5;
    CLineParamManager groove;
    // A groove is limited by half its width, so 1 gives 0.5.
    groove.m_dWidth = 1;
    CPocketParamManager rectangle;
    rectangle.m_nShapeType = ShapeType::Rectangle;
    // The start corner stays at the origin, making the sides 10 and 1.2. Half the shorter side,
    // 0.6, is the limit.
    rectangle.m_vEnd = CVector(10, 1.2);
    CPocketParamManager ellipse;
    ellipse.m_nShapeType = ShapeType::Ellipse;
    ellipse.m_vSize = CVector(6, 0.7);
    // Copies the shape and start corner from the narrow pocket. Half of the 10 mm side is 5, so
    // the corner radius of 2 applies in full.
    CPocketParamManager wide = rectangle;
    wide.m_vEnd = CVector(10, 10);
    wide.m_dCornerR = 2;
    const struct
    {
        const char* name;
        // A reference, not a copy: storing the base type by value would slice off the derived
        // record and with it the override being tested.
        const CAbstractParamManager& record;
        double overshoot;
    } cases[] = {
        {"small hole", hole, 0.4}, {"narrow slot", slot, 0.3},     {"narrow groove", groove, 0.5},
        {"narrow pocket", rectangle, 0.6}, {"narrow ellipse", ellipse, 0.7}, {"corner radius", wide, 2},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(c.record.GetChamferOvershoot(), c.overshoot, 1e-12) << c.name;
        // No chamfer width: the depth at 45 degrees is the overshoot itself.
        EXPECT_NEAR(c.record.GetChamferMinDepth(45), c.overshoot, 1e-9) << c.name;
    }
}

TEST(ParamManager, WithoutAConfirmationServiceNoDepthIsConfirmed)
{
    // The confirmation objects of the other tests are locals and gone by now. A chamfer width is
    // set, so there is a depth to ask for, and with nobody to ask the answer is no.
    CPocketParamManager p;
    p.m_dChamferWidth = 1;
    EXPECT_FALSE(p.ConfirmDepth(45));
}

TEST(ParamManager, LinePrepareTurnsTheSideFactorIntoAnOffset)
{
    CLineParamManager line;
    // The field goes in as a side, -1 or 1, and comes out as a distance: -1 with a radius of 1.5
    // becomes -1.5. Its meaning therefore depends on whether Prepare has run.
    line.m_dOffset = -1;
    line.m_dToolRadius = 1.5;
    line.Prepare();
    EXPECT_EQ(line.m_dOffset, -1.5);

    // The side has to be set again, since the first Prepare overwrote it. When the edge is
    // chamfered the value stays a plain factor.
    line.m_dOffset = 1;
    line.m_bChamferEdge = true;
    line.Prepare();
    EXPECT_EQ(line.m_dOffset, 1);

    // The same input on a pocket record passes through unchanged; the conversion belongs to the
    // line record.
    CPocketParamManager pocket;
    pocket.m_dOffset = 1;
    pocket.m_dToolRadius = 1.5;
    pocket.Prepare();
    EXPECT_EQ(pocket.m_dOffset, 1);
}

} // namespace
