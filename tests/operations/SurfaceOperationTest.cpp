/*
 * Tests what a surface job goes through before and while it is written: checks on the area and the
 * tool, dialog switching, tool filtering and the factory that joins them. Most tests feed one
 * class small inputs and compare the results with a table or a fixed list. The last test instead
 * drives one factory from page values to a job file, then reads the file back as a trace. There
 * the order counts: the page fills the parameters before they are validated, and conditions, tool,
 * stocker and origin are set before the output.
 */
#include "common/MessageIds.h"
#include "common/ResourceModule.h"
#include "libraries/MillParam.h"
#include "operations/CalcuationMillParam.h"
#include "operations/ControlHost.h"
#include "operations/surface/SurfaceFactory.h"
#include "operations/surface/SurfaceParamManager.h"
#include "operations/surface/SurfaceSwitcher.h"
#include "operations/surface/SurfaceToolSelector.h"
#include "tests/operations/SurfaceJobRun.h"
#include "tests/support/FakeMillingPage.h"
#include "tests/support/JobChecker.h"
#include "tests/support/LanguageBundle.h"
#include "tests/support/RecordingControlHost.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <vector>

namespace {

// An area from (x0, y0) to (x1, y1), 3 mm deep, 5 mm tool-up height.
CSurfaceParamManager Area(double x0, double y0, double x1, double y1)
{
    CSurfaceParamManager r;
    r.m_nShapeType = ShapeType::Rectangle;
    r.m_vStart = CVector(x0, y0);
    r.m_vEnd = CVector(x1, y1);
    r.m_dDepth = 3;
    r.m_dToolUpHeight = 5;
    return r;
}

// Works on its own copy of the record, so a table row can build an area and override both heights
// in a single expression.
CSurfaceParamManager With(CSurfaceParamManager r, double depth, double up)
{
    r.m_dDepth = depth;
    r.m_dToolUpHeight = up;
    return r;
}

// Rows with two faults settle which check answers first. The area (10, 30)-(10, 10) has no width
// and also reversed y values, yet reports the zero side; depth -0.5 with tool-up height 0 reports
// the depth. Validate returns a single id, so reordering its checks changes which message the user
// gets.
TEST(SurfaceChecks, ValidateRunsItsChecksInOrder)
{
    CLanguageBundleGuard bundle(1033);
    ASSERT_TRUE(bundle.loaded);
    const struct
    {
        const char* name;
        CSurfaceParamManager record;
        // 0 means accepted; any other value is both the expected return and the string id of the
        // expected message.
        int id;
    } cases[] = {
        {"valid area", Area(0, 0, 40, 30), 0},
        {"zero width before corner order", Area(10, 30, 10, 10), MessageId::RectangleSideZero},
        {"zero height", Area(0, 5, 40, 5), MessageId::RectangleSideZero},
        {"upper-right corner first", Area(20, 10, 10, 30), MessageId::ReorderRectangleCorners},
        {"corner order before the tool-up height", With(Area(0, 30, 40, 10), 3, 0), MessageId::ReorderRectangleCorners},
        {"tool-up height zero", With(Area(0, 0, 40, 30), 3, 0), MessageId::UpHeightNotPositive},
        {"negative tool-up height", With(Area(0, 0, 40, 30), 3, -1), MessageId::UpHeightNotPositive},
        {"depth 0 is a skim", With(Area(0, 0, 40, 30), 0, 5), 0},
        // It would face nothing and move the Z origin up into the air.
        {"negative depth", With(Area(0, 0, 40, 30), -0.5, 5), MessageId::DepthNotPositive},
        {"depth before the tool-up height", With(Area(0, 0, 40, 30), -0.5, 0), MessageId::DepthNotPositive},
    };
    for (const auto& c : cases) {
        CSurfaceParamManager record = c.record;
        QString message;
        EXPECT_EQ(record.Validate(message), c.id) << c.name;
        // The message starts empty for each case, so it must be filled on refusal and left
        // untouched on success.
        EXPECT_EQ(message.isEmpty(), c.id == 0) << c.name;
        if (c.id != 0) {
            EXPECT_EQ(message, CResourceModule::LoadString(c.id)) << c.name;
        }
    }
}

// The loop gives every case a 40 x 20 area with depth 3, so the limits are a cutting length of 3
// and a diameter of 20. Both are inclusive: 3 and 20 pass, 2.9 and 20.5 fail. A tool 25 wide and
// 2.9 long breaks both limits and reports the length.
TEST(SurfaceChecks, CheckToolRefusesToolsTooShortOrTooWide)
{
    CLanguageBundleGuard bundle(1033);
    ASSERT_TRUE(bundle.loaded);
    const struct
    {
        const char* name;
        int toolType;
        double diameter;
        double effectLength;
        int id;
    } cases[] = {
        {"fits", 1, 6, 10, 0},
        {"exactly as long as the depth", 1, 6, 3, 0},
        {"shorter than the depth", 1, 6, 2.9, MessageId::ToolCannotCutDepth},
        {"depth before width", 1, 25, 2.9, MessageId::ToolCannotCutDepth},
        {"as wide as the shorter side", 1, 20, 10, 0},
        {"wider than the shorter side", 1, 20.5, 10, MessageId::ToolCannotCutSize},
        {"the type is not checked", 2, 6, 10, 0},
    };
    for (const auto& c : cases) {
        CSurfaceParamManager record = Area(0, 0, 40, 20);
        QString message;
        EXPECT_EQ(record.CheckTool(c.toolType, c.diameter, c.effectLength, message), c.id) << c.name;
        EXPECT_EQ(message.isEmpty(), c.id == 0) << c.name;
    }
}

using CRecordingHost = CRecordingControlHost;

TEST(SurfaceSwitcher, SwitchesAllowanceDwellAndFinishingInEveryMode)
{
    // Comparing vectors also compares order and length, so a control that is missing, added,
    // repeated or switched in another order fails the test.
    const std::vector<int> unused = {3208, 3210, 3201, 3203, 3205, 3207};
    // -1 lies outside the modes 0 to 3 used elsewhere here and must give the same result as they
    // do.
    for (const int mode : {0, 1, 2, 3, -1}) {
        for (const bool enable : {false, true}) {
            // A new host for each combination keeps the switches of one call out of the next
            // comparison.
            CRecordingHost host;
            CSurfaceSwitcher().Switch(&host, mode, enable);
            EXPECT_EQ(host.switched, unused) << "mode " << mode;
            EXPECT_EQ(host.states, std::vector<bool>(unused.size(), enable)) << "mode " << mode;
        }
    }
    CSurfaceSwitcher().Switch(nullptr, 0, false); // no dialog: nothing to switch
}

// The three lists run in parallel: entry i of each describes the same tool. Only the entries of
// type "1", at indexes 0 and 3, stay, in their original order.
TEST(SurfaceToolSelector, KeepsStraightToolsInEveryMode)
{
    const QStringList names{"Flat 4", "V 90", "Drill 2", "Flat 6", "V 60"};
    const QStringList types{"1", "2", "3", "1", "2"};
    const QStringList values{"4.00", "3.00", "2.00", "6.00", "3.00"};
    for (const int mode : {0, 1, 2, 3}) {
        // Select removes names in place, so each mode needs an unfiltered copy; the types and
        // values are const and can be shared.
        QStringList kept = names;
        CSurfaceToolSelector().Select(mode, &kept, &types, &values, 1.0);
        EXPECT_EQ(kept, QStringList({"Flat 4", "Flat 6"})) << "mode " << mode;
    }
}

TEST(SurfaceFactory, OneFactoryForTheRunWithTheGeneralCalculator)
{
    CSurfaceFactory* factory = CSurfaceFactory::GetInstance();
    EXPECT_EQ(factory, CSurfaceFactory::GetInstance());
    const auto calculator = factory->CreateCalcMillParam();
    // The cast yields null for any unrelated class, so this checks the concrete calculator behind
    // the returned pointer.
    EXPECT_NE(dynamic_cast<const CCalcuationMillParam*>(calculator.get()), nullptr);
}

// A page with an area by two corners, facing 0.5 mm and moving the Z origin.
CFakeMillingPage::Values SurfacePage()
{
    // The corners span 20 x 15 mm, which leaves room for the 6 mm tool used with this page.
    CFakeMillingPage::Values v;
    v.shapeSpec = 1306;
    v.shapeType = ShapeType::Rectangle;
    v.start = CVector(10, 5);
    v.end = CVector(30, 20);
    v.depth = 0.5;
    v.toolUpHeight = 2;
    v.resetZOrigin = true;
    return v;
}

// The road of one cut through the factory: page, checks, the cut dialog's fields and tools, and the
// job to a file.
TEST(SurfaceFactory, WritesAWholeFacingJobToAFile)
{
    CLanguageBundleGuard bundle(1033);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Output.prn"));

    CSurfaceFactory factory;
    factory.Initialize();
    CFakeMillingPage page(SurfacePage());
    factory.GetParamFromPage(&page);
    // Feeds are in mm/min, so these are 60 and 40 mm/s.
    factory.SetMachineInfo(60 * 60, 40 * 60, 6);
    QString message;
    ASSERT_EQ(factory.Validate(message), 0) << message.toStdString();
    CRecordingHost host;
    factory.SwitchControls(&host, false, 3);
    EXPECT_EQ(host.switched, std::vector<int>({3208, 3210, 3201, 3203, 3205, 3207}));
    QStringList tools{"Flat 6", "V 90"};
    const QStringList types{"1", "2"}, values{"6.00", "3.00"};
    factory.SelectTools(&tools, &types, &values, 6);
    EXPECT_EQ(tools, QStringList({"Flat 6"}));
    ASSERT_EQ(factory.CheckTool(1, 6, 10, message), 0) << message.toStdString();
    EXPECT_TRUE(factory.ConfirmDepth(45)) << "facing never asks for the depth";

    tagMILLPARAM conditions;
    // The fourth and fifth values are the path interval and the depth of cut. Steps of 0.3 into a
    // depth of 0.5 give levels 0, -0.3 and -0.5, the last one cut short at the bottom instead of
    // reaching -0.6.
    conditions.Rough = {8000, 600, 300, 3, 0.3, 0.2, 0};
    // The speed differs from roughing's 8000, so a finishing pass would show among the spindle
    // speeds.
    conditions.Finish = {9000, 400, 200, 3, 1.5, 0, 0};
    factory.SetMillParam(conditions);
    factory.SetToolInfo(3, 10, 0);
    factory.SetStockerNo(1);
    factory.SetOrigin(CVector());
    ASSERT_TRUE(factory.Output(true, QString(), path));

    QByteArray bytes;
    ASSERT_TRUE(ReadJobFile(path, bytes));
    const CJobTrace job(bytes);
    ASSERT_TRUE(job.Valid());
    EXPECT_TRUE(CheckFrame(job));
    EXPECT_TRUE(CheckFloor(job, -0.5));
    EXPECT_TRUE(CheckInside(job, InBox(10, 5, 30, 20), 0.0));
    // The limit sits just above the work top, so the pass at z 0 counts as a level.
    const std::vector<double> levels = job.Levels(0.005);
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_NEAR(levels[0], 0.0, 1e-9);
    EXPECT_NEAR(levels[1], -0.3, 1e-9);
    EXPECT_NEAR(levels[2], -0.5, 1e-9);
    // Roughing only: one spindle speed; the tool is fetched and returned.
    EXPECT_EQ(job.SpindleSpeeds(), std::vector<int>({8000}));
    EXPECT_EQ(job.Stockers(), std::vector<int>({1, 0}));
    // The page asked for the Z origin to move, so it ends on the faced surface, 0.5 below the old
    // one.
    EXPECT_NEAR(job.End().zShift, -0.5, 1e-9);
}

} // namespace
