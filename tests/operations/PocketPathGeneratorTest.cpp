/*
 * Checks the pocket path generator at two levels. The geometry tests call its Build functions
 * directly and compare rings, finishing contours, corner loops and chamfer outlines with
 * hand-computed points. The job tests turn a PocketInputs into a record, run it through the
 * generator and post-processor into memory, and then examine the emitted text or its parsed trace
 * for levels, feeds, spindle changes and failure handling. Two golden tests fix the complete text
 * of small jobs. A generator keeps its lists after a run, which lets tests inspect them and makes
 * it necessary to prove that a later job clears them.
 */
#include "libraries/MillParam.h"
#include "operations/pocket/PocketParamManager.h"
#include "operations/pocket/PocketPathGenerator.h"
#include "operations/pocket/PocketPostProcessor.h"
#include "tests/operations/PocketJobRun.h"
#include "tests/support/JobChecker.h"
#include "tests/support/MemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kMaxZ = kPocketMaxZ, kRoughZ = kPocketRoughZ;

using Pocket = PocketInputs;

// Keeps the outcome together with whatever was written, because a job that fails halfway still
// leaves its earlier lines in bytes.
struct JobRun
{
    bool result = false;
    QByteArray bytes;
};

// Takes the caller's generator, so its lists can be inspected after the job or the same generator
// can be run again on another pocket.
JobRun Cut(const Pocket& k, CPocketPathGenerator& generator, int failFromWrite = 0)
{
    CPocketParamManager p = PocketRecord(k);
    JobRun run;
    run.result = RunPocketJob(generator, p, run.bytes, failFromWrite);
    return run;
}

// Uses a new generator each time, so nothing can carry over from an earlier job.
JobRun Cut(const Pocket& k, int failFromWrite = 0)
{
    CPocketPathGenerator generator;
    return Cut(k, generator, failFromWrite);
}

// The tolerance is this tight because the points come straight from the generator, before any
// rounding to output units. The z coordinate is not compared.
void ExpectPoint(const CVector& actual, double x, double y, const std::string& what)
{
    EXPECT_NEAR(actual.x, x, 1e-9) << what;
    EXPECT_NEAR(actual.y, y, 1e-9) << what;
}

// The smallest box around a polyline.
struct Box
{
    // Starts inside out, so the first point sets all four sides. An empty path leaves it that way,
    // with x0 greater than x1.
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
};

Box Bounds(const TVArray<>& path)
{
    Box b;
    for (const CVector& p : path) {
        b.x0 = std::min(b.x0, p.x);
        b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x);
        b.y1 = std::max(b.y1, p.y);
    }
    return b;
}

// Compares the cut depths in order, so a repeated or swapped level fails too. The tolerance of
// 0.005 is half of the 0.01 mm step in which the job writes coordinates.
void ExpectLevels(const CJobTrace& job, double top, const std::vector<double>& expected, const std::string& what)
{
    const std::vector<double> levels = job.Levels(top);
    // A failed assertion here returns from this helper only, and the calling test goes on. It has
    // to come before the loop, which would otherwise index past a shorter list.
    ASSERT_EQ(levels.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(levels[i], expected[i], 0.005) << what << ", level " << i;
}

// The outermost ring lies R + allowance inside the walls and each further one a pitch deeper, as
// long as the inset does not exceed half the shorter side. For 20 x 10 the insets are 2.2 and 3.7,
// while 5.2 is more than 5, so there are two rings. With no allowance they are 2, 3.5 and 5, and
// the last has no height left.
TEST(PocketRings, RectangleRingsRunFromTheInnermostOutward)
{
    const struct
    {
        const char* name;
        Pocket pocket;
        int rings;
        // A rectangle has 5 points because its start is repeated at the end; a ring closed to a
        // line has 3, there and back, and one closed to a point has 1.
        int innermostPoints;
        Box innermost;
    } cases[] = {
        // b = 5 - 2.2 = 2.8: two rings, the inner one 12.6 x 2.6.
        {"two rectangles", {.x1 = 20, .y1 = 10, .R = 2, .allowance = 0.2, .pitch = 1.5}, 2, 5, {3.7, 3.7, 16.3, 6.3}},
        // b = 3, the second ring has closed to a point.
        {"closed to a point", {.x1 = 10, .y1 = 10, .R = 2, .allowance = 0, .pitch = 3}, 2, 1, {5, 5, 5, 5}},
        // Only the short span closes: a line along X there and back.
        {"closed to a line", {.x1 = 20, .y1 = 10, .R = 2, .allowance = 0, .pitch = 1.5}, 3, 3, {5, 5, 15, 5}},
        {"tall: a line along Y", {.x1 = 10, .y1 = 20, .R = 2, .allowance = 0, .pitch = 1.5}, 3, 3, {5, 5, 5, 15}},
        {"only the centre fits", {.x1 = 4.4, .y1 = 4.4, .R = 2, .allowance = 0.2}, 1, 1, {2.2, 2.2, 2.2, 2.2}},
        {"no room for a ring", {.x1 = 4.2, .y1 = 10, .R = 2, .allowance = 0.2}, 0, 0, {}},
    };
    for (const auto& c : cases) {
        CPocketPathGenerator g;
        // True is also expected when no ring fits: 4.2 / 2 is less than 2.2, yet that is an empty
        // result and not an error.
        ASSERT_TRUE(g.BuildRectRings(PocketRecord(c.pocket))) << c.name;
        ASSERT_EQ(g.Rings().GetSize(), c.rings) << c.name;
        if (c.rings == 0)
            continue;
        const TVArray<>& inner = *g.Rings()[0];
        ASSERT_EQ(inner.GetSize(), c.innermostPoints) << c.name;
        const Box b = Bounds(inner);
        EXPECT_NEAR(b.x0, c.innermost.x0, 1e-9) << c.name;
        EXPECT_NEAR(b.y0, c.innermost.y0, 1e-9) << c.name;
        EXPECT_NEAR(b.x1, c.innermost.x1, 1e-9) << c.name;
        EXPECT_NEAR(b.y1, c.innermost.y1, 1e-9) << c.name;
        ExpectPoint(inner[0], c.innermost.x0, c.innermost.y0, std::string(c.name) + ": starts at its lower-left");
        ExpectPoint(inner[inner.GetSize() - 1], inner[0].x, inner[0].y, std::string(c.name) + ": closed");
        // The outermost ring keeps the allowance from the walls.
        const Box outer = Bounds(*g.Rings()[c.rings - 1]);
        // The walls are checked on the last ring only, at its left and top sides, since ring 0 is
        // the deepest inside.
        const double inset = c.pocket.R + c.pocket.allowance;
        EXPECT_NEAR(outer.x0, c.pocket.x0 + inset, 1e-9) << c.name;
        EXPECT_NEAR(outer.y1, c.pocket.y1 - inset, 1e-9) << c.name;
    }
}

// Radii shrink from the wall inward but are listed innermost first: 10 - 2.5 gives 7.5, then 5.5,
// 3.5 and 1.5. No centre point follows there, as a tool of radius 2 on a ring of 1.5 already
// covers the middle. With R = 1 a ring of 1.5 leaves a core of radius 0.5, and a centre point is
// expected as an extra ring.
TEST(PocketRings, CircleAndEllipseRingsShrinkByThePitch)
{
    const struct
    {
        const char* name;
        Pocket pocket;
        int innermostPoints; // 1 the centre, 3 a line there and back, 0 a closed curve
        // For the 10 x 5 ellipse the radius of curvature at the ends is 25 / 10 = 2.5, so depths 1
        // and 2 keep their full length of 9 and 8. Depth 3 is trimmed to sqrt(75 * (1 - 0.36)) =
        // 6.928 and depth 4 to sqrt(75 * (1 - 0.64)) = 5.196.
        std::vector<CVector> halfSpans; // x and y half spans of each ring, innermost first
    } cases[] = {
        {"circle", {.shape = ShapeType::Circle, .rx = 10, .ry = 10, .R = 2, .allowance = 0.5, .pitch = 2}, 0,
         {{1.5, 1.5}, {3.5, 3.5}, {5.5, 5.5}, {7.5, 7.5}}},
        {"circle down to its centre", {.shape = ShapeType::Circle, .rx = 6, .ry = 6, .R = 2, .allowance = 0, .pitch = 2},
         1, {{0, 0}, {2, 2}, {4, 4}}},
        {"circle whose rings stop short of its centre",
         {.shape = ShapeType::Circle, .rx = 5, .ry = 5, .R = 1, .allowance = 0.5, .pitch = 2}, 1,
         {{0, 0}, {1.5, 1.5}, {3.5, 3.5}}},
        // Offsets deeper than the radius of curvature at the ends are trimmed where they meet their
        // mirror image: half the length sqrt((10^2 - 5^2) (1 - (d / 5)^2)) at depth d.
        {"ellipse down to its centre", {.shape = ShapeType::Ellipse, .rx = 10, .ry = 5, .R = 1, .allowance = 0, .pitch = 1},
         1, {{0, 0}, {5.196, 1}, {6.928, 2}, {8, 3}, {9, 4}}},
        {"tall ellipse down to its centre",
         {.shape = ShapeType::Ellipse, .rx = 5, .ry = 10, .R = 1, .allowance = 0, .pitch = 1}, 1,
         {{0, 0}, {1, 5.196}, {2, 6.928}, {3, 8}, {4, 9}}},
        // Rings two radii apart meet in points too far apart for the tool: its major axis is cut
        // from where the first ring's offset reaches it, (10^2 - 5^2) / 10 from the centre.
        {"ellipse with its major axis", {.shape = ShapeType::Ellipse, .rx = 10, .ry = 5, .R = 1, .allowance = 0, .pitch = 2},
         3, {{7.5, 0}, {0, 0}, {6.928, 2}, {9, 4}}},
        {"an ellipse with equal radii is a circle", {.shape = ShapeType::Ellipse, .rx = 6, .ry = 6, .R = 2, .allowance = 0, .pitch = 2},
         1, {{0, 0}, {2, 2}, {4, 4}}},
    };
    for (const auto& c : cases) {
        Pocket k = c.pocket;
        // Moves the centre away from the origin; the spans below are measured from it, so rings
        // built around (0, 0) would fail.
        k.x0 = 30;
        k.y0 = -7;
        CPocketPathGenerator g;
        ASSERT_TRUE(k.shape == ShapeType::Circle ? g.BuildCircleRings(PocketRecord(k)) : g.BuildEllipseRings(PocketRecord(k)))
            << c.name;
        ASSERT_EQ(g.Rings().GetSize(), static_cast<int>(c.halfSpans.size())) << c.name;
        // An inward offset of an ellipse is trimmed where it meets its mirror image near the ends of
        // the major axis, so it falls a little short of the offset vertex there.
        const double along = k.rx == k.ry ? 0.01 : 0.1;
        for (int i = 0; i < g.Rings().GetSize(); ++i) {
            const Box b = Bounds(*g.Rings()[i]);
            const std::string what = std::string(c.name) + ", ring " + std::to_string(i);
            // Both sides are measured separately from the centre, which catches a ring of the
            // right size in the wrong place. The wider tolerance applies only along the longer
            // axis.
            EXPECT_NEAR(b.x1 - k.x0, c.halfSpans[i].x, k.rx > k.ry ? along : 0.01) << what;
            EXPECT_NEAR(k.x0 - b.x0, c.halfSpans[i].x, k.rx > k.ry ? along : 0.01) << what;
            EXPECT_NEAR(b.y1 - k.y0, c.halfSpans[i].y, k.ry > k.rx ? along : 0.01) << what;
            EXPECT_NEAR(k.y0 - b.y0, c.halfSpans[i].y, k.ry > k.rx ? along : 0.01) << what;
        }
        if (c.innermostPoints > 0) {
            EXPECT_EQ(g.Rings()[0]->GetSize(), c.innermostPoints) << c.name;
        } else {
            // The number of points on a curve depends on how finely it is divided, so this only
            // rules out a point, a line or a rectangle.
            EXPECT_GT(g.Rings()[0]->GetSize(), 8) << c.name;
        }
    }
    CPocketPathGenerator g;
    // A radius that is zero or negative is refused outright, unlike a rectangle that merely has no
    // room for a ring.
    EXPECT_FALSE(g.BuildCircleRings(PocketRecord({.shape = ShapeType::Circle, .rx = 0, .ry = 5})));
    EXPECT_FALSE(g.BuildEllipseRings(PocketRecord({.shape = ShapeType::Ellipse, .rx = 5, .ry = -1})));
}

// At each corner the tool's centre leaves the contour, goes to the true corner and returns to the
// same contour point, which adds two points per corner. The rectangle's 5 points become 13, a
// contour collapsed to a line has 3 + 8 = 11, and one collapsed to a point has 1 + 8 = 9. The
// lower-left corner is visited last, although the contour starts beside it.
TEST(PocketFinish, SquaredCornersVisitEachTrueCorner)
{
    const struct
    {
        const char* name;
        double x1, y1;
        std::vector<CVector> points;
    } cases[] = {
        {"rectangle", 20, 10, {{2, 2}, {18, 2}, {20, 0}, {18, 2}, {18, 8}, {20, 10}, {18, 8}, {2, 8}, {0, 10}, {2, 8},
                               {2, 2}, {0, 0}, {2, 2}}},
        {"height collapsed", 20, 4, {{2, 2}, {18, 2}, {20, 0}, {18, 2}, {20, 4}, {18, 2}, {2, 2}, {0, 4}, {2, 2}, {0, 0},
                                     {2, 2}}},
        {"both collapsed", 4, 4, {{2, 2}, {4, 0}, {2, 2}, {4, 4}, {2, 2}, {0, 4}, {2, 2}, {0, 0}, {2, 2}}},
    };
    for (const auto& c : cases) {
        CPocketPathGenerator g;
        // The record also carries the default allowance of 0.2, but the expected points lie at 2
        // and not at 2.2: the finishing contour runs one tool radius from the wall and ignores the
        // allowance.
        ASSERT_TRUE(g.BuildRectFinish(PocketRecord({.x1 = c.x1, .y1 = c.y1, .R = 2, .squaring = true}))) << c.name;
        const TVArray<>& contour = g.FinishContour();
        ASSERT_EQ(contour.GetSize(), static_cast<int>(c.points.size())) << c.name;
        for (int i = 0; i < contour.GetSize(); ++i)
            ExpectPoint(contour[i], c.points[i].x, c.points[i].y, std::string(c.name) + " point " + std::to_string(i));
    }
}

TEST(PocketFinish, ContourKeepsTheToolEdgeOnTheWall)
{
    // Each bound is the wall drawn in by the radius 2, so the 8 x 5 ellipse gives 6 x 3. A 20 x 4
    // rectangle shrinks to a line the tool may follow, while an ellipse of minor radius 2 shrinks
    // to its centre alone.
    const struct
    {
        const char* name;
        Pocket pocket;
        int points; // 0: any closed curve
        Box bounds;
    } cases[] = {
        {"rectangle", {.x1 = 20, .y1 = 10, .R = 2}, 5, {2, 2, 18, 8}},
        {"narrow rectangle", {.x1 = 20, .y1 = 4, .R = 2}, 3, {2, 2, 18, 2}},
        {"circle", {.shape = ShapeType::Circle, .rx = 5, .ry = 5, .R = 2}, 0, {-3, -3, 3, 3}},
        {"circle as wide as the tool", {.shape = ShapeType::Circle, .rx = 2, .ry = 2, .R = 2}, 1, {0, 0, 0, 0}},
        {"ellipse", {.shape = ShapeType::Ellipse, .rx = 8, .ry = 5, .R = 2}, 0, {-6, -3, 6, 3}},
        // The tool fits at the centre only: anywhere else along the major axis it would cut the wall.
        {"ellipse as narrow as the tool", {.shape = ShapeType::Ellipse, .rx = 8, .ry = 2, .R = 2}, 1, {0, 0, 0, 0}},
        {"tall ellipse as narrow as the tool", {.shape = ShapeType::Ellipse, .rx = 2, .ry = 8, .R = 2}, 1, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        CPocketPathGenerator g;
        const CPocketParamManager p = PocketRecord(c.pocket);
        // The shape in the record does not choose the builder here; each Build function is called
        // directly, so the test has to match them itself.
        const bool built = c.pocket.shape == ShapeType::Rectangle ? g.BuildRectFinish(p)
                           : c.pocket.shape == ShapeType::Circle  ? g.BuildCircleFinish(p)
                                                                  : g.BuildEllipseFinish(p);
        ASSERT_TRUE(built) << c.name;
        const TVArray<>& contour = g.FinishContour();
        if (c.points > 0) {
            EXPECT_EQ(contour.GetSize(), c.points) << c.name;
        }
        const Box b = Bounds(contour);
        EXPECT_NEAR(b.x0, c.bounds.x0, 0.01) << c.name;
        EXPECT_NEAR(b.y0, c.bounds.y0, 0.01) << c.name;
        EXPECT_NEAR(b.x1, c.bounds.x1, 0.01) << c.name;
        EXPECT_NEAR(b.y1, c.bounds.y1, 0.01) << c.name;
    }
    CPocketPathGenerator g;
    // Radius 1.5 is less than the tool's 2. The builder still reports success, so a caller has to
    // look at the contour to learn that there is nothing to finish.
    ASSERT_TRUE(g.BuildCircleFinish(PocketRecord({.shape = ShapeType::Circle, .rx = 1.5, .ry = 1.5, .R = 2})));
    EXPECT_TRUE(g.FinishContour().IsEmpty()) << "a tool wider than the circle leaves no contour";
}

// Loops start from an anchor half the shank, 3 mm, from both walls. The tool's edge may reach the
// wall when its centre is 1.5 from it, so 3 - 1.5 = 1.5 is the furthest a loop may go. With a
// pitch of 0.5 that makes three loops of 5 points each.
TEST(PocketCornersOnly, LoopsGrowByTheFinishingPitchUpToTheWalls)
{
    // S = 6, R = 1.5, c = 0.5: o = 1.5, three loops a corner.
    CPocketPathGenerator g;
    ASSERT_TRUE(g.BuildCornerLoops(PocketRecord({.x1 = 20, .y1 = 10, .R = 1.5, .finishPitch = 0.5, .shank = 6, .cornersOnly = true})));
    const struct
    {
        // The anchor of the corner, the direction from it towards the walls, and whether the first
        // leg runs along X. That leg alternates from corner to corner, so all four loops turn the
        // same way.
        double ax, ay, sx, sy;
        bool xFirst;
    } corners[4] = {{3, 3, -1, -1, true}, {17, 3, 1, -1, false}, {17, 7, 1, 1, true}, {3, 7, -1, 1, false}};
    for (int k = 0; k < 4; ++k) {
        const TVArray<>& list = g.CornerLoop(k);
        ASSERT_EQ(list.GetSize(), 15) << k;
        const auto& c = corners[k];
        for (int j = 0; j < 3; ++j) {
            // Loop j reaches D from the anchor on both axes: 0.5, 1 and 1.5. Its five points are
            // the anchor, the end of the first leg, the far corner, the end of the second leg and
            // the anchor again.
            const double D = 0.5 * (j + 1);
            const std::string what = "corner " + std::to_string(k) + " loop " + std::to_string(j);
            ExpectPoint(list[5 * j], c.ax, c.ay, what);
            ExpectPoint(list[5 * j + 1], c.ax + (c.xFirst ? c.sx * D : 0), c.ay + (c.xFirst ? 0 : c.sy * D), what);
            ExpectPoint(list[5 * j + 2], c.ax + c.sx * D, c.ay + c.sy * D, what);
            ExpectPoint(list[5 * j + 4], c.ax, c.ay, what);
        }
    }
    // The last loop ends where the tool's edge meets both walls.
    ExpectPoint(g.CornerLoop(0)[12], 1.5, 1.5, "lower-left reaches the walls");

    // A pitch that does not divide the reach: the last loop is clamped to it.
    ASSERT_TRUE(g.BuildCornerLoops(PocketRecord({.R = 1.5, .finishPitch = 0.4, .shank = 6, .cornersOnly = true})));
    // The reaches are 0.4, 0.8, 1.2 and then 1.5 instead of 1.6, so four loops of 5 points. Index
    // 17 is the far corner of the fourth loop: 17 + 1.5 and 7 + 1.5. The count also shows that the
    // earlier 15 points were replaced and not added to.
    ASSERT_EQ(g.CornerLoop(2).GetSize(), 20);
    ExpectPoint(g.CornerLoop(2)[17], 18.5, 8.5, "upper-right clamped to the walls");
}

// Records that cannot make a finite, sensible job write nothing at all.
TEST(PocketJob, RefusesRecordsWithoutAFiniteJob)
{
    // Every entry alters only the named values of the default 20 x 10 pocket, which on its own
    // makes a valid job. Limits that involve the tool use its diameter: a pitch of 2.1 exceeds 2
    // and an allowance of 4.1 exceeds 4. A depth of 100 in steps of 1e-9 would need 1e11 levels.
    const struct
    {
        const char* name;
        Pocket pocket;
    } cases[] = {
        {"tool radius zero", {.R = 0}},
        {"tool radius negative", {.R = -1}},
        {"roughing pitch zero", {.pitch = 0}},
        {"roughing pitch negative", {.pitch = -1}},
        {"depth of cut zero", {.Rp = 0}},
        {"finishing depth of cut zero", {.Fp = 0}},
        {"finishing depth of cut negative", {.Fp = -0.5}},
        {"ramp angle zero", {.rampAngle = 0}},
        {"ramp angle past a plunge", {.rampAngle = 120}},
        {"negative allowance", {.allowance = -0.5}},
        {"allowance wider than the tool", {.R = 2, .allowance = 4.1}},
        {"path interval wider than the tool", {.R = 1, .pitch = 2.1}},
        {"absurdly fine depth of cut", {.depth = 100, .Rp = 1e-9}},
        {"absurdly fine pitch", {.pitch = 1e-9}},
        {"corners only: pitch zero", {.finishPitch = 0, .cornersOnly = true}},
        {"corners only: tool as thick as the shank", {.R = 3, .shank = 6, .cornersOnly = true}},
        {"corners only: pocket narrower than the shank", {.x1 = 20, .y1 = 5, .R = 1, .shank = 6, .cornersOnly = true}},
        {"corners only on a circle", {.shape = ShapeType::Circle, .rx = 10, .ry = 10, .R = 1, .cornersOnly = true}},
        {"not a pocket shape", {.shape = ShapeType::Line}},
        {"circle of radius zero", {.shape = ShapeType::Circle, .rx = 0, .ry = 0}},
        {"tool wider than the circle", {.shape = ShapeType::Circle, .rx = 1, .ry = 1, .R = 2}},
        // Levels counted down from such a top would never reach the floor.
        {"work top not a number", {.top = std::nan("")}},
        {"work top infinite", {.top = INFINITY}},
        {"corners only: work top infinite", {.top = -INFINITY, .R = 1, .cornersOnly = true}},
    };
    for (const auto& c : cases) {
        const JobRun run = Cut(c.pocket);
        EXPECT_FALSE(run.result) << c.name;
        // An unusable record has to be detected before the first write; a false result after a
        // partial job would not be enough.
        EXPECT_TRUE(run.bytes.isEmpty()) << c.name;
    }
    // A roughing depth of cut is not needed when the allowance leaves nothing to rough.
    EXPECT_TRUE(Cut({.depth = 0.2, .allowance = 0.2, .Rp = 0}).result);
}

TEST(PocketJob, LevelSequences)
{
    // Roughing stops the allowance above the floor, 2.5 - 0.2 = 2.3, and its last step is
    // shortened to land there. Finishing then starts again from the top and ends at the full
    // depth. With a top of 3 the same levels shift to 2, 1 and 0.7, then 2, 1 and 0.5. Once the
    // allowance reaches the depth, only the finishing levels remain.
    const struct
    {
        const char* name;
        Pocket pocket;
        std::vector<double> levels; // level cuts below the top, in order
    } cases[] = {
        // Roughing 0, -1, -2, -2.3 (the floor); finishing the wall at 0, -1, -2, then floor and wall at -2.5.
        {"roughing then finishing", {.depth = 2.5, .allowance = 0.2, .Rp = 1, .Fp = 1}, {-1, -2, -2.3, -1, -2, -2.5}},
        {"raised work top", {.top = 3, .depth = 2.5, .allowance = 0.2, .Rp = 1, .Fp = 1}, {2, 1, 0.7, 2, 1, 0.5}},
        // Nothing to rough: the wall is finished from the real top down, the floor at the bottom.
        {"allowance equals the depth", {.depth = 1, .allowance = 1, .Rp = 1, .Fp = 1}, {-1}},
        {"allowance beyond the depth", {.depth = 1, .allowance = 1.2, .Fp = 0.4}, {-0.4, -0.8, -1}},
        {"corners only", {.depth = 1.1, .Fp = 0.5, .cornersOnly = true}, {-0.5, -1, -1.1}},
    };
    for (const auto& c : cases) {
        const JobRun run = Cut(c.pocket);
        ASSERT_TRUE(run.result) << c.name;
        const CJobTrace job(run.bytes);
        ASSERT_TRUE(job.Valid()) << c.name;
        EXPECT_TRUE(CheckFrame(job)) << c.name;
        // Cuts at the work top itself are not in the expected lists, which hold only levels below
        // it.
        ExpectLevels(job, c.pocket.top, c.levels, c.name);
        EXPECT_TRUE(CheckNoFastEntry(job, c.pocket.top, kMaxZ)) << c.name;
        // The job starts above the work top, however much is left to rough.
        ASSERT_FALSE(job.Moves().empty());
        // Looks only at the opening moves, up to the first one slower than the fastest Z feed.
        // Each of them has to end above the work top, since nothing has been cut yet.
        for (const JobMove& mv : job.Moves()) {
            if (mv.speed < kMaxZ)
                break;
            EXPECT_GT(mv.to.z, c.pocket.top) << c.name << ": " << job.Where(mv.line).toStdString();
        }
    }
}

TEST(PocketJob, SpindleChangesOnlyWhenTheSpeedsDiffer)
{
    const Pocket differ{.depth = 2};
    const CJobTrace changed(Cut(differ).bytes);
    ASSERT_TRUE(changed.Valid());
    EXPECT_EQ(changed.SpindleSpeeds(), (std::vector<int>{8000, 9000}));
    // Before the change the tool goes back over the start point, above the work.
    const int change = static_cast<int>(changed.Lines().indexOf(QStringLiteral("!RC9000;")));
    // indexOf gives -1 when the line is absent, so this also proves that the change was written.
    ASSERT_GT(change, 0);
    const JobMove* before = nullptr;
    for (const JobMove& mv : changed.Moves()) {
        // Keeps overwriting until the change is passed, which leaves the last move before it.
        if (mv.line <= change)
            before = &mv;
    }
    ASSERT_NE(before, nullptr);
    // The start point is the lower-left of the innermost ring: radius 2, allowance 0.2 and one
    // pitch of 1.5 make 3.7.
    EXPECT_NEAR(before->to.x, 3.7, 0.005);
    EXPECT_NEAR(before->to.y, 3.7, 0.005);
    // The start height is one roughing depth of cut plus the tool-up height above the top at 0,
    // here 1 + 2 = 3.
    EXPECT_NEAR(before->to.z, differ.Rp + differ.up, 0.005);

    Pocket same = differ;
    same.finishSpindle = same.roughSpindle;
    const CJobTrace kept(Cut(same).bytes);
    ASSERT_TRUE(kept.Valid());
    EXPECT_EQ(kept.SpindleSpeeds(), std::vector<int>{8000});
    // Whole lines are counted. The first approach to the same point shares its line with a feed
    // command, as in "V30.0;Z370,370,300;", so only the return before the spindle change matches.
    EXPECT_EQ(changed.Lines().count(QStringLiteral("Z370,370,300;")), 1);
    EXPECT_EQ(kept.Lines().count(QStringLiteral("Z370,370,300;")), 0) << "no move back to the start";
}

TEST(PocketJob, SinglePointRingIsEnteredByASlowPlunge)
{
    // b = 0: the only ring is the centre point, the ramp path too.
    const Pocket k{.x1 = 4.4, .y1 = 4.4, .depth = 1, .R = 2, .allowance = 0.2, .Rp = 0.5, .Fp = 1};
    const JobRun run = Cut(k);
    ASSERT_TRUE(run.result);
    const CJobTrace job(run.bytes);
    ASSERT_TRUE(job.Valid());
    // Each new depth is entered by a straight plunge at a fifth of the plunge feed.
    EXPECT_TRUE(CheckNoFastEntry(job, 0.0, kRoughZ / 5 + 0.1));
    std::vector<double> slow;
    for (const JobMove& mv : job.Moves()) {
        // Picks out purely vertical moves that end below the top at 300 / 5 = 60 mm/min. The
        // finishing depth is expected at this feed too, not at a fifth of the finishing plunge
        // feed.
        if (mv.to.z < 0 && mv.LengthXY() == 0 && std::fabs(mv.speed - kRoughZ / 5) < 0.1)
            slow.push_back(mv.to.z);
    }
    EXPECT_EQ(slow, (std::vector<double>{-0.5, -0.8, -1.0}));
}

// Relies on one write per line: if write n fails, exactly the n - 1 lines before it must remain
// and nothing may follow. Failing at 1 leaves an empty job, and failing at the last leaves
// everything but the closing line.
TEST(PocketJob, StopsAtTheFirstFailedWrite)
{
    const Pocket k{.depth = 2};
    const JobRun whole = Cut(k);
    ASSERT_TRUE(whole.result);
    const QStringList lines = JobLines(whole.bytes);
    for (const int failAt : {1, 2, static_cast<int>(lines.size()) / 2, static_cast<int>(lines.size())}) {
        const JobRun cut = Cut(k, failAt);
        EXPECT_FALSE(cut.result) << failAt;
        EXPECT_EQ(JobLines(cut.bytes), lines.mid(0, failAt - 1)) << failAt;
    }
}

// Runs three jobs on one generator. The first leaves dozens of rings, the corners-only job must
// clear them and the contour, and the last must drop the corner loops and hold only its own few
// rings.
TEST(PocketJob, ListsAreEmptiedForEveryJob)
{
    CPocketPathGenerator g;
    ASSERT_TRUE(Cut({.x1 = 40, .y1 = 40, .R = 1, .pitch = 0.5}, g).result);
    const int many = g.Rings().GetSize();
    ASSERT_TRUE(Cut({.R = 1, .cornersOnly = true}, g).result);
    EXPECT_EQ(g.Rings().GetSize(), 0);
    EXPECT_TRUE(g.FinishContour().IsEmpty());
    ASSERT_TRUE(Cut({.x1 = 20, .y1 = 10, .R = 2}, g).result);
    EXPECT_LT(g.Rings().GetSize(), many);
    EXPECT_TRUE(g.CornerLoop(0).IsEmpty());
}

// Outlines for the V-tool chamfer along the pocket's edge.
TEST(PocketChamfer, OutlineGrowsByTheOffsetOrVanishes)
{
    // A positive offset grows the outline and a negative one shrinks it. Shrinking by exactly the
    // smallest radius leaves one outline at the centre, while anything beyond leaves none: a
    // circle of radius 5 still counts at -5 and is gone at -5.1. The rectangle of height 10
    // vanishes at -5.5, past its half height.
    const Pocket rect{.x1 = 20, .y1 = 10};
    const Pocket circle{.shape = ShapeType::Circle, .rx = 5, .ry = 5};
    const Pocket ellipse{.shape = ShapeType::Ellipse, .rx = 8, .ry = 3};
    const struct
    {
        const char* name;
        Pocket pocket;
        double cornerR, offset;
        int count;
        Box bounds;
    } cases[] = {
        {"rectangle inward", rect, 0, -1, 1, {1, 1, 19, 9}},
        {"rectangle outward, rounded", rect, 2, 0.5, 1, {-0.5, -0.5, 20.5, 10.5}},
        {"rectangle crossed", rect, 0, -5.5, 0, {}},
        {"circle inward", circle, 0, -2, 1, {-3, -3, 3, 3}},
        {"circle down to its centre", circle, 0, -5, 1, {0, 0, 0, 0}},
        {"circle gone", circle, 0, -5.1, 0, {}},
        {"ellipse outward", ellipse, 0, 1, 1, {-9, -4, 9, 4}},
        {"ellipse inward", ellipse, 0, -1, 1, {-7, -2, 7, 2}},
        // Only the centre lies as far as the minor semi-axis from the whole curve.
        {"ellipse down to its centre", ellipse, 0, -3, 1, {0, 0, 0, 0}},
        // The grown minor semi-axis vanishes: no outline rather than a curve turned inside out.
        {"ellipse past its minor semi-axis", ellipse, 0, -3.1, 0, {}},
        {"ellipse far past it", ellipse, 0, -4, 0, {}},
    };
    for (const auto& c : cases) {
        CPocketParamManager p = PocketRecord(c.pocket);
        // PocketInputs has no corner radius, so it is set on the finished record. Rounding the
        // corners does not change the bounds, which grow by the offset alone.
        p.m_dCornerR = c.cornerR;
        CPocketPathGenerator g;
        // A vanished outline is still a success with a count of 0; false is kept for a shape that
        // is no pocket, like the line at the end.
        ASSERT_TRUE(g.MakeOutline(&p, c.offset, true)) << c.name;
        ASSERT_EQ(g.OutlineCount(), c.count) << c.name;
        if (c.count == 0)
            continue;
        const Box b = Bounds(g.Outline());
        EXPECT_NEAR(b.x0, c.bounds.x0, 0.05) << c.name;
        EXPECT_NEAR(b.y0, c.bounds.y0, 0.05) << c.name;
        EXPECT_NEAR(b.x1, c.bounds.x1, 0.05) << c.name;
        EXPECT_NEAR(b.y1, c.bounds.y1, 0.05) << c.name;
    }
    CPocketParamManager line = PocketRecord({.shape = ShapeType::Line});
    CPocketPathGenerator g;
    EXPECT_FALSE(g.MakeOutline(&line, 0, true));
}

TEST(PocketChamfer, ChamfersTheEdgeOfANarrowEllipse)
{
    // The first offsets lie inside the ellipse by more than its minor semi-axis.
    CPocketParamManager p = PocketRecord({.shape = ShapeType::Ellipse, .rx = 10, .ry = 0.8, .pitch = 0.5});
    // The chamfer values are set on the record after PocketRecord, which knows nothing of them and
    // has already filled in a tool radius of 2.
    p.m_bChamferEdge = true;
    p.m_dChamferWidth = 1;
    p.m_dToolRadius = 1; // narrower than the chamfer: several offsets, the first ones vanish
    p.m_dToolAngle = 45;
    p.m_dToolEffectLength = 10;
    QByteArray bytes;
    CPocketPathGenerator g;
    ASSERT_TRUE(RunPocketJob(g, p, bytes));
    const CJobTrace job(bytes);
    ASSERT_TRUE(job.Valid());
    EXPECT_TRUE(CheckFrame(job));
    EXPECT_TRUE(CheckNoFastEntry(job, 0.0, kMaxZ));
    EXPECT_FALSE(job.Levels(0.0).empty()) << "the outer offsets are cut";
    // The expected floor is asked of the same record, so this ties the job to GetChamferMinDepth
    // without checking the value that function returns.
    EXPECT_TRUE(CheckFloor(job, -p.GetChamferMinDepth(45)));
}

// The exact text of a small two-ring rectangle: 20 x 10, tool radius 2, allowance 0.2, pitch 1.5,
// depth 1 in one roughing level, finishing 0.5 deep a pass.
TEST(PocketGolden, TwoRingRectangle)
{
    // Coordinates in the text are hundredths of a millimetre and V is the feed in mm/s: 600 mm/min
    // becomes V10.0 and 400 becomes V6.7. The inner ring starts at 2 + 0.2 + 1.5 = 3.7, written
    // 370, the outer at 220 and the finishing contour at 200. Stocker 2 adds the J2 line near the
    // start and J0 at the end.
    const Pocket k{.x0 = 0, .y0 = 0, .x1 = 20, .y1 = 10, .depth = 1, .up = 2, .R = 2, .allowance = 0.2,
                   .pitch = 1.5, .Rp = 1, .Fp = 0.5, .stocker = 2};
    const JobRun run = Cut(k);
    ASSERT_TRUE(run.result);
    // Roughing cuts both rings at 0 and at -80, the depth less the allowance, ramping down along
    // the first side of the outer ring. That side is 15.6 long and at 5 degrees allows a drop of
    // about 1.36, so one side is enough. Finishing follows the wall at 0 and -50, then clears the
    // floor and the wall at -100.
    const QStringList expected = {
        ";;^IN;!MC0;", "V30.0;^PA;!ZM0;", "J2;", "V60.0;!ZEX370Y370;", "!RC8000;!MC1;", "V30.0;Z370,370,300;",
        "V60.0;", "Z220,220,300;", "V5.0;", "Z220,220,100;", "Z1780,220,0;", "V10.0;", "Z1780,780,0;", "Z220,780,0;",
        "Z220,220,0;", "Z370,370,0;", "Z1630,370,0;", "Z1630,630,0;", "Z370,630,0;", "Z370,370,0;", "Z220,220,0;",
        "Z1780,220,0;", "Z1780,780,0;", "Z220,780,0;", "Z220,220,0;", "V30.0;", "Z220,220,200;", "V5.0;",
        "Z220,220,0;", "Z1780,220,-80;", "V10.0;", "Z1780,780,-80;", "Z220,780,-80;", "Z220,220,-80;",
        "Z370,370,-80;", "Z1630,370,-80;", "Z1630,630,-80;", "Z370,630,-80;", "Z370,370,-80;", "Z220,220,-80;",
        "Z1780,220,-80;", "Z1780,780,-80;", "Z220,780,-80;", "Z220,220,-80;", "V30.0;", "Z370,370,300;", "!RC9000;",
        "Z370,370,50;", "V60.0;", "Z200,200,50;", "V5.0;", "Z200,200,0;", "V6.7;", "Z1800,200,0;", "Z1800,800,0;",
        "Z200,800,0;", "Z200,200,0;", "V5.0;", "Z200,200,-50;", "V6.7;", "Z1800,200,-50;", "Z1800,800,-50;",
        "Z200,800,-50;", "Z200,200,-50;", "V30.0;", "Z200,200,150;", "V60.0;", "Z220,220,150;", "V5.0;",
        "Z220,220,-50;", "Z1780,220,-100;", "V10.0;", "Z1780,780,-100;", "Z220,780,-100;", "Z220,220,-100;", "V6.7;",
        "Z370,370,-100;", "Z1630,370,-100;", "Z1630,630,-100;", "Z370,630,-100;", "Z370,370,-100;", "Z220,220,-100;",
        "Z1780,220,-100;", "Z1780,780,-100;", "Z220,780,-100;", "Z220,220,-100;", "V10.0;", "Z200,200,-100;", "V6.7;",
        "Z1800,200,-100;", "Z1800,800,-100;", "Z200,800,-100;", "Z200,200,-100;", "V30.0;^PA;!ZM0;!MC0;J0;^IN;",
    };
    EXPECT_EQ(JobLines(run.bytes), expected);
}

// The exact text of a corners-only job: shank 6, tool radius 1.5, finishing pitch 1, so two loops
// into each corner, once at the top and once at the bottom 0.3 below it.
TEST(PocketGolden, CornersOnly)
{
    // The anchors lie 3 mm from the walls and the reach is 3 - 1.5 = 1.5, so the loops go out by 1
    // and then by 1.5 instead of 2. The finishing depth of cut 0.5 exceeds the depth, so the step
    // ends at 0.3. With stocker 0 no J line is written.
    const Pocket k{.x0 = 0, .y0 = 0, .x1 = 20, .y1 = 10, .depth = 0.3, .up = 2, .R = 1.5, .Fp = 0.5,
                   .finishPitch = 1, .shank = 6, .cornersOnly = true};
    const JobRun run = Cut(k);
    ASSERT_TRUE(run.result);
    // All four corners are cut at one level before any is cut deeper, with a lift to 200 before
    // each crossing. Feeds are the finishing ones, 200 / 60 = V3.3 down and 400 / 60 = V6.7 along,
    // but the spindle runs at the roughing speed of 8000. The start height of 250 is the finishing
    // depth of cut plus the tool-up height, 0.5 + 2.
    const QStringList expected = {
        ";;^IN;!MC0;", "V30.0;^PA;!ZM0;", "V60.0;!ZEX300Y300;", "!RC8000;!MC1;", "V30.0;Z300,300,250;",
        "Z300,300,200;", "V3.3;", "Z300,300,0;", "V6.7;", "Z200,300,0;", "Z200,200,0;", "Z300,200,0;", "Z300,300,0;",
        "Z150,300,0;", "Z150,150,0;", "Z300,150,0;", "Z300,300,0;", "V30.0;", "Z300,300,200;", "V60.0;",
        "Z1700,300,200;", "V3.3;", "Z1700,300,0;", "V6.7;", "Z1700,200,0;", "Z1800,200,0;", "Z1800,300,0;",
        "Z1700,300,0;", "Z1700,150,0;", "Z1850,150,0;", "Z1850,300,0;", "Z1700,300,0;", "V30.0;", "Z1700,300,200;",
        "V60.0;", "Z1700,700,200;", "V3.3;", "Z1700,700,0;", "V6.7;", "Z1800,700,0;", "Z1800,800,0;", "Z1700,800,0;",
        "Z1700,700,0;", "Z1850,700,0;", "Z1850,850,0;", "Z1700,850,0;", "Z1700,700,0;", "V30.0;", "Z1700,700,200;",
        "V60.0;", "Z300,700,200;", "V3.3;", "Z300,700,0;", "V6.7;", "Z300,800,0;", "Z200,800,0;", "Z200,700,0;",
        "Z300,700,0;", "Z300,850,0;", "Z150,850,0;", "Z150,700,0;", "Z300,700,0;", "V30.0;", "Z300,700,200;",
        "V60.0;", "Z300,300,200;", "V3.3;", "Z300,300,-30;", "V6.7;", "Z200,300,-30;", "Z200,200,-30;",
        "Z300,200,-30;", "Z300,300,-30;", "Z150,300,-30;", "Z150,150,-30;", "Z300,150,-30;", "Z300,300,-30;",
        "V30.0;", "Z300,300,200;", "V60.0;", "Z1700,300,200;", "V3.3;", "Z1700,300,-30;", "V6.7;", "Z1700,200,-30;",
        "Z1800,200,-30;", "Z1800,300,-30;", "Z1700,300,-30;", "Z1700,150,-30;", "Z1850,150,-30;", "Z1850,300,-30;",
        "Z1700,300,-30;", "V30.0;", "Z1700,300,200;", "V60.0;", "Z1700,700,200;", "V3.3;", "Z1700,700,-30;", "V6.7;",
        "Z1800,700,-30;", "Z1800,800,-30;", "Z1700,800,-30;", "Z1700,700,-30;", "Z1850,700,-30;", "Z1850,850,-30;",
        "Z1700,850,-30;", "Z1700,700,-30;", "V30.0;", "Z1700,700,200;", "V60.0;", "Z300,700,200;", "V3.3;",
        "Z300,700,-30;", "V6.7;", "Z300,800,-30;", "Z200,800,-30;", "Z200,700,-30;", "Z300,700,-30;", "Z300,850,-30;",
        "Z150,850,-30;", "Z150,700,-30;", "Z300,700,-30;", "V30.0;^PA;!ZM0;!MC0;^IN;",
    };
    EXPECT_EQ(JobLines(run.bytes), expected);
}

} // namespace
