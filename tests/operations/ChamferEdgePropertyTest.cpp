#include "libraries/DataFolder.h"
#include "libraries/MillParam.h"
#include "libraries/ToolLib.h"
#include "libraries/ToolSpec.h"
#include "operations/line/LineParamManager.h"
#include "operations/line/LinePathGenerator.h"
#include "operations/line/LinePostProcessor.h"
#include "tests/operations/HoleJobRun.h"
#include "tests/operations/PocketJobRun.h"
#include "tests/support/JobChecker.h"
#include "tests/support/JobRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

// Chamfer-the-edge jobs on the smallest shapes the checks accept, with both shipped V tools: the tip
// travels beyond the edge over the open side, which in a small hole, a narrow slot, groove or pocket
// is narrower than that overshoot. Every edge must still get its chamfer, and no more.
namespace {

constexpr double kCell = 0.05;

struct VTool
{
    double radius, halfAngle;
};

// Both shipped V tools: 6 mm across with a 45-degree half angle, 3 mm across with 30 degrees.
constexpr VTool kShippedVTools[] = {{3, 45}, {1.5, 30}};

// One edge to chamfer: the job, the stock around it with the open side already cut deep, the
// distance of a point from the edge (negative over the open side), and the stock around it.
struct Edge
{
    std::string name;
    std::function<bool(const VTool&, double width, QByteArray&)> run;
    std::function<void(CMaterialModel&)> open;
    std::function<double(double, double)> distance;
    double x0, y0, x1, y1;
    // Where the flank is checked; a sharp corner's chamfer is rounded by the cone and left out.
    std::function<bool(double, double)> flank = [](double, double) { return true; };
};

void SetChamfer(CAbstractParamManager& p, const VTool& tool, double width)
{
    p.m_bChamferEdge = true;
    p.m_dChamferWidth = width;
    p.m_dToolRadius = tool.radius;
    p.m_dToolAngle = tool.halfAngle;
    p.m_dToolEffectLength = 10;
}

Edge Hole(double R)
{
    return {QString::asprintf("hole of radius %.2f", R).toStdString(),
            [R](const VTool& tool, double w, QByteArray& bytes) {
                CHoleParamManager p = HoleRecord(R, tool.radius, 0.1, 0);
                SetChamfer(p, tool, w);
                CHolePathGenerator generator;
                return RunHoleJob(generator, p, bytes);
            },
            [R](CMaterialModel& stock) { stock.CutMove({10, 20, -20}, {10, 20, -20}, ToolShape::Flat(R)); },
            [R](double x, double y) { return std::hypot(x - 10, y - 20) - R; }, 10 - R - 7, 20 - R - 7, 10 + R + 7,
            20 + R + 7};
}

Edge Slot(double ry, double length)
{
    const double half = length / 2 - ry;
    return {QString::asprintf("slot %.2f wide, %.2f long", 2 * ry, length).toStdString(),
            [ry, length](const VTool& tool, double w, QByteArray& bytes) {
                CHoleParamManager p = SlotRecord(ry, length, tool.radius, 0.1, 0);
                SetChamfer(p, tool, w);
                CHolePathGenerator generator;
                return RunHoleJob(generator, p, bytes);
            },
            [ry, half](CMaterialModel& stock) {
                stock.CutMove({10 - half, 20, -20}, {10 + half, 20, -20}, ToolShape::Flat(ry));
            },
            [ry, half](double x, double y) {
                return std::hypot(std::max(std::fabs(x - 10) - half, 0.0), y - 20) - ry;
            },
            10 - length / 2 - 7, 20 - ry - 7, 10 + length / 2 + 7, 20 + ry + 7};
}

// A groove of width W to the right of the line from (0, 0) to (20, 0).
Edge Groove(double W)
{
    return {QString::asprintf("groove %.2f wide", W).toStdString(),
            [W](const VTool& tool, double w, QByteArray& bytes) {
                CLineParamManager p;
                tagMILLPARAM mp;
                mp.Rough = {8000, 600, 300, 0.5, 1.0, 0.1, 0};
                mp.Finish = {9000, 400, 200, 0.3, 0.5, 0, 0};
                p.SetMillParam(mp);
                p.SetMachineInfo(3600, 1800, 6);
                p.m_nShapeType = ShapeType::Line;
                p.m_vEnd = CVector(20, 0);
                p.m_dOffset = 1;
                p.m_dWidth = W;
                p.m_dToolUpHeight = 3;
                SetChamfer(p, tool, w);
                p.Prepare();
                CLinePathGenerator generator;
                return RunJobInMemory<CLinePostProcessor>(generator, p, bytes);
            },
            [W](CMaterialModel& stock) { stock.Lower(-8, -W, 28, 0, -20); },
            // Along the middle of the line only: its ends are not chamfered.
            [W](double, double y) { return y >= -W / 2 ? y : -W - y; }, 4, -W - 7, 16, 7};
}

Edge PocketCircle(double radius)
{
    return {QString::asprintf("round pocket of radius %.2f", radius).toStdString(),
            [radius](const VTool& tool, double w, QByteArray& bytes) {
                CPocketParamManager p =
                    PocketRecord({.shape = ShapeType::Circle, .x0 = 10, .y0 = 20, .rx = radius, .ry = radius});
                SetChamfer(p, tool, w);
                CPocketPathGenerator generator;
                return RunPocketJob(generator, p, bytes);
            },
            [radius](CMaterialModel& stock) { stock.CutMove({10, 20, -20}, {10, 20, -20}, ToolShape::Flat(radius)); },
            [radius](double x, double y) { return std::hypot(x - 10, y - 20) - radius; }, 10 - radius - 7,
            20 - radius - 7, 10 + radius + 7, 20 + radius + 7};
}

Edge PocketRectangle(double width)
{
    return {QString::asprintf("pocket %.2f wide", width).toStdString(),
            [width](const VTool& tool, double w, QByteArray& bytes) {
                CPocketParamManager p = PocketRecord({.x0 = 0, .y0 = 0, .x1 = 12, .y1 = width});
                SetChamfer(p, tool, w);
                CPocketPathGenerator generator;
                return RunPocketJob(generator, p, bytes);
            },
            [width](CMaterialModel& stock) { stock.Lower(0, 0, 12, width, -20); },
            [width](double x, double y) {
                const double dx = std::max({-x, 0.0, x - 12}), dy = std::max({-y, 0.0, y - width});
                if (dx > 0 || dy > 0)
                    return std::hypot(dx, dy);
                return -std::min({x, 12 - x, y, width - y});
            },
            -7, -7, 19, width + 7, [](double x, double) { return x >= 2 && x <= 10; }};
}

void CheckChamfer(const Edge& edge, const VTool& tool, double w)
{
    SCOPED_TRACE(edge.name + QString::asprintf(", chamfer %.2f, V tool radius %.1f, half angle %.0f", w,
                                               tool.radius, tool.halfAngle)
                                 .toStdString());
    QByteArray bytes;
    ASSERT_TRUE(edge.run(tool, w, bytes));
    const CJobTrace job(bytes);
    ASSERT_TRUE(job.Valid());
    EXPECT_TRUE(CheckFrame(job));
    EXPECT_TRUE(CheckNoFastEntry(job, 0.0, 1800));

    CMaterialModel stock(edge.x0, edge.y0, edge.x1, edge.y1, 0.0, kCell);
    edge.open(stock);
    stock.Cut(job, ToolShape::V(tool.radius, tool.halfAngle));
    const double tanA = std::tan(tool.halfAngle * M_PI / 180);
    const auto within = [&edge](double lo, double hi) {
        return [&edge, lo, hi](double x, double y) {
            const double d = edge.distance(x, y);
            return d >= lo && d <= hi;
        };
    };
    // Chords of round outlines may fall a little inside them.
    const double slack = 0.03;
    const auto flank = [&edge, band = within(slack, w - slack)](double x, double y) {
        return edge.flank(x, y) && band(x, y);
    };
    EXPECT_TRUE(stock.CheckHeights(flank,
                                   [&](double x, double y) { return -(w - edge.distance(x, y)) / tanA; },
                                   (0.02 + slack) / tanA))
        << "the flank";
    EXPECT_TRUE(stock.CheckHeights(within(w + slack, 1e9), 0.0, 1e-9)) << "nothing beyond the chamfer";
}

TEST(ChamferEdgeProperties, TheSmallestShapesGetTheirChamferAndNoMore)
{
    const Edge edges[] = {Hole(0.3), Hole(0.8), Hole(2.5),   Slot(0.4, 5), Groove(0.5), Groove(1.2),
                          Groove(4), PocketCircle(0.6), PocketRectangle(1.2)};
    for (const Edge& edge : edges) {
        for (const VTool& tool : kShippedVTools) {
            for (const double w : {0.3, 1.0})
                CheckChamfer(edge, tool, w);
        }
    }
}

// The shipped V tools are named by the full angle of their V ("V-Cutter 90"); their profiles hold the
// angle the toolpath works with, half of it. A job made from each profile, cut with the tool the name
// describes, must give the chamfer asked for.
TEST(ChamferEdgeProperties, ShippedVCuttersChamferAsTheirProfilesSay)
{
    const QDir lib(CDataFolder::ShippedProfileFolder());
    int found = 0;
    for (const QString& file : lib.entryList({QStringLiteral("tol_*.xml")}, QDir::Files, QDir::Name)) {
        tagTOOLSPEC spec;
        ASSERT_TRUE(ReadToolProfile(lib.filePath(file), spec, {})) << file.toStdString();
        if (spec.ToolType != TOOL_TYPE_CHAMFER)
            continue;
        ++found;
        const QRegularExpressionMatch named = QRegularExpression(QStringLiteral("(\\d+)$")).match(spec.ToolName);
        ASSERT_TRUE(named.hasMatch()) << spec.ToolName.toStdString();
        const double fullAngle = named.captured(1).toDouble();
        EXPECT_DOUBLE_EQ(spec.RadiusAngle, fullAngle / 2) << spec.ToolName.toStdString();

        SCOPED_TRACE(spec.ToolName.toStdString());
        const double R = 4, w = 0.5;
        CHoleParamManager p = HoleRecord(R, spec.Diameter / 2, 0.1, 0);
        p.m_bChamferEdge = true;
        p.m_dChamferWidth = w;
        p.m_dToolAngle = spec.RadiusAngle;
        p.m_dToolEffectLength = spec.EffectLength;
        QByteArray bytes;
        CHolePathGenerator generator;
        ASSERT_TRUE(RunHoleJob(generator, p, bytes)) << "a shipped V tool makes a job";
        const CJobTrace job(bytes);
        ASSERT_TRUE(job.Valid());
        CMaterialModel stock(0, 10, 20, 30, 0.0, kCell);
        stock.CutMove({10, 20, -20}, {10, 20, -20}, ToolShape::Flat(R));
        stock.Cut(job, ToolShape::V(spec.Diameter / 2, fullAngle / 2));
        const double tanA = std::tan(fullAngle / 2 * M_PI / 180);
        const auto ring = [R](double from, double to) {
            return [R, from, to](double x, double y) {
                const double d = std::hypot(x - 10, y - 20) - R;
                return d >= from && d <= to;
            };
        };
        EXPECT_TRUE(stock.CheckHeights(ring(0.05, w - 0.05),
                                       [&](double x, double y) { return -(w - (std::hypot(x - 10, y - 20) - R)) / tanA; },
                                       0.05 / tanA))
            << "the flank";
        EXPECT_TRUE(stock.CheckHeights(ring(w + 0.05, 1e9), 0.0, 1e-9)) << "nothing beyond the chamfer";
    }
    EXPECT_EQ(found, 2) << "both shipped V tools";
}

} // namespace
