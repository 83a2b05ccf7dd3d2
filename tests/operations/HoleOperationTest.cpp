/*
 * Tests the hole operation from its parameter record up to a finished job file. Tables of records
 * go through Validate and CheckTool, where 0 means accepted and any other id names the check that
 * refused. The control switcher and the tool selector are tried alone by mode number, then through
 * the factory, which takes the mode from the page's options. The last test calls the factory in
 * working order: page, checks, conditions and tool, then output.
 */
#include "common/MessageIds.h"
#include "libraries/MillParam.h"
#include "operations/CalcuationMillParam.h"
#include "operations/ControlHost.h"
#include "operations/hole/HoleFactory.h"
#include "operations/hole/HoleParamManager.h"
#include "operations/hole/HoleSwitcher.h"
#include "operations/hole/HoleToolSelector.h"
#include "tests/support/FakeMillingPage.h"
#include "tests/support/JobChecker.h"
#include "tests/support/LanguageBundle.h"
#include "tests/support/UnitGuard.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace {

// A milled round hole of radius 4, 3 mm deep, 5 mm tool-up height.
CHoleParamManager Hole()
{
    CHoleParamManager r;
    r.m_nShapeType = ShapeType::Circle;
    r.m_vStart = CVector(10, 10);
    r.m_vSize = CVector(4, 4);
    r.m_dDepth = 3;
    r.m_dToolUpHeight = 5;
    return r;
}

// The length runs from tip to tip, and the end radius sits in the y of the size: Slot(3, 20) is 6
// wide with straight sides of 14.
CHoleParamManager Slot(double endRadius, double length)
{
    CHoleParamManager r = Hole();
    r.m_nShapeType = ShapeType::Slot;
    r.m_vSize = CVector(0, endRadius);
    r.m_dWidth = length;
    return r;
}

template <class F>
CHoleParamManager Changed(CHoleParamManager r, F change)
{
    // The record came in by value, so the change touches a copy and a table row can be written as
    // one expression.
    change(r);
    return r;
}

class HoleChecks : public testing::Test
{
protected:
    // A fatal failure in SetUp makes googletest skip the test body, so no test runs without its
    // message texts.
    void SetUp() override { ASSERT_TRUE(m_bundle.loaded); }
    CLanguageBundleGuard m_bundle{1033};
};

TEST_F(HoleChecks, ValidateRunsItsChecksInOrder)
{
    // The inner lambda takes the width by value, because it runs after the outer call has
    // returned.
    const auto chamfer = [](double width) {
        return [width](CHoleParamManager& r) {
            r.m_bChamferEdge = true;
            r.m_dChamferWidth = width;
            r.m_dDepth = 0; // the V tool decides the depth
        };
    };
    // Rows with two faults fix the order of the checks: radius zero with angle -1 reports the
    // radius, angle -1 with chamfer width 0 reports the angle, and depth zero with tool-up height
    // zero reports the depth. Rows at the limits show that the angles 0 and 360 and a chamfer
    // width of 5 are still accepted.
    const struct
    {
        const char* name;
        CHoleParamManager record;
        // Selects which text reports a bad chamfer width: 5.001 in unit 0 gives the millimetre
        // message, 0 in unit 1 the inch message.
        int unit;
        int id;
    } cases[] = {
        {"milled hole", Hole(), 0, 0},
        {"slot", Slot(3, 20), 0, 0},
        {"milled hole of radius zero", Changed(Hole(), [](auto& r) { r.m_vSize = CVector(); }), 0, MessageId::CircleDiameterZero},
        {"drilled hole of radius zero", Changed(Hole(), [](auto& r) { r.m_vSize = CVector(); r.m_bDrillMode = true; }), 0, 0},
        {"slot of size zero is left to the tool check", Slot(0, 0), 0, 0},
        {"radius zero before the angle", Changed(Hole(), [](auto& r) { r.m_vSize = CVector(); r.m_dAngle = -1; }), 0, MessageId::CircleDiameterZero},
        {"angle 360", Changed(Slot(3, 20), [](auto& r) { r.m_dAngle = 360; }), 0, 0},
        {"angle 0", Changed(Slot(3, 20), [](auto& r) { r.m_dAngle = 0; }), 0, 0},
        {"angle -0.5", Changed(Slot(3, 20), [](auto& r) { r.m_dAngle = -0.5; }), 0, MessageId::AngleOutOfRange},
        {"angle above 360", Changed(Slot(3, 20), [](auto& r) { r.m_dAngle = 360.01; }), 0, MessageId::AngleOutOfRange},
        {"angle checked on a hole too", Changed(Hole(), [](auto& r) { r.m_dAngle = 400; }), 0, MessageId::AngleOutOfRange},
        {"angle before the chamfer width", Changed(Hole(), [&](auto& r) { chamfer(0)(r); r.m_dAngle = -1; }), 0, MessageId::AngleOutOfRange},
        {"chamfer width 5 and depth 0", Changed(Hole(), chamfer(5)), 0, 0},
        {"chamfer width above 5", Changed(Hole(), chamfer(5.001)), 0, MessageId::ChamferWidthRangeMm},
        {"chamfer width zero, inch", Changed(Slot(3, 20), chamfer(0)), 1, MessageId::ChamferWidthRangeInch},
        {"depth zero", Changed(Hole(), [](auto& r) { r.m_dDepth = 0; r.m_dToolUpHeight = 0; }), 0, MessageId::DepthNotPositive},
        {"tool-up height zero", Changed(Hole(), [](auto& r) { r.m_dToolUpHeight = 0; }), 0, MessageId::UpHeightNotPositive},
    };
    // Takes a copy, since the table is const and each row needs a record of its own to work on.
    for (auto c : cases) {
        // Set before Validate, and in force for this row only.
        CUnitGuard unit(c.unit);
        QString message;
        EXPECT_EQ(c.record.Validate(message), c.id) << c.name;
        // The message must be filled exactly when an id is returned, so a refusal without a text
        // fails as well.
        EXPECT_EQ(message.isEmpty(), c.id == 0) << c.name;
    }
}

TEST_F(HoleChecks, CheckToolRefusesToolsThatCannotCutTheHole)
{
    // The depth of 30 is far beyond the 10 given to CheckTool below, so an accepted chamfer row
    // shows that the depth is not compared for the V tool.
    const auto chamfer = [](CHoleParamManager& r) {
        r.m_bChamferEdge = true;
        r.m_dDepth = 30;
    };
    const auto drill = [](CHoleParamManager& r) { r.m_bDrillMode = true; };
    const struct
    {
        const char* name;
        CHoleParamManager record;
        // 1 is a straight tool, 2 the V tool and 3 a drill, the same numbers as in the type lists
        // of the selector tests.
        int toolType;
        // Compared with the full width, twice the radius, and equal is enough: the slot of end
        // radius 3 takes a tool of 6 but not 6.1, the hole of radius 4 takes 8 but not 8.1. A
        // slot's length counts too, so Slot(3, 5) refuses a tool of 6.
        double diameter;
        int id;
    } cases[] = {
        {"straight tool for a chamfer", Changed(Hole(), chamfer), 1, 3, MessageId::SelectChamferTool},
        {"chamfer tool never compared with depth or size", Changed(Slot(1, 1), chamfer), 2, 30, 0},
        // Without a width or a length there is no edge: the V tool would cut into solid stock.
        {"chamfer on a slot of no width", Changed(Slot(0, 10), chamfer), 2, 3, MessageId::ToolCannotCutSize},
        {"chamfer on a slot of no length", Changed(Slot(2, 0), chamfer), 2, 3, MessageId::ToolCannotCutSize},
        {"straight tool before the slot's size", Changed(Slot(0, 0), chamfer), 1, 3, MessageId::SelectChamferTool},
        {"too deep", Changed(Hole(), [](auto& r) { r.m_dDepth = 10.5; }), 1, 3, MessageId::ToolCannotCutDepth},
        {"too deep for a drill", Changed(Hole(), [&](auto& r) { drill(r); r.m_dDepth = 10.5; }), 3, 3, MessageId::ToolCannotCutDepth},
        {"slot as wide as the tool", Slot(3, 20), 1, 6, 0},
        {"slot narrower than the tool", Slot(3, 20), 1, 6.1, MessageId::ToolCannotCutSize},
        {"slot shorter than the tool", Slot(3, 5), 1, 6, MessageId::ToolCannotCutSize},
        {"hole as wide as the tool", Hole(), 1, 8, 0},
        {"hole narrower than the tool", Hole(), 1, 8.1, MessageId::ToolCannotCutSizeAlt},
        {"any drill fits a drilled hole", Changed(Hole(), drill), 3, 50, 0},
    };
    for (auto c : cases) {
        QString message;
        // The 10 is the depth the tool can reach, which is why the rows with depth 10.5 are
        // refused.
        EXPECT_EQ(c.record.CheckTool(c.toolType, c.diameter, 10, message), c.id) << c.name;
        EXPECT_EQ(message.isEmpty(), c.id == 0) << c.name;
    }
}

// Keeps every switch in order, with the state it set.
class CRecordingHost : public IControlHost
{
public:
    void EnableControl(int nID, bool bEnable) override { calls.emplace_back(nID, bEnable); }
    // Lists the ids of the disabling calls in call order. An id enabled again later would still be
    // listed, so this gives the final state only because the switcher enables the shared fields
    // before it disables some of them.
    std::vector<int> Disabled() const
    {
        std::vector<int> ids;
        for (const auto& [id, enable] : calls)
            if (!enable)
                ids.push_back(id);
        return ids;
    }
    // The state each control was left in, in the order first switched.
    std::vector<std::pair<int, bool>> calls;
};

TEST(HoleSwitcher, ReleasesTheSharedFieldsThenDisablesWhatEachModeDoesNotUse)
{
    // These calls come first in every mode, so a field that another mode turned off comes back.
    // Mode 0 turns 3206 off, for example, and a later switch to mode 1 turns it on again through
    // this list alone.
    const std::vector<std::pair<int, bool>> release = {{3206, true}, {3208, true}, {3201, true},
                                                       {3203, true}, {3205, true}, {3207, true}};
    const struct
    {
        int mode;
        std::vector<std::pair<int, bool>> after;
    } cases[] = {
        {0, {{3206, false}, {3208, false}, {3201, false}, {3203, false}, {3205, false}, {3207, false}, {3210, true}}},
        {1, {{3210, false}, {3207, false}}},
        {2, {{3210, false}, {3207, false}}},
        {3, {{3204, false}, {3210, false}, {3205, false}, {3207, false}}},
        {4, {}},
    };
    for (const auto& c : cases) {
        CRecordingHost host;
        CHoleSwitcher().Switch(&host, c.mode, false);
        // The whole sequence is compared, so order and repeats count: in mode 1, 3207 is expected
        // first as true and later as false.
        std::vector<std::pair<int, bool>> expected = release;
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(host.calls, expected) << "mode " << c.mode;
    }
    // Nothing to switch without a dialog.
    CHoleSwitcher().Switch(nullptr, 0, false);
}

TEST(HoleToolSelector, KeepsTheToolsOfEachMode)
{
    // The three lists run in parallel, one tool per index, and the type decides what is kept: 3 in
    // mode 0, 1 in modes 1 and 2, 2 in mode 3, and none in mode 4.
    const QStringList names{"Flat 4", "V 90", "Drill 2", "Flat 6", "Drill 3"};
    const QStringList types{"1", "2", "3", "1", "3"};
    const QStringList values{"4.00", "3.00", "2.00", "6.00", "3.00"};
    const struct
    {
        int mode;
        QStringList kept;
    } cases[] = {
        {0, {"Drill 2", "Drill 3"}}, {1, {"Flat 4", "Flat 6"}}, {2, {"Flat 4", "Flat 6"}}, {3, {"V 90"}}, {4, {}},
    };
    for (const auto& c : cases) {
        // Select removes names from the list it is given, so each mode starts from a fresh copy.
        QStringList kept = names;
        CHoleToolSelector().Select(c.mode, &kept, &types, &values, 1.0);
        EXPECT_EQ(kept, c.kept) << "mode " << c.mode;
    }
}

TEST(HoleFactory, OneFactoryForTheRun)
{
    EXPECT_EQ(CHoleFactory::GetInstance(), CHoleFactory::GetInstance());
}

CFakeMillingPage::Values HolePage(int shapeType, bool drill, bool chamferEdge)
{
    CFakeMillingPage::Values v;
    v.shapeType = shapeType;
    v.start = CVector(10, 10);
    // A slot passes its end radius 3 in y and its length 20 in the width, as the Slot record above
    // does. A hole passes its radius 4 in both and no width.
    v.size = shapeType == ShapeType::Slot ? CVector(0, 3) : CVector(4, 4);
    v.width = shapeType == ShapeType::Slot ? 20 : 0;
    v.depth = 2;
    v.toolUpHeight = 5;
    v.drillMode = drill;
    v.chamferEdge = chamferEdge;
    v.chamferWidth = 1;
    return v;
}

TEST(HoleFactory, TheModeFollowsTheOptionsForBothSwitcherAndSelector)
{
    const QStringList names{"Flat", "V", "Drill"};
    const QStringList types{"1", "2", "3"};
    const QStringList values{"3.00", "3.00", "3.00"};
    const struct
    {
        const char* name;
        CFakeMillingPage::Values page;
        // These match the switcher's lists above: the drilled hole has those of mode 0, the
        // chamfered ones those of mode 3. Modes 1 and 2 disable the same controls, so the rows for
        // the milled hole and the slot look alike.
        std::vector<int> disabled;
        QStringList tools;
    } cases[] = {
        {"drilled hole", HolePage(ShapeType::Circle, true, false), {3206, 3208, 3201, 3203, 3205, 3207}, {"Drill"}},
        {"milled hole", HolePage(ShapeType::Circle, false, false), {3210, 3207}, {"Flat"}},
        {"slot", HolePage(ShapeType::Slot, false, false), {3210, 3207}, {"Flat"}},
        {"chamfer wins over drilling", HolePage(ShapeType::Circle, true, true), {3204, 3210, 3205, 3207}, {"V"}},
        {"chamfered slot", HolePage(ShapeType::Slot, false, true), {3204, 3210, 3205, 3207}, {"V"}},
    };
    for (const auto& c : cases) {
        CHoleFactory factory;
        factory.Initialize();
        CFakeMillingPage page(c.page);
        // Must come before the controls are switched and the tools selected, since both follow the
        // options read here.
        factory.GetParamFromPage(&page);
        CRecordingHost host;
        factory.SwitchControls(&host, false, 1.5);
        EXPECT_EQ(host.Disabled(), c.disabled) << c.name;
        QStringList kept = names;
        factory.SelectTools(&kept, &types, &values, 6);
        EXPECT_EQ(kept, c.tools) << c.name;
        const auto calculator = factory.CreateCalcMillParam();
        // The cast gives null for any other calculator class, so this checks the concrete type and
        // also that one was made.
        EXPECT_NE(dynamic_cast<const CCalcuationMillParam*>(calculator.get()), nullptr) << c.name;
    }
}

// The road of one cut through the factory: page, checks, conditions, tool, and the job to a file.
TEST(HoleFactory, WritesAWholeSlotJobToAFile)
{
    CLanguageBundleGuard bundle(1033);
    // Deletes the folder and the job file when the test ends, on failure too, so the file has to
    // be read before then.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Output.prn"));

    CHoleFactory factory;
    factory.Initialize();
    CFakeMillingPage::Values values = HolePage(ShapeType::Slot, false, false);
    values.angle = 30;
    CFakeMillingPage page(values);
    factory.GetParamFromPage(&page);
    // Feeds per second times 60: 60 mm/s is 3600 mm/min and 30 mm/s is 1800.
    factory.SetMachineInfo(60 * 60, 30 * 60, 6);
    QString message;
    ASSERT_EQ(factory.Validate(message), 0) << message.toStdString();
    // The diameter of 3 matches the radius of 1.5 used in the conditions and tool info below. It
    // fits the slot, which is 6 wide and 20 long, and the depth of 2 is within the reach of 10.
    ASSERT_EQ(factory.CheckTool(1, 3, 10, message), 0) << message.toStdString();

    tagMILLPARAM conditions;
    conditions.Rough = {8000, 600, 300, 1.5, 1.0, 0.2, 0};
    conditions.Finish = {9000, 400, 200, 1.5, 0.5, 0, 0};
    factory.SetMillParam(conditions);
    factory.SetToolInfo(1.5, 10, 0);
    factory.SetStockerNo(2);
    factory.SetOrigin(CVector());
    ASSERT_TRUE(factory.Output(true, QString(), path));

    QByteArray bytes;
    ASSERT_TRUE(ReadJobFile(path, bytes));
    const CJobTrace job(bytes);
    ASSERT_TRUE(job.Valid());
    EXPECT_TRUE(CheckFrame(job));
    EXPECT_TRUE(CheckFloor(job, -2.0));
    // Roughing comes first at 8000, then finishing at 9000.
    EXPECT_EQ(job.SpindleSpeeds(), std::vector<int>({8000, 9000}));
    // The tool is taken from stocker 2, and the closing 0 stands for the tool being put back.
    EXPECT_EQ(job.Stockers(), std::vector<int>({2, 0}));
    // The tool centre keeps 1.5 mm inside the slot, turned 30 degrees about its centre.
    const double c = std::cos(30 * 3.14159265358979 / 180), s = std::sin(30 * 3.14159265358979 / 180);
    EXPECT_TRUE(CheckInside(job, [c, s](double x, double y) {
        // Turns the point back by 30 degrees into the slot's own axes, u along it and v across.
        // The centre line runs from -7 to 7, half the length of 20 less the end radius 3, and the
        // tool centre may stray 3 - 1.5 from it, plus 0.01 of tolerance. A point at u 8, v 0 is 1
        // away and passes; u 8.6 is 1.6 away and fails.
        const double u = (x - 10) * c + (y - 10) * s, v = -(x - 10) * s + (y - 10) * c;
        return std::hypot(std::max(std::fabs(u) - 7, 0.0), v) <= 1.5 + 0.01;
    }, 0.0));
}

} // namespace
