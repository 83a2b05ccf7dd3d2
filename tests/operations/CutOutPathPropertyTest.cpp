/*
 * Draws random cut-outs and a few fixed ones, runs each through the path generator and
 * post-processor into memory, and checks both the written moves and a simulated block of stock
 * against the shape's geometry. A Job is turned into a parameter record, the record into bytes,
 * and the bytes are read back as a trace of moves. Plain cut-outs all pass through CheckJob, while
 * the chamfer test builds on the same record but measures a sloped flank instead of a slot. The
 * engines have constant seeds, so a draw that is added or moved changes the values that follow it.
 */
#include "libraries/MillParam.h"
#include "operations/cutout/CutOutParamManager.h"
#include "operations/cutout/CutOutPathGenerator.h"
#include "operations/cutout/CutOutPostProcessor.h"
#include "tests/operations/CutOutShapes.h"
#include "tests/support/JobChecker.h"
#include "tests/support/JobRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

namespace {

constexpr double kMaxXY = 3600, kMaxZ = 1800; // machine's fastest feeds, mm/min
constexpr double kRounding = 0.008;           // device units of 0.01 mm, in x and y together
constexpr double kCell = 0.1;                 // resolution of the stock model

// A random cut-out with its tool and conditions, anywhere in what the checks and the cut dialog
// accept: corners rounded with unequal radii, an allowance up to the tool's diameter.
struct Job
{
    CutOutShape shape;
    double top = 0, depth = 0, up = 0, R = 0, allowance = 0, Rp = 0, Fp = 0;
    int roughSpindle = 8000, finishSpindle = 8000, stocker = 0;

    // Depth counts downwards from the top as a positive number: top 1 with depth 2.5 gives a
    // bottom at -1.5.
    double Bottom() const { return top - depth; }
    std::string Describe() const
    {
        return QString::asprintf("shape %d (%.3f, %.3f)-(%.3f, %.3f) radii (%.3f, %.3f) top %.3f depth %.3f up %.3f "
                                 "R %.3f allowance %.3f Rp %.3f Fp %.3f spindles %d/%d",
                                 shape.type, shape.x0, shape.y0, shape.x1, shape.y1, shape.rx, shape.ry, top, depth, up,
                                 R, allowance, Rp, Fp, roughSpindle, finishSpindle)
            .toStdString();
    }
};

Job RandomJob(std::mt19937& rng, int type)
{
    const auto U = [&rng](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    Job k;
    k.shape.type = type;
    k.R = U(0.8, 2.0);
    // Drawn as a multiple of the radius, so it depends on R being set first: R 1.5 gives an
    // allowance between 0 and 3.
    k.allowance = U(0.0, 2.0) * k.R;
    k.Rp = U(0.4, 1.2);
    k.Fp = U(0.4, 3.0);
    k.up = U(0.5, 3.0);
    k.top = rng() % 2 ? 0.0 : U(-2.0, 3.0);
    k.depth = U(0.3, 2.5);
    // About half the jobs finish at another speed than they rough at, so jobs with and without a
    // speed change are both drawn.
    if (rng() % 2)
        k.finishSpindle = 10000;
    k.stocker = static_cast<int>(rng() % 3);
    k.shape.x0 = U(-5, 5);
    k.shape.y0 = U(-5, 5);
    // Circles and ellipses leave x1 and y1 at 0, since (x0, y0) is their centre and the radii give
    // their size.
    if (type == ShapeType::Rectangle || type == ShapeType::RoundRectangle) {
        k.shape.x1 = k.shape.x0 + U(0.5, 14);
        k.shape.y1 = k.shape.y0 + U(0.5, 14);
        if (type == ShapeType::RoundRectangle) {
            const double side = std::min(k.shape.x1 - k.shape.x0, k.shape.y1 - k.shape.y0);
            // At most half the shorter side, so that the two corners on a side never overlap: a
            // side of 4 gives radii from 0.08 to 2.
            k.shape.rx = U(0.02, 0.5) * side;
            k.shape.ry = rng() % 4 == 0 ? k.shape.rx : U(0.02, 0.5) * side;
        }
    } else if (type == ShapeType::Circle) {
        k.shape.rx = k.shape.ry = U(0.3, 7);
    } else {
        // Draws both radii again until they differ by at least 0.3, so that an ellipse is never
        // almost a circle.
        do {
            k.shape.rx = U(0.5, 8);
            k.shape.ry = U(0.5, 8);
        } while (std::fabs(k.shape.rx - k.shape.ry) < 0.3);
    }
    return k;
}

CCutOutParamManager Record(const Job& k)
{
    CCutOutParamManager p;
    tagMILLPARAM mp;
    // The cutting feeds stay well below kMaxZ, so the stock check can tell a fast move by its
    // speed alone. The allowance goes into the roughing set; the finishing set has 0 in its place.
    mp.Rough = {k.roughSpindle, 600, 300, 1.0, k.Rp, k.allowance, 0};
    mp.Finish = {k.finishSpindle, 400, 200, 1.0, k.Fp, 0, 0};
    p.SetMillParam(mp);
    p.SetMachineInfo(kMaxXY, kMaxZ, 6);
    p.m_nShapeType = k.shape.type;
    p.m_vStart = CVector(k.shape.x0, k.shape.y0, k.top);
    p.m_vEnd = CVector(k.shape.x1, k.shape.y1, k.top);
    p.m_vSize = CVector(k.shape.rx, k.shape.ry);
    p.m_dDepth = k.depth;
    p.m_dToolUpHeight = k.up;
    p.m_dToolRadius = k.R;
    p.m_nStockerNo = k.stocker;
    return p;
}

bool RunJob(CCutOutParamManager& record, QByteArray& bytes)
{
    // Each job gets a generator of its own, so no state of an earlier job can reach it.
    CCutOutPathGenerator generator;
    return RunJobInMemory<CCutOutPostProcessor>(generator, record, bytes);
}

CMaterialModel Stock(const Job& k, double reach)
{
    // The block is the shape's bounding box widened by reach on every side. Round shapes span
    // their centre plus and minus the radii: a circle at x 2 of radius 3 with reach 5 gives x from
    // -6 to 10.
    const CutOutShape& s = k.shape;
    const bool round = s.type == ShapeType::Circle || s.type == ShapeType::Ellipse;
    const double x0 = round ? s.x0 - s.rx : s.x0, x1 = round ? s.x0 + s.rx : s.x1;
    const double y0 = round ? s.y0 - s.ry : s.y0, y1 = round ? s.y0 + s.ry : s.y1;
    return CMaterialModel(x0 - reach, y0 - reach, x1 + reach, y1 + reach, k.top, kCell);
}

// Cuts the stock move by move; a move at the fastest feed must not touch any stock left under the
// tool (a cell's width inside its edge). Retracts straight up are exempt.
testing::AssertionResult CutWithoutFastMovesIntoStock(const CJobTrace& job, CMaterialModel& stock, double R,
                                                      double top)
{
    const double r = R - kCell;
    for (const JobMove& mv : job.Moves()) {
        const bool retract = mv.LengthXY() == 0 && mv.to.z > mv.from.z;
        // kMaxZ is the lower of the two fastest feeds, so this catches fast plunges as well as
        // fast travel in XY. A move that stays at or above the top cannot meet stock and is
        // skipped.
        if (mv.speed >= kMaxZ && !retract && std::min(mv.from.z, mv.to.z) < top) {
            const double length = std::max(mv.LengthXY(), std::fabs(mv.to.z - mv.from.z));
            // Samples lie no more than a cell apart in XY and in Z: a move of 1.05 mm takes 11
            // steps and 12 points, both ends included. The minimum of 1 keeps a move of no length
            // from dividing by zero below.
            const int samples = std::max(1, static_cast<int>(std::ceil(length / kCell)));
            for (int s = 0; s <= samples; ++s) {
                const double t = static_cast<double>(s) / samples;
                const double px = mv.from.x + t * (mv.to.x - mv.from.x), py = mv.from.y + t * (mv.to.y - mv.from.y);
                const double pz = mv.from.z + t * (mv.to.z - mv.from.z);
                // Compares the points of a grid over the tool's disc with the tool's height at
                // this sample. The kRounding margin lets the tool pass over a floor already cut to
                // the same height.
                for (double dx = -r; dx <= r; dx += kCell)
                    for (double dy = -r; dy <= r; dy += kCell)
                        if (dx * dx + dy * dy <= r * r && stock.HeightAt(px + dx, py + dy) > pz + kRounding)
                            return testing::AssertionFailure()
                                   << job.Where(mv.line).toStdString() << " runs into stock at the fastest feed";
            }
        }
        // Cut only after the check, so that a move is tested against what earlier moves left. In
        // the other order a move would clear its own way and the check could not fail.
        stock.CutMove(mv.from, mv.to, ToolShape::Flat(R));
    }
    return testing::AssertionSuccess();
}

// A failed ASSERT leaves just this function, so the callers' loops go on with the next job. The
// trace adds the job's values to every failure.
void CheckJob(const Job& k)
{
    SCOPED_TRACE(k.Describe());
    CCutOutParamManager p = Record(k);
    QByteArray bytes;
    ASSERT_TRUE(RunJob(p, bytes));
    const CJobTrace job(bytes);
    ASSERT_TRUE(job.Valid());
    EXPECT_TRUE(CheckFrame(job));
    EXPECT_TRUE(CheckFloor(job, k.Bottom()));
    EXPECT_TRUE(CheckSpindleOnBelow(job, k.top));
    EXPECT_TRUE(CheckNoFastEntry(job, k.top, kMaxZ));
    EXPECT_TRUE(CheckDescentAngle(job, k.top, 5.0));
    EXPECT_EQ(job.End().stocker, 0) << "the tool went back to its stocker";

    // Offset ellipses follow chords of the curve, so they may come a hair closer.
    const double slack = kRounding + (k.shape.type == ShapeType::Ellipse ? 0.01 * k.R : 0.0);
    // The 1e9 stands for no outer limit, so only the near edge counts: with R 1.5 around a
    // rectangle the band starts 1.492 mm outside the outline.
    EXPECT_TRUE(CheckInside(job, k.shape.Band(k.R - slack, 1e9), k.top)) << "the tool keeps its radius off the piece";

    // A tool centre at R from the outline cuts out to 2R; the allowance and 1 mm more keep uncut
    // stock beyond that. R 1.5 with allowance 0.5 gives a reach of 4.5.
    CMaterialModel stock = Stock(k, 2 * k.R + k.allowance + 1);
    EXPECT_TRUE(CutWithoutFastMovesIntoStock(job, stock, k.R, k.top));
    // A cell crossed by an edge may have either height, so the bands keep a cell plus the slack
    // away from it. With R 1.5 on a rectangle the piece is checked from 0.108 mm inside the
    // outline, and the floor from 0.108 to 2.892 mm outside.
    EXPECT_TRUE(stock.CheckHeights(k.shape.Band(-1e9, -slack - kCell), k.top, 1e-9)) << "the piece is untouched";
    EXPECT_TRUE(stock.CheckHeights(k.shape.Band(slack + kCell, 2 * k.R - slack - kCell), k.Bottom(), 0.012))
        << "the slot around the piece reaches the bottom";
}

TEST(CutOutJobProperties, RandomCutOutsAreCutSafelyAroundThePiece)
{
    std::mt19937 rng(20240611);
    // Twelve rounded rectangles and six of each other shape make 30 jobs. They share one engine,
    // so the order of the types also decides which jobs are drawn.
    for (const int type : {ShapeType::Rectangle, ShapeType::RoundRectangle, ShapeType::Circle, ShapeType::Ellipse})
        for (int i = 0; i < (type == ShapeType::RoundRectangle ? 12 : 6); ++i)
            CheckJob(RandomJob(rng, type));
}

// Corners rounded with unequal radii, and a narrow ellipse: the tool keeps its radius from every point
// of the elliptic arcs, also where they bend sharply.
TEST(CutOutJobProperties, EllipticCornersAreNotCutInto)
{
    Job k;
    k.shape = {.type = ShapeType::RoundRectangle, .x0 = 0, .y0 = 0, .x1 = 20, .y1 = 12, .rx = 5, .ry = 1.2};
    k.depth = 1;
    k.up = 2;
    k.R = 1.5;
    k.allowance = 0.3;
    k.Rp = 1;
    k.Fp = 1;
    Job narrow = k;
    // At its tips the curve's radius is 0.5 * 0.5 / 3.4, about 0.07 mm, far below the tool radius
    // of 1.6.
    narrow.shape = {.type = ShapeType::Ellipse, .x0 = 2, .y0 = 3, .rx = 3.4, .ry = 0.5};
    narrow.R = 1.6;
    narrow.allowance = 2.2;
    for (const Job& job : {k, narrow})
        CheckJob(job);
}

// The V tool chamfers the piece's top edge from outside: the flank runs from the chamfer width
// inside the outline at the top down to the outline. Both shipped V tools (radius 3 mm, half angle
// 45 degrees; radius 1.5 mm, half angle 30), chamfers wider than one tool position, corners rounded
// with unequal radii.
TEST(CutOutJobProperties, ChamferTheEdgeCutsTheFlankOnThePiece)
{
    std::mt19937 rng(77);
    const struct
    {
        double radius, halfAngle;
    } tools[] = {{3, 45}, {1.5, 30}};
    for (const auto& tool : tools) {
        for (const int type : {ShapeType::Rectangle, ShapeType::RoundRectangle, ShapeType::Circle, ShapeType::Ellipse}) {
            Job k = RandomJob(rng, type);
            // Sides of at least 6 mm and radii of at least 3 leave some flat top even inside the
            // widest chamfer of 2 mm, so the check for an untouched top has something to measure.
            k.shape.x1 = std::max(k.shape.x1, k.shape.x0 + 6);
            k.shape.y1 = std::max(k.shape.y1, k.shape.y0 + 6);
            k.shape.rx = std::max(k.shape.rx, 3.0);
            k.shape.ry = type == ShapeType::Ellipse ? k.shape.rx + 2 : std::max(k.shape.ry, 3.0);
            if (type == ShapeType::RoundRectangle) {
                k.shape.rx = 3;
                k.shape.ry = 1.2;
            }
            SCOPED_TRACE(k.Describe());
            CCutOutParamManager p = Record(k);
            // Remainders 0 to 15 give widths from 0.5 to 2.0 in steps of 0.1.
            const double w = 0.5 + (rng() % 16) * 0.1;
            SCOPED_TRACE(QString::asprintf("chamfer %.1f, tool radius %.1f, half angle %.0f", w, tool.radius,
                                           tool.halfAngle)
                             .toStdString());
            // From here the V tool replaces the job's own tool, so the checks below must use
            // tool.radius and not k.R.
            p.m_bChamferEdge = true;
            p.m_dChamferWidth = w;
            p.m_dToolAngle = tool.halfAngle;
            p.m_dToolRadius = tool.radius;
            p.m_dToolEffectLength = 6;
            p.m_dRoughXYPitch = 0.5;
            QByteArray bytes;
            ASSERT_TRUE(RunJob(p, bytes));
            const CJobTrace job(bytes);
            ASSERT_TRUE(job.Valid());
            EXPECT_TRUE(CheckFrame(job));
            EXPECT_TRUE(CheckNoFastEntry(job, k.top, kMaxZ));

            // Around a piece already cut free.
            CMaterialModel stock = Stock(k, tool.radius + 3);
            const CutOutShape s = k.shape;
            stock.Cut(job, ToolShape::V(tool.radius, tool.halfAngle));
            const double chord = type == ShapeType::Rectangle ? 0.0 : 0.02;
            const double tanA = std::tan(tool.halfAngle * M_PI / 180);
            // SignedDistance is negative inside, so w plus it is the distance from the chamfer's
            // inner edge. With w 1, a point 0.5 inside the outline lies 0.5 below the top at 45
            // degrees and about 0.87 below at 30. A sideways error grows by the same factor, hence
            // the tolerance is divided by tanA too.
            EXPECT_TRUE(stock.CheckHeights(
                s.Band(-w + kCell, -kCell), [&](double x, double y) { return k.top - (w + s.SignedDistance(x, y)) / tanA; },
                (0.03 + chord) / tanA))
                << "the flank";
            EXPECT_TRUE(stock.CheckHeights(s.Band(-1e9, -w - kCell - chord), k.top, 1e-9))
                << "nothing cut beyond the chamfer";
        }
    }
}

} // namespace
