/*
 * Checks the cut-out operation up to its factory: what Validate and CheckTool refuse, which fields
 * and tools go with each mode, and one job written to a file and traced back. The small builders
 * at the top return records by value, so a table row can combine them and differ from a good input
 * only where it says. The chamfer option recurs throughout: it leads to mode 1, asks for a chamfer
 * tool and makes the depth irrelevant.
 */
#include "common/MessageIds.h"
#include "common/ResourceModule.h"
#include "libraries/MillParam.h"
#include "operations/CalcuationMillParam.h"
#include "operations/ControlHost.h"
#include "operations/cutout/CutOutFactory.h"
#include "operations/cutout/CutOutParamManager.h"
#include "operations/cutout/CutOutSwitcher.h"
#include "operations/cutout/CutOutToolSelector.h"
#include "tests/operations/CutOutShapes.h"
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

// A rectangle from (x0, y0) to (x1, y1) with corner radii (rx, ry), 3 mm deep, 5 mm tool-up height.
CCutOutParamManager Rectangle(double x0, double y0, double x1, double y1, double rx = 0, double ry = 0)
{
    CCutOutParamManager r;
    // A single radius other than zero is enough to make a rounded rectangle; the radius checks
    // apply to that shape and not to the sharp one.
    r.m_nShapeType = rx == 0 && ry == 0 ? ShapeType::Rectangle : ShapeType::RoundRectangle;
    r.m_vStart = CVector(x0, y0);
    r.m_vEnd = CVector(x1, y1);
    r.m_vSize = CVector(rx, ry);
    r.m_dDepth = 3;
    r.m_dToolUpHeight = 5;
    return r;
}

CCutOutParamManager Round(int shape, double rx, double ry)
{
    CCutOutParamManager r;
    r.m_nShapeType = shape;
    r.m_vStart = CVector(50, 50);
    // The start is the centre and the size holds the two radii. m_vEnd plays no part, which a
    // circle row below shows by setting it to (-9, -9).
    r.m_vSize = CVector(rx, ry);
    r.m_dDepth = 3;
    r.m_dToolUpHeight = 5;
    return r;
}

CCutOutParamManager Chamfered(CCutOutParamManager r, double width)
{
    r.m_bChamferEdge = true;
    r.m_dChamferWidth = width;
    return r;
}

CCutOutParamManager WithHeights(CCutOutParamManager r, double depth, double up)
{
    r.m_dDepth = depth;
    r.m_dToolUpHeight = up;
    return r;
}

class CutOutChecks : public testing::Test
{
protected:
    // A fatal failure in SetUp keeps googletest from running the test body, so no message is
    // compared without its texts.
    void SetUp() override { ASSERT_TRUE(m_bundle.loaded); }
    CLanguageBundleGuard m_bundle{1033};
};

// Rows with two faults pin the order: a zero side comes before reversed corners, those before too
// large a radius, the shape before the chamfer width, and the depth before the tool-up height.
// With a shorter side of 10 the radius limit is 5, so 5 passes and 5.01 fails in X or Y. A chamfer
// needs no depth but still a tool-up height.
TEST_F(CutOutChecks, ValidateRunsItsChecksInOrder)
{
    const struct
    {
        const char* name;
        std::function<CCutOutParamManager()> record;
        int unit;
        int id;
    } cases[] = {
        {"valid rectangle", [] { return Rectangle(0, 0, 20, 10); }, 0, 0},
        {"zero side before corner order", [] { return Rectangle(10, 30, 10, 10); }, 0, MessageId::RectangleSideZero},
        {"upper-right corner first", [] { return Rectangle(20, 10, 0, 0); }, 0, MessageId::ReorderRectangleCorners},
        {"corner order before radius", [] { return Rectangle(20, 10, 0, 0, 9, 9); }, 0, MessageId::ReorderRectangleCorners},
        {"radii half the shorter side", [] { return Rectangle(0, 0, 20, 10, 5, 5); }, 0, 0},
        {"radius x above half the shorter side", [] { return Rectangle(0, 0, 20, 10, 5.01, 2); }, 0, MessageId::CornerRoundingTooLarge},
        {"radius y above half the shorter side", [] { return Rectangle(0, 0, 10, 20, 2, 5.01); }, 0, MessageId::CornerRoundingTooLarge},
        {"sharp rectangle ignores the size", [] { auto r = Rectangle(0, 0, 20, 10); r.m_vSize = CVector(9, 9); return r; }, 0, 0},
        {"circle of radius zero", [] { return Round(ShapeType::Circle, 0, 0); }, 0, MessageId::CircleDiameterZero},
        {"ellipse with one radius zero", [] { return Round(ShapeType::Ellipse, 4, 0); }, 0, MessageId::EllipseSideZero},
        {"circle never reports corner order", [] { auto r = Round(ShapeType::Circle, 4, 4); r.m_vEnd = CVector(-9, -9); return r; }, 0, 0},
        {"chamfer width 5", [] { return Chamfered(Rectangle(0, 0, 20, 10), 5); }, 0, 0},
        {"chamfer width above 5", [] { return Chamfered(Rectangle(0, 0, 20, 10), 5.001); }, 0, MessageId::ChamferWidthRangeMm},
        {"chamfer width zero", [] { return Chamfered(Rectangle(0, 0, 20, 10), 0); }, 0, MessageId::ChamferWidthRangeMm},
        {"chamfer width zero, inch", [] { return Chamfered(Rectangle(0, 0, 20, 10), 0); }, 1, MessageId::ChamferWidthRangeInch},
        {"shape before chamfer width", [] { return Chamfered(Round(ShapeType::Circle, 0, 0), 0); }, 0, MessageId::CircleDiameterZero},
        {"chamfer needs no depth", [] { return WithHeights(Chamfered(Rectangle(0, 0, 20, 10), 1), 0, 5); }, 0, 0},
        {"depth zero before tool-up height", [] { return WithHeights(Rectangle(0, 0, 20, 10), 0, 0); }, 0, MessageId::DepthNotPositive},
        {"tool-up height zero", [] { return WithHeights(Rectangle(0, 0, 20, 10), 3, 0); }, 0, MessageId::UpHeightNotPositive},
        {"tool-up height zero with chamfer", [] { return WithHeights(Chamfered(Round(ShapeType::Ellipse, 3, 5), 1), 0, 0); }, 0, MessageId::UpHeightNotPositive},
    };
    for (const auto& c : cases) {
        CUnitGuard unit(c.unit);
        CCutOutParamManager record = c.record();
        QString message;
        EXPECT_EQ(record.Validate(message), c.id) << c.name;
        // Comparing with the loaded text ties the message to its id, so a right id with another
        // text fails; id 0 has to leave the message empty.
        EXPECT_EQ(message, c.id == 0 ? QString() : CResourceModule::LoadString(c.id)) << c.name;
    }
}

TEST_F(CutOutChecks, CheckToolWantsAChamferToolOnlyForTheEdge)
{
    const struct
    {
        const char* name;
        bool chamfer;
        int toolType;
        double effectLength;
        int id;
    } cases[] = {
        {"straight tool for the edge", true, 1, 20, MessageId::SelectChamferTool},
        {"drill for the edge", true, 3, 20, MessageId::SelectChamferTool},
        {"chamfer tool never compared with the depth", true, 2, 1, 0},
        {"too deep", false, 1, 9.99, MessageId::ToolCannotCutDepth},
        {"exactly as deep", false, 1, 10, 0},
        {"cut out with a long enough chamfer tool", false, 2, 12, 0},
    };
    for (const auto& c : cases) {
        // The depth is 10 in all rows, so an effect length of 9.99 fails and 10 passes. For the
        // edge, a chamfer tool of length 1 is still accepted.
        CCutOutParamManager record = WithHeights(Rectangle(0, 0, 20, 10), 10, 5);
        record.m_bChamferEdge = c.chamfer;
        QString message;
        EXPECT_EQ(record.CheckTool(c.toolType, 300, c.effectLength, message), c.id) << c.name;
        EXPECT_EQ(message.isEmpty(), c.id == 0) << c.name;
    }
}

using CRecordingHost = CRecordingControlHost;

TEST(CutOutSwitcher, SwitchesTheFieldsEachModeDoesNotUse)
{
    // Mode 1 is the chamfer. Modes 2 and -1 give the same list as mode 0, so they fall back to the
    // plain cut-out.
    const struct
    {
        int mode;
        std::vector<int> controls;
    } cases[] = {
        {0, {3206, 3210, 3207}},
        {1, {3204, 3210, 3205, 3207}},
        {2, {3206, 3210, 3207}},
        {-1, {3206, 3210, 3207}},
    };
    for (const auto& c : cases) {
        for (const bool enable : {false, true}) {
            // A host collects what it is sent, so each pairing of mode and flag gets its own; each
            // listed control has to receive the flag once.
            CRecordingHost host;
            CCutOutSwitcher().Switch(&host, c.mode, enable);
            EXPECT_EQ(host.switched, c.controls) << "mode " << c.mode;
            EXPECT_EQ(host.states, std::vector<bool>(c.controls.size(), enable)) << "mode " << c.mode;
        }
    }
}

TEST(CutOutToolSelector, KeepsStraightToolsToCutAndChamferToolsForTheEdge)
{
    const QStringList names{"Flat 4", "V 90", "Drill 2", "V 60", "Flat 6"};
    const QStringList types{"1", "2", "3", "2", "1"};
    const QStringList values{"4.00", "3.00", "2.00", "6.00", "6.00"};
    // Unlike the switcher, the selector has no fallback: mode 2 keeps no tool at all. The drill,
    // type 3, is dropped in all three modes.
    const struct
    {
        int mode;
        QStringList kept;
    } cases[] = {
        {0, {"Flat 4", "Flat 6"}},
        {1, {"V 90", "V 60"}},
        {2, {}},
    };
    for (const auto& c : cases) {
        QStringList kept = names;
        // A limit below every diameter: the cut-out never compares tools with it.
        CCutOutToolSelector().Select(c.mode, &kept, &types, &values, 1.0);
        EXPECT_EQ(kept, c.kept) << "mode " << c.mode;
    }
}

TEST(CutOutFactory, OneFactoryForTheRun)
{
    EXPECT_EQ(CCutOutFactory::GetInstance(), CCutOutFactory::GetInstance());
}

CFakeMillingPage::Values CutOutPage(bool chamferEdge)
{
    // A 40 by 30 rounded rectangle with radius 4, below the limit of 15. The chamfer width is set
    // even when the option is off, so the two pages differ only in chamferEdge.
    CFakeMillingPage::Values v;
    v.shapeType = ShapeType::RoundRectangle;
    v.start = CVector(0, 0);
    v.end = CVector(40, 30);
    v.size = CVector(4, 4);
    v.depth = 2;
    v.toolUpHeight = 5;
    v.chamferEdge = chamferEdge;
    v.chamferWidth = 1;
    return v;
}

TEST(CutOutFactory, ModeFollowsTheChamferOption)
{
    for (const bool chamfer : {false, true}) {
        SCOPED_TRACE(chamfer ? "chamfer the edge" : "cut out");
        CCutOutFactory factory;
        factory.Initialize();
        CFakeMillingPage page(CutOutPage(chamfer));
        factory.GetParamFromPage(&page);

        CRecordingHost host;
        factory.SwitchControls(&host, false, 1.5);
        // The mode is read from its effects: these are the switcher's lists for modes 1 and 0.
        const std::vector<int> unused = chamfer ? std::vector<int>{3204, 3210, 3205, 3207} : std::vector<int>{3206, 3210, 3207};
        EXPECT_EQ(host.switched, unused);

        // One tool of each kind, equal in size and under the limit 6, leaves the type as the only
        // ground for choosing.
        QStringList names{"Flat", "V"};
        const QStringList types{"1", "2"}, values{"3.00", "3.00"};
        factory.SelectTools(&names, &types, &values, 6);
        EXPECT_EQ(names, QStringList{chamfer ? "V" : "Flat"});

        const auto calculator = factory.CreateCalcMillParam();
        EXPECT_NE(dynamic_cast<const CCalcuationMillParam*>(calculator.get()), nullptr);
    }
}

// One whole cut through the factory: page, checks, conditions, tool, and the job to a file.
TEST(CutOutFactory, WritesAWholeCutOutJobToAFile)
{
    CLanguageBundleGuard bundle(1033);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Output.prn"));

    CCutOutFactory factory;
    factory.Initialize();
    CFakeMillingPage page(CutOutPage(false));
    factory.GetParamFromPage(&page);
    factory.SetMachineInfo(60 * 60, 40 * 60, 6);
    QString message;
    ASSERT_EQ(factory.Validate(message), 0) << message.toStdString();
    // 3 is the diameter of the 1.5 radius tool set below, and the effect length 10 exceeds the
    // depth 2, so this straight tool has to pass.
    ASSERT_EQ(factory.CheckTool(1, 3, 10, message), 0) << message.toStdString();
    EXPECT_TRUE(factory.ConfirmDepth(45)); // a cut-out has no depth to confirm

    tagMILLPARAM conditions;
    conditions.Rough = {8000, 600, 300, 1.5, 1.0, 0.2, 0};
    conditions.Finish = {9000, 400, 200, 1.5, 1.0, 0, 0};
    factory.SetMillParam(conditions);
    factory.SetToolInfo(1.5, 10, 0);
    factory.SetOrigin(CVector());
    ASSERT_TRUE(factory.Output(true, QString(), path));

    QByteArray bytes;
    ASSERT_TRUE(ReadJobFile(path, bytes));
    const CJobTrace job(bytes);
    ASSERT_TRUE(job.Valid());
    EXPECT_TRUE(CheckFrame(job));
    EXPECT_TRUE(CheckFloor(job, -2.0));
    // The piece keeps its size: the tool centre stays its radius outside the outline.
    const CutOutShape shape{ShapeType::RoundRectangle, 0, 0, 40, 30, 4, 4};
    // The band begins at 1.49, the tool radius 1.5 less 0.01 of tolerance, and 1e9 leaves it open
    // outwards, so the roughing path with its extra 0.2 allowance fits inside it.
    EXPECT_TRUE(CheckInside(job, shape.Band(1.49, 1e9), 0.0));
    // Roughing and finishing differ in speed, so both have to appear, roughing first.
    EXPECT_EQ(job.SpindleSpeeds(), std::vector<int>({8000, 9000}));
}

} // namespace
