/*
 * Checks the chamfer operation in steps: the record's own checks, the field switcher and tool
 * filter, the offset outline, and whole jobs. The job tests fill a CChamferParamManager, let
 * CChamferPathGenerator send its moves to a CChamferPostProcessor, then replay the bytes through
 * CJobTrace and CMaterialModel, so a job is judged by the shape it cuts and not by its exact text.
 * The last test takes the same route through CChamferFactory, from page values to a file.
 */
#include "common/MessageIds.h"
#include "libraries/MillParam.h"
#include "operations/CalcuationMillParam.h"
#include "operations/ControlHost.h"
#include "operations/chamfer/ChamferFactory.h"
#include "operations/chamfer/ChamferParamManager.h"
#include "operations/chamfer/ChamferPathGenerator.h"
#include "operations/chamfer/ChamferPostProcessor.h"
#include "operations/chamfer/ChamferSwitcher.h"
#include "operations/chamfer/ChamferToolSelector.h"
#include "tests/support/FakeMillingPage.h"
#include "tests/support/JobChecker.h"
#include "tests/support/LanguageBundle.h"
#include "tests/support/MemoryStream.h"
#include "tests/support/RecordingControlHost.h"
#include "tests/support/UnitGuard.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double kMaxXY = 3600, kMaxZ = 1800; // machine's fastest feeds, mm/min

// An edge from (0, 0) to (10, 0), chamfered 1 mm wide on the given side (1 left, 2 right).
CChamferParamManager Edge(int side = 1)
{
    CChamferParamManager r;
    r.m_nShapeType = ShapeType::Line;
    r.m_vEnd = CVector(10, 0);
    r.m_dWidth = 1;
    r.m_dChamferWidth = 1;
    r.m_nChamferSide = side;
    r.m_dToolUpHeight = 5;
    r.m_bChamferEdge = true;
    return r;
}

TEST(ChamferChecks, ValidateRunsItsChecksInOrder)
{
    CLanguageBundleGuard bundle(1033);
    ASSERT_TRUE(bundle.loaded);
    // A row starts from the valid edge and changes only what it names. Two rows carry several
    // faults to pin the order: the zero-length edge also has width 0 and tool-up height 0 yet
    // reports StartEqualsEnd, and width 0 with height 0 reports the width.
    const auto edit = [](auto change) {
        CChamferParamManager r = Edge();
        change(r);
        return r;
    };
    const struct
    {
        const char* name;
        CChamferParamManager record;
        int unit;
        int id;
    } cases[] = {
        {"edge, no depth needed", Edge(), 0, 0},
        {"edge of length zero", edit([](auto& r) { r.m_vEnd = CVector(); r.m_dWidth = 0; r.m_dToolUpHeight = 0; }), 0,
         MessageId::StartEqualsEnd},
        {"width 5", edit([](auto& r) { r.m_dWidth = 5; }), 0, 0},
        {"width above 5", edit([](auto& r) { r.m_dWidth = 5.001; }), 0, MessageId::ChamferWidthRangeMm},
        {"width zero", edit([](auto& r) { r.m_dWidth = 0; r.m_dToolUpHeight = 0; }), 0, MessageId::ChamferWidthRangeMm},
        {"width zero, inch", edit([](auto& r) { r.m_dWidth = 0; }), 1, MessageId::ChamferWidthRangeInch},
        {"the width is read, not the chamfer width", edit([](auto& r) { r.m_dChamferWidth = 9; }), 0, 0},
        {"tool-up height zero", edit([](auto& r) { r.m_dToolUpHeight = 0; }), 0, MessageId::UpHeightNotPositive},
    };
    for (const auto& c : cases) {
        // Width 0 is refused in both units, but the unit decides the id: ChamferWidthRangeMm for
        // 0, ChamferWidthRangeInch for 1.
        CUnitGuard unit(c.unit);
        CChamferParamManager record = c.record;
        QString message;
        EXPECT_EQ(record.Validate(message), c.id) << c.name;
        EXPECT_EQ(message.isEmpty(), c.id == 0) << c.name;
    }
}

TEST(ChamferChecks, OnlyAChamferToolCutsAChamfer)
{
    CLanguageBundleGuard bundle(1033);
    CChamferParamManager record = Edge();
    // A depth of 50 is far beyond the effect length of 1 given below, yet type 2 has to pass: the
    // tool type alone decides here.
    record.m_dDepth = 50;
    for (const int type : {1, 2, 3}) {
        QString message;
        EXPECT_EQ(record.CheckTool(type, 6, 1, message), type == 2 ? 0 : MessageId::SelectChamferTool) << type;
        EXPECT_EQ(message.isEmpty(), type == 2) << type;
    }
}

using CRecordingHost = CDisablingControlHost;

TEST(ChamferSwitcherAndSelector, SameFieldsAndToolsInEveryMode)
{
    const QStringList names{"Flat 4", "V 90", "Drill 2", "V 60"};
    const QStringList types{"1", "2", "3", "2"};
    const QStringList values{"4.00", "3.00", "2.00", "6.00"};
    for (const int mode : {0, 1, 3}) {
        CRecordingHost host;
        CChamferSwitcher().Switch(&host, mode, false);
        EXPECT_EQ(host.switched, (std::vector<int>{3204, 3210, 3205, 3207})) << mode;
        // Select shortens the name list in place while types and values stay whole, so each mode
        // needs a fresh copy. V 60 has the value 6.00, equal to the limit 6, and stays.
        QStringList kept = names;
        CChamferToolSelector().Select(mode, &kept, &types, &values, 6);
        EXPECT_EQ(kept, (QStringList{"V 90", "V 60"})) << mode;
    }
}

// A positive offset moves the edge to the right of start-to-end and a negative one to the left,
// whichever way the outline then runs. The edge points along +X, so offset 1 gives y = -1 and
// offset -2 gives y = 2. Side 2 runs start to end, side 1 end to start, and m_bReverse swaps
// either.
TEST(ChamferOutline, TheEdgeMovesToTheRightByTheOffsetAndRunsTheWayOfItsSide)
{
    const struct
    {
        const char* name;
        int side;
        bool reverse;
        double d;
        CVector from, to;
    } cases[] = {
        {"right", 2, false, 1, {0, -1}, {10, -1}},
        {"left", 1, false, 1, {10, -1}, {0, -1}},
        {"left, offset to the left", 1, false, -2, {10, 2}, {0, 2}},
        {"right, reversed", 2, true, 1, {10, -1}, {0, -1}},
        {"left, reversed", 1, true, 1, {0, -1}, {10, -1}},
    };
    for (const auto& c : cases) {
        CChamferParamManager record = Edge(c.side);
        record.m_bReverse = c.reverse;
        CChamferPathGenerator generator;
        ASSERT_TRUE(generator.MakeOutline(&record, c.d, true)) << c.name;
        EXPECT_EQ(generator.OutlineCount(), 1) << c.name;
        ASSERT_EQ(generator.Outline().GetSize(), 2) << c.name;
        EXPECT_EQ(generator.Outline()[0], c.from) << c.name;
        EXPECT_EQ(generator.Outline()[1], c.to) << c.name;
    }
}

// A chamfer job of an edge with the tool and conditions of the cut dialog.
CChamferParamManager Chamfer(const CVector& start, const CVector& end, int side, double width, double toolRadius,
                             double angle)
{
    CChamferParamManager p = Edge(side);
    tagMILLPARAM mp;
    // The first two values of a set are spindle speed and XY feed; the fifth is the depth of cut
    // and the sixth the allowance, 0.2 for roughing and 0 for finishing.
    mp.Rough = {8000, 600, 300, 0.5, 1.0, 0.2, 0};
    mp.Finish = {9000, 400, 200, 0.3, 0.5, 0, 0};
    p.SetMillParam(mp);
    p.SetMachineInfo(kMaxXY, kMaxZ, 6);
    p.m_vStart = start;
    p.m_vEnd = end;
    p.m_dWidth = p.m_dChamferWidth = width;
    p.m_dToolUpHeight = 2;
    p.m_dToolRadius = toolRadius;
    p.m_dToolAngle = angle;
    p.m_dToolEffectLength = 10;
    return p;
}

bool RunChamfer(CChamferParamManager& record, QByteArray& bytes)
{
    CChamferPostProcessor writer;
    writer.AttachStream(std::make_unique<CMemoryStream>(&bytes));
    CChamferPathGenerator generator;
    return generator.Execute(&record, &writer);
}

TEST(ChamferJob, AnEdgeWithoutLengthWritesNothing)
{
    // Validate is not called here, so the refusal comes from Execute itself, and it has to come
    // before the first byte: not even a job header may go out.
    CChamferParamManager record = Chamfer(CVector(3, 3), CVector(3, 3), 2, 1, 3, 45);
    QByteArray bytes;
    EXPECT_FALSE(RunChamfer(record, bytes));
    EXPECT_TRUE(bytes.isEmpty());
}

// Seeded random edges in any direction, on either side: the stock lies on the chamfered side of the
// edge, open space on the other; the job cuts the chamfer's flank from the edge to its width and
// touches nothing beyond it.
TEST(ChamferJob, RandomEdgesAreChamferedOnTheirSide)
{
    // The fixed seed repeats the same twelve edges on each run, though another standard library
    // may draw different ones from it. Adding or moving a draw shifts the later cases.
    std::mt19937 rng(7031);
    const auto U = [&rng](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    for (int n = 0; n < 12; ++n) {
        const int side = 1 + static_cast<int>(rng() % 2);
        const double heading = U(0, 2 * 3.14159265358979), length = U(3, 12);
        const CVector start(U(-3, 3), U(-3, 3));
        const CVector end(start.x + length * std::cos(heading), start.y + length * std::sin(heading));
        // These ranges keep the job within the tool's 10 mm effect length: the deepest case, width
        // 3 at 25 degrees, has its floor (3 + 1) / tan 25 = 8.6 mm down.
        const double w = U(0.2, 3), R = U(0.8, 3), angle = U(25, 60);
        SCOPED_TRACE(testing::Message() << "side " << side << " (" << start.x << ", " << start.y << ")-(" << end.x << ", "
                                        << end.y << ") w " << w << " R " << R << " angle " << angle);
        CChamferParamManager record = Chamfer(start, end, side, w, R, angle);
        QByteArray bytes;
        ASSERT_TRUE(RunChamfer(record, bytes));
        const CJobTrace job(bytes);
        ASSERT_TRUE(job.Valid());
        EXPECT_TRUE(CheckFrame(job));
        EXPECT_TRUE(CheckFloor(job, -record.GetChamferMinDepth(angle)));
        EXPECT_TRUE(CheckNoFastEntry(job, 0.0, kMaxXY));
        EXPECT_TRUE(CheckSpindleOnBelow(job, 0.0));

        // Signed distance from the edge's line toward the chamfered side, and position along it.
        const double ux = (end.x - start.x) / length, uy = (end.y - start.y) / length;
        const double toward = side == 2 ? 1.0 : -1.0; // right of the travel direction is +
        // The cross product with (ux, uy) is positive to the right of travel. For an edge along +X
        // from the origin, a point at y = -1 gives 0 - (-1) * 1 = 1; side 1 flips the sign so that
        // its stock is positive too.
        const auto across = [&](double x, double y) { return toward * ((x - start.x) * uy - (y - start.y) * ux); };
        const auto along = [&](double x, double y) { return (x - start.x) * ux + (y - start.y) * uy; };
        const double tanA = std::tan(angle * 3.14159265358979 / 180);

        const double margin = R + w + 2;
        CMaterialModel stock(std::min(start.x, end.x) - margin, std::min(start.y, end.y) - margin,
                             std::max(start.x, end.x) + margin, std::max(start.y, end.y) + margin, 0.0, 0.05);
        // The open side, already cut away, is out of the model: only the stock is checked.
        stock.Cut(job, ToolShape::V(R, angle));
        // The sampled area keeps 0.5 mm from both ends and 0.05 mm from the two long borders, so
        // only the sloped flank is measured.
        const auto inner = [&](double x, double y) {
            const double a = along(x, y), s = across(x, y);
            return a > 0.5 && a < length - 0.5 && s >= 0.05 && s <= w - 0.05;
        };
        // The flank rises from w / tan A below the top at the edge to 0 at distance w. With w = 1
        // and 45 degrees, a point 0.25 from the edge has to lie at -(1 - 0.25) / 1 = -0.75.
        EXPECT_TRUE(stock.CheckHeights(inner, [&](double x, double y) { return -(w - across(x, y)) / tanA; }, 0.03));
        EXPECT_TRUE(stock.CheckHeights([&](double x, double y) { return across(x, y) > w + 0.05; }, 0.0, 1e-9))
            << "nothing cut beyond the chamfer";
    }
}

TEST(ChamferFactory, WritesAWholeChamferJobFromThePage)
{
    CLanguageBundleGuard bundle(1033);
    EXPECT_EQ(CChamferFactory::GetInstance(), CChamferFactory::GetInstance());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Output.prn"));

    CFakeMillingPage::Values v;
    v.shapeType = ShapeType::Line;
    v.start = CVector(0, 0);
    v.end = CVector(0, 20);
    v.chamferSide = 2; // right of travelling up: the stock lies at x > 0
    v.chamferEdge = true;
    v.width = v.chamferWidth = 1.5;
    v.toolUpHeight = 5;
    CChamferFactory factory;
    factory.Initialize();
    CFakeMillingPage page(v);
    factory.GetParamFromPage(&page);
    factory.SetMachineInfo(kMaxXY, kMaxZ, 6);
    QString message;
    ASSERT_EQ(factory.Validate(message), 0) << message.toStdString();
    ASSERT_EQ(factory.CheckTool(2, 6, 10, message), 0) << message.toStdString();
    EXPECT_TRUE(factory.ConfirmDepth(45)) << "no depth to confirm";
    const auto calculator = factory.CreateCalcMillParam();
    EXPECT_NE(dynamic_cast<const CCalcuationMillParam*>(calculator.get()), nullptr);
    CRecordingHost host;
    factory.SwitchControls(&host, false, 3);
    EXPECT_EQ(host.switched.size(), 4u);

    tagMILLPARAM conditions;
    conditions.Rough = {8000, 600, 300, 0.5, 1.0, 0.2, 0};
    conditions.Finish = {9000, 400, 200, 0.3, 0.5, 0, 0};
    factory.SetMillParam(conditions);
    factory.SetToolInfo(3, 10, 45);
    factory.SetOrigin(CVector());
    ASSERT_TRUE(factory.Output(true, QString(), path));

    QByteArray bytes;
    ASSERT_TRUE(ReadJobFile(path, bytes));
    const CJobTrace job(bytes);
    ASSERT_TRUE(job.Valid());
    EXPECT_TRUE(CheckFrame(job));
    EXPECT_TRUE(CheckFloor(job, -2.5)); // (1.5 + 1) / tan 45
    // The edge lies on x = 0 from y = 0 to 20, so the flank covers x from 0 to 1.5. At 45 degrees
    // the tangent is 1, and the height at x = 0.5 is -(1.5 - 0.5) = -1. From x = 1.55 on the stock
    // must be untouched, past the ends of the edge as well.
    CMaterialModel stock(-5, -3, 6, 23, 0.0, 0.05);
    stock.Cut(job, ToolShape::V(3, 45));
    EXPECT_TRUE(stock.CheckHeights(InBox(0.05, 0.5, 1.45, 19.5), [](double x, double) { return -(1.5 - x); }, 0.03));
    EXPECT_TRUE(stock.CheckHeights(InBox(1.55, -3, 6, 23), 0.0, 1e-9));
}

} // namespace
