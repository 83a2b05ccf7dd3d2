/*
 * Exercises the pocket operation around its cutting paths: which records and tools are accepted,
 * which fields and tools each mode leaves available, and how a factory carries a page's values
 * through to a written job. The table-driven tests name the failing case in their output. Tests on
 * PocketChecks share the library singleton, which is refilled before each of them and reset
 * afterwards, because the limit on a chamfered corner depends on the tools in it. The last test
 * shows a working order of calls: page values, machine data, Validate, CheckTool, conditions,
 * tool, origin and finally Output.
 */
#include "common/MessageIds.h"
#include "libraries/LibraryManager.h"
#include "libraries/MillParam.h"
#include "operations/ControlHost.h"
#include "operations/pocket/PocketBuiltinCalcurationMillParam.h"
#include "operations/pocket/PocketFactory.h"
#include "operations/pocket/PocketParamManager.h"
#include "operations/pocket/PocketSwitcher.h"
#include "operations/pocket/PocketToolSelector.h"
#include "tests/support/FakeMillingPage.h"
#include "tests/support/JobChecker.h"
#include "tests/support/LanguageBundle.h"
#include "tests/support/RecordingControlHost.h"
#include "tests/support/UnitGuard.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <vector>

namespace {

// A rectangle pocket from (x0, y0) to (x1, y1), 3 mm deep, 5 mm tool-up height.
CPocketParamManager Rectangle(double x0, double y0, double x1, double y1)
{
    CPocketParamManager r;
    r.m_nShapeType = ShapeType::Rectangle;
    r.m_vStart = CVector(x0, y0);
    r.m_vEnd = CVector(x1, y1);
    r.m_dDepth = 3;
    r.m_dToolUpHeight = 5;
    return r;
}

// The shape is centred on (50, 50) and its radii travel in m_vSize; m_vEnd is left as constructed,
// since only a rectangle has a second corner.
CPocketParamManager Round(int shape, double rx, double ry)
{
    CPocketParamManager r;
    r.m_nShapeType = shape;
    r.m_vStart = CVector(50, 50);
    r.m_vSize = CVector(rx, ry);
    r.m_dDepth = 3;
    r.m_dToolUpHeight = 5;
    return r;
}

// Gives each test loaded message texts and a tool library holding exactly three known tools.
class PocketChecks : public testing::Test
{
protected:
    void SetUp() override
    {
        // The tests look for text inside the messages, so nothing after this is meaningful if the
        // bundle did not load.
        ASSERT_TRUE(m_bundle.loaded);
        // The largest tool decides how round a chamfered corner may be.
        CLibraryManager::ResetInstance();
        // The largest diameter stands in the middle, so a limit taken from the first or the last
        // tool would give a wrong result. Half of 3 mm is the 1.50mm bound expected by the corner
        // radius cases.
        for (double diameter : {1.0, 3.0, 2.0}) {
            auto* tool = new CToolLib;
            tool->m_Spec.Diameter = diameter;
            CLibraryManager::GetInstance()->ToolLibs().Add(tool);
        }
    }
    // The library is a process-wide singleton; without the reset these tools would still be there
    // for whichever test runs next.
    void TearDown() override { CLibraryManager::ResetInstance(); }

    // As a member, the guard is constructed before SetUp and destroyed after TearDown, so the
    // texts are there for the whole test.
    CLanguageBundleGuard m_bundle{1033};
};

// One record and the result Validate must give for it. The record is a function rather than a
// value, so that it is built inside the loop, once the unit of the case is in force.
struct ValidateCase
{
    const char* name;
    std::function<CPocketParamManager()> record;
    int unit;
    // Expected return value; 0 means the record is accepted and the message must stay empty.
    int id;
    const char* textPart; // the formatted value, where the message has one
};

// Some records break two rules at once, and the expected id then shows which check comes first.
// The rectangle (10, 30)-(10, 10) has no width and also has its corners in the wrong order, yet
// must report the zero side; a record with neither depth nor tool-up height must report the depth.
TEST_F(PocketChecks, ValidateRunsItsChecksInOrder)
{
    const auto cornersOnly = [](double x0, double y0, double x1, double y1) {
        CPocketParamManager r = Rectangle(x0, y0, x1, y1);
        r.m_bCornersOnly = true;
        r.m_dShankDiameter = 6;
        return r;
    };
    // The depth of 0 would be refused for a plain pocket, so the accepted chamfer cases also prove
    // that the depth check does not apply to them.
    const auto chamfer = [](CPocketParamManager r, double width, double cornerR) {
        r.m_bChamferEdge = true;
        r.m_dChamferWidth = width;
        r.m_dCornerR = cornerR;
        r.m_dDepth = 0; // the V tool decides the depth
        return r;
    };
    // Two bounds hold for a corner radius, and the smaller one is reported. With a shorter side of
    // 10 the half side is 5, so the largest tool's 1.5 decides and 1.6 fails; with a side of 2 the
    // half side is 1, so 1.2 fails although the tool would allow it.
    const ValidateCase cases[] = {
        {"valid rectangle", [] { return Rectangle(0, 0, 20, 10); }, 0, 0, nullptr},
        {"zero side before corner order", [] { return Rectangle(10, 30, 10, 10); }, 0, MessageId::RectangleSideZero, nullptr},
        {"upper-right corner first", [] { return Rectangle(20, 10, 10, 30); }, 0, MessageId::ReorderRectangleCorners, nullptr},
        {"narrower than the shank", [&] { return cornersOnly(0, 0, 5, 20); }, 0, MessageId::SideTooShort, "6.00mm"},
        // 0.2362 inch is below the 6 mm shank: the bound is rounded up to what the field takes.
        {"narrower than the shank, inch", [&] { return cornersOnly(0, 0, 5, 20); }, 1, MessageId::SideTooShort, "0.2363inch"},
        {"as wide as the shank", [&] { return cornersOnly(0, 0, 6, 20); }, 0, 0, nullptr},
        {"circle of radius zero", [] { return Round(ShapeType::Circle, 0, 0); }, 0, MessageId::CircleDiameterZero, nullptr},
        {"ellipse of width zero", [] { return Round(ShapeType::Ellipse, 0, 4); }, 0, MessageId::EllipseSideZero, nullptr},
        {"chamfer width 5", [&] { return chamfer(Rectangle(0, 0, 10, 30), 5, 1); }, 0, 0, nullptr},
        {"chamfer width above 5", [&] { return chamfer(Rectangle(0, 0, 10, 30), 5.001, 1); }, 0, MessageId::ChamferWidthRangeMm, nullptr},
        {"chamfer width above 5, inch", [&] { return chamfer(Rectangle(0, 0, 10, 30), 5.001, 1); }, 1, MessageId::ChamferWidthRangeInch, nullptr},
        {"chamfer width zero", [&] { return chamfer(Rectangle(0, 0, 10, 30), 0, 1); }, 0, MessageId::ChamferWidthRangeMm, nullptr},
        {"corner R at the largest tool's limit", [&] { return chamfer(Rectangle(0, 0, 10, 30), 1, 1.5); }, 0, 0, nullptr},
        {"corner R above the largest tool's limit", [&] { return chamfer(Rectangle(0, 0, 10, 30), 1, 1.6); }, 0, MessageId::CornerRadiusTooLarge, "1.50mm"},
        {"corner R above half the side", [&] { return chamfer(Rectangle(0, 0, 2, 30), 1, 1.2); }, 0, MessageId::CornerRadiusTooLarge, "1.00mm"},
        {"circle ignores the corner R", [&] { return chamfer(Round(ShapeType::Circle, 5, 5), 1, 9); }, 0, 0, nullptr},
        {"depth zero", [] { auto r = Rectangle(0, 0, 20, 10); r.m_dDepth = 0; r.m_dToolUpHeight = 0; return r; }, 0, MessageId::DepthNotPositive, nullptr},
        {"tool-up height zero", [] { auto r = Rectangle(0, 0, 20, 10); r.m_dToolUpHeight = 0; return r; }, 0, MessageId::UpHeightNotPositive, nullptr},
    };
    for (const ValidateCase& c : cases) {
        // Must outlive the Validate call, because both the id and the formatted bound depend on
        // the unit: the same 5 mm side gives 6.00mm in one unit and 0.2363inch in the other.
        CUnitGuard unit(c.unit);
        CPocketParamManager record = c.record();
        QString message;
        EXPECT_EQ(record.Validate(message), c.id) << c.name;
        if (c.id == 0) {
            EXPECT_TRUE(message.isEmpty()) << c.name;
        } else if (c.textPart) {
            EXPECT_TRUE(message.contains(QString::fromLatin1(c.textPart))) << c.name << ": " << message.toStdString();
            // A leftover placeholder would mean that the bound was never put into the text.
            EXPECT_FALSE(message.contains(QStringLiteral("%s"))) << c.name;
        } else {
            EXPECT_FALSE(message.isEmpty()) << c.name;
        }
    }
}

// A tool, given by type, diameter and effective cutting length, and the id CheckTool must return
// for it on the given record. In these cases type 1 is the straight tool and type 2 the chamfer
// tool.
struct ToolCase
{
    const char* name;
    std::function<CPocketParamManager()> record;
    int toolType;
    double diameter;
    double effectLength;
    int id;
};

TEST_F(PocketChecks, CheckToolRefusesToolsThatCannotCutThePocket)
{
    // Depth 30 against a cutting length of 1, and diameter 30 against a side of 10, would both
    // fail for a straight tool. The chamfer tool passes, so neither is compared for it.
    const auto chamfer = [] {
        CPocketParamManager r = Rectangle(0, 0, 20, 10);
        r.m_bChamferEdge = true;
        r.m_dDepth = 30;
        return r;
    };
    const auto cornersOnly = [] {
        CPocketParamManager r = Rectangle(0, 0, 20, 10);
        r.m_bCornersOnly = true;
        return r;
    };
    // Boundary cases come in pairs around equality. A cutting length of 10 takes a depth of 10 but
    // not 10.5, and a 10 mm tool fits a 10 mm side but is refused for corners only. Round shapes
    // are measured by diameter: radius 3 admits 6 and refuses 6.5, and for the ellipse the smaller
    // radius decides.
    const ToolCase cases[] = {
        {"straight tool for a chamfer", chamfer, 1, 3, 10, MessageId::SelectChamferTool},
        {"chamfer tool never compared with the depth", chamfer, 2, 30, 1, 0},
        {"too deep", [] { auto r = Rectangle(0, 0, 20, 10); r.m_dDepth = 10.5; return r; }, 1, 3, 10, MessageId::ToolCannotCutDepth},
        {"exactly as deep", [] { auto r = Rectangle(0, 0, 20, 10); r.m_dDepth = 10; return r; }, 1, 3, 10, 0},
        {"as wide as the pocket", [] { return Rectangle(0, 0, 20, 10); }, 1, 10, 20, 0},
        {"wider than the pocket", [] { return Rectangle(0, 0, 20, 10); }, 1, 10.5, 20, MessageId::ToolCannotCutSize},
        {"as wide as the pocket, corners only", cornersOnly, 1, 10, 20, MessageId::ToolCannotCutSize},
        {"wider than the circle", [] { return Round(ShapeType::Circle, 3, 3); }, 1, 6.5, 20, MessageId::ToolCannotCutSizeAlt},
        {"fits the circle", [] { return Round(ShapeType::Circle, 3, 3); }, 1, 6, 20, 0},
        {"wider than the ellipse", [] { return Round(ShapeType::Ellipse, 3, 5); }, 1, 6.5, 20, MessageId::ToolCannotCutSize},
    };
    for (const ToolCase& c : cases) {
        CPocketParamManager record = c.record();
        QString message;
        EXPECT_EQ(record.CheckTool(c.toolType, c.diameter, c.effectLength, message), c.id) << c.name;
        EXPECT_EQ(message.isEmpty(), c.id == 0) << c.name;
    }
}

using CRecordingHost = CDisablingControlHost;

TEST(PocketSwitcher, DisablesTheFieldsEachModeDoesNotUse)
{
    // The control ids are compared as a vector, so the order in which they are switched matters as
    // well as the set.
    const struct
    {
        int mode;
        std::vector<int> controls;
    } cases[] = {
        {0, {3210, 3207}},
        {1, {3200, 3202, 3204, 3206, 3208, 3210}},
        {2, {3204, 3210, 3205, 3207}},
        {3, {}},
    };
    for (const auto& c : cases) {
        CRecordingHost host;
        CPocketSwitcher().Switch(&host, c.mode, false);
        EXPECT_EQ(host.switched, c.controls) << "mode " << c.mode;
    }
}

TEST(PocketToolSelector, KeepsTheToolsOfEachMode)
{
    const QStringList names{"Flat 4", "Flat 6", "V 90", "Drill 2", "Flat 5.99"};
    // The three lists run in parallel: index i is the name, type and diameter text of one tool, so
    // "Flat 5.99" is type 1 with 5.99. An added tool needs an entry in all of them.
    const QStringList types{"1", "1", "2", "3", "1"};
    const QStringList values{"4.00", "6.00", "3.00", "2.00", "5.99"};
    const struct
    {
        int mode;
        QStringList kept;
    } cases[] = {
        {0, {"Flat 4", "Flat 6", "Flat 5.99"}},
        {1, {"Flat 4", "Flat 5.99"}}, // thinner than the 6 mm shank
        {2, {"V 90"}},
        {7, {}},
    };
    for (const auto& c : cases) {
        // Select filters the names in place, so each case needs its own copy of the full list.
        QStringList kept = names;
        CPocketToolSelector().Select(c.mode, &kept, &types, &values, 6.0);
        EXPECT_EQ(kept, c.kept) << "mode " << c.mode;
    }
}

// The other factory tests construct their own CPocketFactory, so they leave nothing behind in this
// shared one.
TEST(PocketFactory, OneFactoryForTheRun)
{
    EXPECT_EQ(CPocketFactory::GetInstance(), CPocketFactory::GetInstance());
}

// A page with a rectangle pocket and the given options.
CFakeMillingPage::Values PocketPage(bool cornerSquaring, bool cornersOnly, bool chamferEdge)
{
    // Chamfer width and corner radius are filled in even when the chamfer is off, so the flags
    // alone decide the mode.
    CFakeMillingPage::Values v;
    v.shapeType = ShapeType::Rectangle;
    v.start = CVector(0, 0);
    v.end = CVector(40, 30);
    v.depth = 2;
    v.toolUpHeight = 5;
    v.cornerSquaring = cornerSquaring;
    v.cornersOnly = cornersOnly;
    v.chamferEdge = chamferEdge;
    v.chamferWidth = 1;
    v.cornerR = 1;
    return v;
}

// The disabled fields reveal the mode, as their lists equal those of modes 0, 1 and 2 in the
// PocketSwitcher test. Corner squaring stays in mode 0 and changes only the calculator; corners
// only takes precedence when the chamfer is set too.
TEST(PocketFactory, ModeAndCalculatorFollowTheOptions)
{
    const struct
    {
        const char* name;
        CFakeMillingPage::Values page;
        std::vector<int> disabled;
        bool pocketCalculator;
    } cases[] = {
        {"plain", PocketPage(false, false, false), {3210, 3207}, false},
        {"corner squaring", PocketPage(true, false, false), {3210, 3207}, true},
        {"corners only wins over chamfer", PocketPage(false, true, true), {3200, 3202, 3204, 3206, 3208, 3210}, false},
        {"chamfer the edge", PocketPage(false, false, true), {3204, 3210, 3205, 3207}, false},
    };
    for (const auto& c : cases) {
        CPocketFactory factory;
        factory.Initialize();
        CFakeMillingPage page(c.page);
        // The options have to be read from the page first, since both SwitchControls and
        // CreateCalcMillParam depend on them.
        factory.GetParamFromPage(&page);

        CRecordingHost host;
        factory.SwitchControls(&host, false, 1.5);
        EXPECT_EQ(host.switched, c.disabled) << c.name;

        const auto calculator = factory.CreateCalcMillParam();
        ASSERT_NE(calculator, nullptr) << c.name;
        // The cast tells the concrete class apart. For the other cases it shows only that some
        // different calculator was returned.
        EXPECT_EQ(dynamic_cast<const CPocketBuiltinCalcurationMillParam*>(calculator.get()) != nullptr,
                  c.pocketCalculator)
            << c.name;
    }
}

// The road of one cut through the factory: page, checks, conditions, tool, and the job to a file.
TEST(PocketFactory, WritesAWholePocketJobToAFile)
{
    CLanguageBundleGuard bundle(1033);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Output.prn"));

    CPocketFactory factory;
    factory.Initialize();
    CFakeMillingPage page(PocketPage(false, false, false));
    factory.GetParamFromPage(&page);
    factory.SetMachineInfo(60 * 60, 40 * 60, 6);
    QString message;
    ASSERT_EQ(factory.Validate(message), 0) << message.toStdString();
    ASSERT_EQ(factory.CheckTool(1, 3, 10, message), 0) << message.toStdString();

    tagMILLPARAM conditions;
    // In the order used by PocketRecord: spindle speed, feed, plunge feed, pitch, depth of cut and
    // allowance. The two spindle speeds differ so that both must appear in the job.
    conditions.Rough = {8000, 600, 300, 1.5, 1.0, 0.2, 0};
    conditions.Finish = {9000, 400, 200, 1.5, 1.0, 0, 0};
    factory.SetMillParam(conditions);
    // The same tool as in CheckTool, given there by its diameter 3 and here by its radius 1.5.
    factory.SetToolInfo(1.5, 10, 0);
    factory.SetOrigin(CVector());
    ASSERT_TRUE(factory.Output(true, QString(), path));

    QByteArray bytes;
    ASSERT_TRUE(ReadJobFile(path, bytes));
    const CJobTrace job(bytes);
    ASSERT_TRUE(job.Valid());
    EXPECT_TRUE(CheckFrame(job));
    EXPECT_TRUE(CheckFloor(job, -2.0));
    // Bounds for the tool's centre, not its edge: the 40 x 30 pocket drawn in by the radius 1.5 on
    // each side.
    EXPECT_TRUE(CheckInside(job, InBox(1.5, 1.5, 38.5, 28.5), 0.0));
    EXPECT_EQ(job.SpindleSpeeds(), std::vector<int>({8000, 9000}));
}

} // namespace
