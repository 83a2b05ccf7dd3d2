/*
 * Follows the line operation from a parameter record to a finished job file. Table tests take a
 * plain or a chamfered groove, change a few fields and compare the message id, the offset, the
 * disabled controls or the kept tools with the expected ones. The factory tests start from a fake
 * page instead: its values go in first and settle the mode, then come the checks, the cutting
 * conditions, the tool and the origin, and last the output. The written file is read back and
 * judged by the job checker.
 */
#include "common/MessageIds.h"
#include "libraries/LibraryManager.h"
#include "libraries/MillParam.h"
#include "operations/CalcuationMillParam.h"
#include "operations/ControlHost.h"
#include "operations/line/LineFactory.h"
#include "operations/line/LineParamManager.h"
#include "operations/line/LineSwitcher.h"
#include "operations/line/LineToolSelector.h"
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

// A groove from (0, 0) to (10, 0), 2 mm deep, 5 mm tool-up height.
CLineParamManager Groove()
{
    CLineParamManager r;
    r.m_nShapeType = ShapeType::Line;
    r.m_vEnd = CVector(10, 0);
    r.m_dDepth = 2;
    r.m_dToolUpHeight = 5;
    return r;
}

// The same groove, 4 mm wide, with both edges chamfered 1 mm wide; the page sends no depth.
CLineParamManager ChamferedGroove()
{
    CLineParamManager r = Groove();
    r.m_bChamferEdge = true;
    r.m_dChamferWidth = 1;
    r.m_dWidth = 4;
    // Zero would fail the depth check of a plain groove; the chamfer mode has to accept it.
    r.m_dDepth = 0;
    return r;
}

// Fixture for checks that need message texts and a tool library. The library is one instance
// shared by the whole process, so it is emptied before a test fills it and again afterwards.
class LineChecks : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so missing texts show up as such
        // and not as a series of wrong messages.
        ASSERT_TRUE(m_bundle.loaded);
        // The largest tool bounds the width of a groove to chamfer.
        CLibraryManager::ResetInstance();
        // The largest diameter stands in the middle, so taking the first or the last tool as the
        // bound would give a wrong limit.
        for (double diameter : {3.0, 10.0, 6.0}) {
            auto* tool = new CToolLib;
            tool->m_Spec.Diameter = diameter;
            CLibraryManager::GetInstance()->ToolLibs().Add(tool);
        }
    }
    // Tools left behind would set the width limit for later tests in the same process.
    void TearDown() override { CLibraryManager::ResetInstance(); }

    // Built with the fixture object, before SetUp runs, which is why SetUp can already ask whether
    // it loaded.
    CLanguageBundleGuard m_bundle{1033};
};

// Some rows break several rules at once to pin the order: equal end points win over a zero depth
// and over both chamfer faults, and a zero depth wins over a zero tool-up height.
TEST_F(LineChecks, ValidateRunsItsChecksInOrder)
{
    // Takes the record by value, so each row starts from a fresh groove and its changes do not
    // reach the next row.
    const auto edit = [](CLineParamManager r, const std::function<void(CLineParamManager&)>& change) {
        change(r);
        return r;
    };
    const struct
    {
        const char* name;
        CLineParamManager record;
        // 0 stands for millimetres and 1 for inches. The unit picks the id of the chamfer range
        // message and the form of the limit: 10 mm is shown as 10.00mm or, divided by 25.4, as
        // 0.3937inch.
        int unit;
        int id;
        const char* textPart; // the formatted value, where the message has one
    } cases[] = {
        {"groove", Groove(), 0, 0, nullptr},
        {"start equals end", edit(Groove(), [](auto& r) { r.m_vEnd = CVector(); r.m_dDepth = 0; }), 0,
         MessageId::StartEqualsEnd, nullptr},
        {"start equals end before the chamfer checks",
         edit(ChamferedGroove(), [](auto& r) { r.m_vEnd = CVector(); r.m_dChamferWidth = 0; r.m_dWidth = 50; }), 0,
         MessageId::StartEqualsEnd, nullptr},
        {"chamfered groove, no depth needed", ChamferedGroove(), 0, 0, nullptr},
        {"chamfer width 5", edit(ChamferedGroove(), [](auto& r) { r.m_dChamferWidth = 5; }), 0, 0, nullptr},
        {"chamfer width above 5", edit(ChamferedGroove(), [](auto& r) { r.m_dChamferWidth = 5.001; }), 0,
         MessageId::ChamferWidthRangeMm, nullptr},
        {"chamfer width zero, inch", edit(ChamferedGroove(), [](auto& r) { r.m_dChamferWidth = 0; }), 1,
         MessageId::ChamferWidthRangeInch, nullptr},
        {"groove as wide as the largest tool", edit(ChamferedGroove(), [](auto& r) { r.m_dWidth = 10; }), 0, 0, nullptr},
        {"groove wider than the largest tool", edit(ChamferedGroove(), [](auto& r) { r.m_dWidth = 10.01; }), 0,
         MessageId::GrooveWidthTooLarge, "10.00mm"},
        {"groove wider than the largest tool, inch", edit(ChamferedGroove(), [](auto& r) { r.m_dWidth = 10.01; }), 1,
         MessageId::GrooveWidthTooLarge, "0.3937inch"},
        {"cut groove width not checked", edit(Groove(), [](auto& r) { r.m_dWidth = 50; }), 0, 0, nullptr},
        {"depth zero", edit(Groove(), [](auto& r) { r.m_dDepth = 0; r.m_dToolUpHeight = 0; }), 0,
         MessageId::DepthNotPositive, nullptr},
        {"tool-up height zero", edit(Groove(), [](auto& r) { r.m_dToolUpHeight = 0; }), 0,
         MessageId::UpHeightNotPositive, nullptr},
        {"tool-up height zero, chamfered", edit(ChamferedGroove(), [](auto& r) { r.m_dToolUpHeight = -1; }), 0,
         MessageId::UpHeightNotPositive, nullptr},
    };
    for (const auto& c : cases) {
        CUnitGuard unit(c.unit);
        CLineParamManager record = c.record;
        QString message;
        EXPECT_EQ(record.Validate(message), c.id) << c.name;
        // Id and text have to agree: 0 comes with an empty message, a failure with a filled one.
        EXPECT_EQ(message.isEmpty(), c.id == 0) << c.name;
        if (c.textPart) {
            EXPECT_TRUE(message.contains(QString::fromLatin1(c.textPart))) << c.name << ": " << message.toStdString();
            // A leftover placeholder would mean that the value was never put into the translated
            // text.
            EXPECT_FALSE(message.contains(QStringLiteral("%s"))) << c.name;
        }
    }
}

TEST_F(LineChecks, CheckToolWantsAChamferToolOnlyForAChamferedGroove)
{
    const struct
    {
        const char* name;
        CLineParamManager record;
        // As the row names tell, 1 is a straight tool, 2 a chamfer tool and 3 a drill.
        int toolType;
        // Compared with the 2 mm depth of the plain groove: 2 is enough and 1.99 is not. For a
        // chamfer the comparison is skipped, so a length of 1 passes even at depth 30.
        double effectLength;
        int id;
    } cases[] = {
        {"straight tool for a chamfer", ChamferedGroove(), 1, 10, MessageId::SelectChamferTool},
        {"drill for a chamfer", ChamferedGroove(), 3, 10, MessageId::SelectChamferTool},
        {"chamfer tool never compared with the depth", [] { auto r = ChamferedGroove(); r.m_dDepth = 30; return r; }(), 2,
         1, 0},
        {"as long as the depth", Groove(), 1, 2, 0},
        {"shorter than the depth", Groove(), 1, 1.99, MessageId::ToolCannotCutDepth},
        {"chamfer tool long enough for a cut groove", Groove(), 2, 10, 0},
    };
    for (const auto& c : cases) {
        CLineParamManager record = c.record;
        QString message;
        // The diameter of 99 is the same in each row, so the verdicts differ through the record,
        // the tool type and the effective length alone.
        EXPECT_EQ(record.CheckTool(c.toolType, 99, c.effectLength, message), c.id) << c.name;
        EXPECT_EQ(message.isEmpty(), c.id == 0) << c.name;
    }
}

TEST(LineParamManager, PrepareTurnsTheSideIntoTheToolCentresDistance)
{
    const struct
    {
        // The side is a sign, not a distance. With a radius of 2, side -1 becomes an offset of -2
        // for a cut and stays -1 for a chamfer.
        double side;
        bool chamfer;
        double offset;
    } cases[] = {{1, false, 2}, {-1, false, -2}, {0, false, 0}, {1, true, 1}, {-1, true, -1}};
    for (const auto& c : cases) {
        CLineParamManager record;
        record.m_dOffset = c.side;
        record.m_bChamferEdge = c.chamfer;
        record.m_dToolRadius = 2;
        // Prepare writes its result over the side in the same field, so side, chamfer flag and
        // radius must be set before it runs.
        record.Prepare();
        EXPECT_EQ(record.m_dOffset, c.offset) << c.side << (c.chamfer ? " chamfer" : " cut");
    }
}

using CRecordingHost = CDisablingControlHost;

TEST(LineSwitcher, DisablesTheFieldsEachModeDoesNotUse)
{
    const struct
    {
        int mode;
        // Control ids in the order in which they are switched off; comparing the vectors checks
        // the order as well as the set.
        std::vector<int> controls;
    } cases[] = {
        {0, {3200, 3202, 3204, 3206, 3208, 3210, 3207}},
        {1, {3204, 3210, 3205, 3207}},
        {2, {}},
    };
    for (const auto& c : cases) {
        CRecordingHost host;
        CLineSwitcher().Switch(&host, c.mode, false);
        EXPECT_EQ(host.switched, c.controls) << "mode " << c.mode;
    }
}

TEST(LineToolSelector, KeepsStraightToolsForAGrooveAndChamferToolsForItsEdges)
{
    // The three lists run in parallel: entry i of types and values describes entry i of names.
    const QStringList names{"Flat 4", "V 90", "Drill 2", "V 60", "Flat 1"};
    const QStringList types{"1", "2", "3", "2", "1"};
    const QStringList values{"4.00", "3.00", "2.00", "6.00", "1.00"};
    const struct
    {
        int mode;
        QStringList kept;
    } cases[] = {
        {0, {"Flat 4", "Flat 1"}},
        {1, {"V 90", "V 60"}},
        {2, {}},
    };
    for (const auto& c : cases) {
        QStringList kept = names;
        // The name list alone is shortened. The other two keep their full length, so while names
        // are being removed their positions no longer match those of the types.
        CLineToolSelector().Select(c.mode, &kept, &types, &values, 6.0);
        EXPECT_EQ(kept, c.kept) << "mode " << c.mode;
    }
}

// A page with a groove from (0, 0) to (30, 0), 2 mm deep, on the given side.
CFakeMillingPage::Values LinePage(double side, bool chamferEdge)
{
    CFakeMillingPage::Values v;
    v.shapeType = ShapeType::Line;
    v.end = CVector(30, 0);
    v.depth = 2;
    v.toolUpHeight = 5;
    // The page gives the side as 1 or -1; the tool radius comes in later, with the chosen tool.
    v.offset = side;
    v.startExtension = 2;
    v.chamferEdge = chamferEdge;
    v.chamferWidth = 1;
    v.width = 4;
    v.grooveWidth = 4;
    return v;
}

TEST(LineFactory, ModeFollowsTheChamferOption)
{
    EXPECT_EQ(CLineFactory::GetInstance(), CLineFactory::GetInstance());
    const QStringList names{"Flat 4", "V 90"};
    const QStringList types{"1", "2"};
    const QStringList values{"4.00", "3.00"};
    for (const bool chamfer : {false, true}) {
        // A new factory for each option, so no mode is carried over from the previous round.
        CLineFactory factory;
        factory.Initialize();
        CFakeMillingPage page(LinePage(1, chamfer));
        // The chamfer option arrives here, so this has to come before the calls below that depend
        // on the mode.
        factory.GetParamFromPage(&page);

        CRecordingHost host;
        factory.SwitchControls(&host, false, 1.5);
        // The same counts as in the switcher's table: seven controls for mode 0, four for mode 1.
        EXPECT_EQ(host.switched.size(), chamfer ? 4u : 7u);
        QStringList kept = names;
        factory.SelectTools(&kept, &types, &values, 6);
        EXPECT_EQ(kept, QStringList{chamfer ? "V 90" : "Flat 4"});
        const auto calculator = factory.CreateCalcMillParam();
        EXPECT_NE(dynamic_cast<const CCalcuationMillParam*>(calculator.get()), nullptr);
    }
}

tagMILLPARAM Conditions()
{
    tagMILLPARAM conditions;
    // Rough and Finish differ in spindle speed, 8000 against 9000, so the speed found in a job
    // tells which set was used.
    conditions.Rough = {8000, 600, 300, 0.5, 1.0, 0.2, 0};
    conditions.Finish = {9000, 400, 200, 1.5, 0.8, 0, 0};
    return conditions;
}

// Runs the road of one cut through the factory into a file and reads the job back.
QByteArray RunThroughFactory(const CFakeMillingPage::Values& values, int toolType, double toolRadius,
                             double toolAngle)
{
    // The directory is deleted with its contents when the function returns, so the job is handed
    // back as bytes and not as a path.
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Output.prn"));
    CLineFactory factory;
    factory.Initialize();
    CFakeMillingPage page(values);
    factory.GetParamFromPage(&page);
    // Fastest feeds in mm/min, worked out from 60 and 30 mm/s.
    factory.SetMachineInfo(60 * 60, 30 * 60, 6);
    QString message;
    // EXPECT is used throughout because the ASSERT macros return without a value, which a function
    // returning bytes cannot do.
    EXPECT_EQ(factory.Validate(message), 0) << message.toStdString();
    // CheckTool wants a diameter, SetToolInfo further down a radius.
    EXPECT_EQ(factory.CheckTool(toolType, 2 * toolRadius, 10, message), 0) << message.toStdString();
    factory.SetMillParam(Conditions());
    factory.SetToolInfo(toolRadius, 10, toolAngle);
    factory.SetOrigin(CVector());
    EXPECT_TRUE(factory.Output(true, QString(), path));
    QByteArray bytes;
    EXPECT_TRUE(ReadJobFile(path, bytes));
    return bytes;
}

// The tool radius from the chosen tool moves the groove to the side the page asked for.
TEST_F(LineChecks, WritesAWholeGrooveJobToAFile)
{
    // Side 1 with a radius of 1.5 puts the tool centre at y -1.5, and the start extension of 2
    // makes x begin at -2. The box below therefore has no height, just a tolerance of 0.05.
    const CJobTrace job(RunThroughFactory(LinePage(1, false), 1, 1.5, 0));
    ASSERT_TRUE(job.Valid());
    EXPECT_TRUE(CheckFrame(job));
    EXPECT_TRUE(CheckFloor(job, -2.0));
    EXPECT_TRUE(CheckInside(job, InBox(-2, -1.5, 30, -1.5), 0.0, 0.05));
    EXPECT_EQ(job.SpindleSpeeds(), std::vector<int>{9000}) << "a groove is cut with the finishing conditions";
    // Levels run from high to low, so the last one is the bottom of the groove.
    EXPECT_NEAR(job.Levels(0.001).back(), -2.0, 1e-9);
}

TEST_F(LineChecks, WritesAWholeChamferedGrooveJobToAFile)
{
    const CJobTrace job(RunThroughFactory(LinePage(1, true), 2, 3, 45));
    ASSERT_TRUE(job.Valid());
    EXPECT_TRUE(CheckFrame(job));
    // The groove lies right of the line, y from -4 to 0; the tip travels 1 mm beyond each edge.
    EXPECT_TRUE(CheckInside(job, InBox(-2, -4, 30, 0), 0.0, 0.05));
    EXPECT_TRUE(CheckFloor(job, -2.0));
}

} // namespace
