/*
 * Checks the tool paths that CAbstractPathGenerator builds from a parameter record, and the moves
 * it writes when it runs them. Single shapes are compared with points worked out by hand, then a
 * seeded random test checks properties that closed outlines share: closure, direction, flatness,
 * reversal and rotation. CalcArcStep underlies the curved shapes, so it is tested on its own first
 * and then used to predict point counts. The last test sends outlines through a real writer into
 * memory and inspects the parsed moves for feeds, depths and clearance.
 */
#include "libraries/MillParam.h"
#include "operations/AbstractParamManager.h"
#include "operations/AbstractPathGenerator.h"
#include "operations/pocket/PocketPostProcessor.h"
#include "tests/support/JobChecker.h"
#include "tests/support/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace {

// The shortened value matters: with M_PI, a 15 degree step would differ by about 7.5e-12, more
// than the 1e-12 allowed in the CalcArcStep test.
constexpr double kPi = 3.1415926535; // the program's own value of pi
using G = CAbstractPathGenerator;

double Radians(double degrees)
{
    return degrees * kPi / 180.0;
}

// A record with the arc tolerances that every real record carries.
CAbstractParamManager Record()
{
    CAbstractParamManager p;
    tagMILLPARAM mp;
    mp.Rough = {8000, 600, 300, 1.5, 0.8, 0.2, 0};
    mp.Finish = {9000, 400, 200, 0.7, 0.4, 0.05, 0};
    // This call also sets the arc tolerances, 0.5 for roughing and 0.3 for finishing, on which the
    // expected counts below depend.
    p.SetMillParam(mp);
    return p;
}

// How many even steps CalcArcStep divides the sweep into.
int Divisions(double radius, double tolerance, double sweep, bool finish)
{
    // The step divides the sweep evenly, so rounding only removes floating point noise. A sweep of
    // 90 degrees with a step of 4.5 gives 20. The step must not be zero, so callers pass a
    // positive tolerance.
    return static_cast<int>(std::lround(Radians(sweep) / G::CalcArcStep(radius, tolerance, sweep, finish)));
}

// The shoelace sum: positive for a counter-clockwise path, negative for a clockwise one. It does
// not wrap round, so the path has to repeat its first point at the end. A 10 by 5 rectangle gives
// 50, or -50 when reversed.
double SignedArea(const TVArray<>& path)
{
    double area = 0.0;
    for (int i = 0; i + 1 < path.GetSize(); ++i)
        area += path[i].x * path[i + 1].y - path[i + 1].x * path[i].y;
    return area / 2.0;
}

// A tolerance of 0 demands equal coordinates, which some callers use for a closing point.
void ExpectNear(const CVector& a, const CVector& b, double tolerance, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

void ExpectPoints(const TVArray<>& path, std::initializer_list<CVector> points, const std::string& what)
{
    // Fatal so that the loop cannot index past the end. It leaves this helper only; the calling
    // test carries on.
    ASSERT_EQ(path.GetSize(), static_cast<int>(points.size())) << what;
    int i = 0;
    for (const CVector& p : points) {
        ExpectNear(path[i], p, 1e-9, what + " point " + std::to_string(i));
        ++i;
    }
}

// Moves the pivot to the origin, rotates there and moves back. Positive degrees turn
// counter-clockwise.
CVector Turned(CVector p, const CVector& pivot, double degrees)
{
    CVector d = p - pivot;
    RotateZ(d, Radians(degrees));
    return pivot + d;
}

TEST(PathGenerator, CalcArcStep)
{
    // The raw step is asin(tolerance / (2 * radius)), and the sweep is then split into the whole
    // number of such steps that fits. For radius 10, 360 / 1.4325 is 251.3, so 251 slightly larger
    // steps are taken. The step is capped at 5 degrees for finishing and 15 for roughing; a radius
    // of zero falls to the cap. A negative radius or a tolerance of zero or less returns 0, which
    // the shape builders treat as a failure.
    const struct
    {
        double radius, tolerance, sweep;
        bool finish;
        double degrees;
    } cases[] = {
        {10, 0.5, 360, false, 360.0 / 251}, // asin(0.025) = 1.43 degrees
        {0.1, 0.5, 360, true, 5},           // the ratio is limited to 1, then capped
        {0.1, 0.5, 90, false, 15},
        {0, 0.5, 360, false, 15},
        {2, 0.3, 90, false, 4.5},           // asin(0.075) = 4.30 degrees: 20 steps
        {5, 0, 360, false, 0},              // no step exists
        {5, -0.5, 360, false, 0},
        {-5, 0.5, 360, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(G::CalcArcStep(c.radius, c.tolerance, c.sweep, c.finish), Radians(c.degrees), 1e-12)
            << c.radius << " " << c.tolerance << " " << c.sweep;
}

TEST(PathGenerator, PointLineAndRectangle)
{
    CAbstractParamManager p = Record();
    // Both corners lie at z 7 but the expected points are at 0: outlines are flat, and their level
    // is supplied when they are written out.
    p.m_vStart = CVector(0, 0, 7);
    p.m_vEnd = CVector(10, 5, 7);
    TVArray<> path;

    // One array serves all the calls below. Each successful build replaces its content, or the
    // point counts would not match.
    ASSERT_TRUE(G::MakePoint(path, p));
    ExpectPoints(path, {{0, 0, 0}}, "point");
    ASSERT_TRUE(G::MakeRectangle(path, p));
    ExpectPoints(path, {{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}}, "rectangle");
    // The last argument asks for the way back as well: false gives the two ends, true adds a
    // return to the start.
    ASSERT_TRUE(G::MakeLine(path, p, false));
    ExpectPoints(path, {{0, 0}, {10, 5}}, "line");

    p.m_bReverse = true;
    ASSERT_TRUE(G::MakeRectangle(path, p));
    ExpectPoints(path, {{0, 0}, {0, 5}, {10, 5}, {10, 0}, {0, 0}}, "reversed rectangle");
    ASSERT_TRUE(G::MakeLine(path, p, true));
    ExpectPoints(path, {{0, 0}, {10, 5}, {0, 0}}, "a line is never reversed");

    p.m_bReverse = false;
    // A quarter turn about (0, 0) takes (10, 0) to (0, 10) and (10, 5) to (-5, 10).
    p.m_dAngle = 90;
    ASSERT_TRUE(G::MakeRectangle(path, p));
    ExpectPoints(path, {{0, 0}, {0, 10}, {-5, 10}, {-5, 0}, {0, 0}}, "rectangle turned about its start corner");
    // The midpoint is now (5, 0). The start lies 5 to its left, and a quarter turn puts it 5
    // below, at (5, -5).
    p.m_vEnd = CVector(10, 0);
    ASSERT_TRUE(G::MakeLine(path, p, true));
    ExpectPoints(path, {{5, -5}, {5, 5}, {5, -5}}, "line turned about its midpoint");
}

TEST(PathGenerator, CircleTurnsOnlyWhenItIsAnEllipse)
{
    CAbstractParamManager p = Record();
    p.m_vStart = CVector(2, 3);
    p.m_dAngle = 30;
    TVArray<> path;

    p.m_vSize = CVector(5, 5);
    ASSERT_TRUE(G::MakeCircle(path, p, false, false));
    // asin(0.5 / 10) is 2.87 degrees, which goes 125 times into a full turn; the closing point
    // makes 126.
    EXPECT_EQ(path.GetSize(), Divisions(5, 0.5, 360, false) + 1);
    ExpectNear(path[0], {7, 3}, 1e-9, "circle starts on +X, unturned");

    // With unequal radii the angle does matter, so the first point moves from +X to 30 degrees.
    // The larger radius sets the arc step.
    p.m_vSize = CVector(5, 3);
    ASSERT_TRUE(G::MakeCircle(path, p, true, false));
    EXPECT_EQ(path.GetSize(), Divisions(5, 0.3, 360, true) + 1);
    ExpectNear(path[0], {2 + 5 * std::cos(Radians(30)), 3 + 5 * std::sin(Radians(30))}, 1e-9, "turned ellipse");

    // The alternative tolerance keeps the cap of the finish flag.
    p.m_dAltArcTolerance = 0.05;
    ASSERT_TRUE(G::MakeCircle(path, p, false, true));
    EXPECT_EQ(path.GetSize(), Divisions(5, 0.05, 360, false) + 1);

    // A radius of zero, one that is zero within tolerance and a negative one are refused, on
    // either axis.
    for (const CVector size : {CVector(0, 5), CVector(5, 0.00002), CVector(-1, 5)}) {
        p.m_vSize = size;
        EXPECT_FALSE(G::MakeCircle(path, p, false, false)) << size.x << " " << size.y;
    }
    p.m_vSize = CVector(5, 5);
    p.m_dRoughArcTolerance = 0;
    EXPECT_FALSE(G::MakeCircle(path, p, false, false)) << "no arc step";
}

TEST(PathGenerator, SlotWithoutStraightPartIsItsCircle)
{
    CAbstractParamManager p = Record();
    p.m_vStart = CVector(4, -2);
    p.m_vSize = CVector(0, 3); // a slot keeps its end radius in y
    // The straight part is the width less both end radii, 6 - 2 * 3 = 0. The 40 degree angle must
    // then have no effect, because the circle it is compared with is not turned either.
    p.m_dWidth = 6;
    p.m_dAngle = 40;
    TVArray<> slot, circle;
    ASSERT_TRUE(G::MakeSlot(slot, p, false));
    CAbstractParamManager c = p;
    c.m_vSize = CVector(3, 3);
    ASSERT_TRUE(G::MakeCircle(circle, c, false, false));
    ASSERT_EQ(slot.GetSize(), circle.GetSize());
    for (int i = 0; i < slot.GetSize(); ++i)
        ExpectNear(slot[i], circle[i], 1e-12, "point " + std::to_string(i));

    // The width is still 6, but without an end radius there is no slot to build.
    p.m_vSize = CVector(0, 0);
    EXPECT_FALSE(G::MakeSlot(slot, p, false));
}

TEST(PathGenerator, SpiralGrowsByThePitchAndEndsOnItsOuterRadius)
{
    CAbstractParamManager p = Record();
    p.m_vStart = CVector(10, 20);
    p.m_vSize = CVector(0, 4);
    p.m_dRoughXYPitch = 1.5;
    TVArray<> path;
    ASSERT_TRUE(G::MakeSpiral(path, p, false));
    // asin(0.5 / 8) is 3.58 degrees, so a turn has 100 steps and the four turns 401 points.
    const int n = Divisions(4, 0.5, 360, false);
    ASSERT_EQ(path.GetSize(), 4 * n + 1) << "ceiling(4 / 1.5 + 1) = 4 turns";
    const auto radius = [&](int i) { return std::hypot(path[i].x - 10, path[i].y - 20); };
    EXPECT_NEAR(radius(0), 0.0, 1e-12);
    EXPECT_NEAR(radius(n), 1.5, 1e-9);
    EXPECT_NEAR(radius(2 * n), 3.0, 1e-9);
    // The radius grows by 1.5 a turn and reaches 4 after 2.67 turns. With 100 steps a turn that is
    // between points 266 and 267, and the loop starts at 200 + 66 + 1 = 267.
    for (int i = 2 * n + (2 * n) / 3 + 1; i < path.GetSize(); ++i)
        EXPECT_NEAR(radius(i), 4.0, 1e-9) << "clamped point " << i;
    ExpectNear(path[path.GetSize() - 1], {14, 20}, 1e-12, "end");

    p.m_bReverse = true;
    ASSERT_TRUE(G::MakeSpiral(path, p, false));
    // Point n lies on the +X axis after one whole turn. The next point shows the direction: below
    // the centre means clockwise.
    EXPECT_LT(path[n + 1].y, 20.0) << "a reversed spiral turns clockwise";

    // The number of turns is the radius divided by the pitch. Zero or a negative value gives no
    // usable count, and 0.00001 would ask for some 400,000 turns.
    for (const double pitch : {0.0, -1.0, 0.00001}) {
        p.m_dRoughXYPitch = pitch;
        EXPECT_FALSE(G::MakeSpiral(path, p, false)) << pitch;
    }
}

TEST(PathGenerator, EllipseTallerThanWideStartsOnTheYSide)
{
    CAbstractParamManager p = Record();
    p.m_vStart = CVector(1, 1);
    p.m_vSize = CVector(2, 5);
    TVArray<> path;
    // The start is at the end of the longer axis, moved out by the offset: y = 1 + 5 + 0.5 = 6.5.
    ASSERT_TRUE(G::MakeEllipse(path, p, 0.5, false));
    ExpectNear(path[0], {1, 6.5}, 1e-9, "first point");
    // The zero tolerance requires the last point to repeat the first one exactly, not merely to
    // come close.
    ExpectNear(path[path.GetSize() - 1], path[0], 0, "closed");
    EXPECT_GT(SignedArea(path), 0.0);

    p.m_vSize = CVector(5, 2);
    ASSERT_TRUE(G::MakeEllipse(path, p, 0.5, false));
    ExpectNear(path[0], {6.5, 1}, 1e-9, "wide ellipse starts on +X");

    // Moving inward by 2 uses up the whole minor semi-axis of 2, so no outline remains.
    EXPECT_FALSE(G::MakeEllipse(path, p, -2.0, false)) << "inward by the minor semi-axis";
    p.m_vSize = CVector(5, 0);
    EXPECT_FALSE(G::MakeEllipse(path, p, 0.0, false));
}

TEST(PathGenerator, RoundedCornersAndSlotEndsSitOnTheirArcs)
{
    CAbstractParamManager p = Record();
    p.m_vStart = CVector(0, 0);
    p.m_vEnd = CVector(20, 10);
    // The corners are quarter ellipses, 3 wide and 2 high. The larger radius decides how finely
    // they are divided.
    p.m_vSize = CVector(3, 2);
    TVArray<> path;
    ASSERT_TRUE(G::MakeRoundRectangle(path, p, false));
    const int n = Divisions(3, 0.5, 90, false);
    // With n = 18, each corner has 19 points and the closing point brings the total to 77. The
    // straight sides add none: each is the gap between the last point of one corner and the first
    // of the next.
    ASSERT_EQ(path.GetSize(), 4 * n + 5);
    // Each corner runs a quarter from where the straight side before it ends to where the next begins.
    const struct
    {
        CVector centre, first, last;
    } corners[] = {{{3, 2}, {0, 2}, {3, 0}},
                   {{17, 2}, {17, 0}, {20, 2}},
                   {{17, 8}, {20, 8}, {17, 10}},
                   {{3, 8}, {3, 10}, {0, 8}}};
    for (int c = 0; c < 4; ++c) {
        const std::string what = "corner " + std::to_string(c);
        ExpectNear(path[c * (n + 1)], corners[c].first, 1e-9, what + " first");
        ExpectNear(path[c * (n + 1) + n], corners[c].last, 1e-9, what + " last");
        for (int k = 0; k <= n; ++k) {
            const CVector& pt = path[c * (n + 1) + k];
            // Dividing by the two radii maps the corner to a unit circle, so u * u + v * v must be
            // 1 at each point.
            const double u = (pt.x - corners[c].centre.x) / 3, v = (pt.y - corners[c].centre.y) / 2;
            EXPECT_NEAR(u * u + v * v, 1.0, 1e-9) << what << " point " << k;
        }
    }

    // A slot 10 long with end radius 2 about (5, 5): half circles about (2, 5) and (8, 5).
    p.m_vStart = CVector(5, 5);
    p.m_vSize = CVector(0, 2);
    p.m_dWidth = 10;
    ASSERT_TRUE(G::MakeSlot(path, p, false));
    // A full turn at radius 2 has 50 steps, so each half has 25 steps and 26 points. With the
    // closing point that makes 53.
    const int t = Divisions(2, 0.5, 360, false) / 2;
    ASSERT_EQ(path.GetSize(), 2 * t + 3);
    ExpectNear(path[0], {2, 7}, 1e-9, "left half from the top");
    ExpectNear(path[t + 1], {8, 3}, 1e-9, "right half from the bottom");
    for (int k = 0; k <= t; ++k) {
        EXPECT_NEAR(std::hypot(path[k].x - 2, path[k].y - 5), 2.0, 1e-9) << "left " << k;
        // The distance check alone would also accept the inner half of the circle; the bound on x
        // demands the outer one.
        EXPECT_LE(path[k].x, 2.0 + 1e-9) << "left " << k;
        EXPECT_NEAR(std::hypot(path[t + 1 + k].x - 8, path[t + 1 + k].y - 5), 2.0, 1e-9) << "right " << k;
        EXPECT_GE(path[t + 1 + k].x, 8.0 - 1e-9) << "right " << k;
    }
    ExpectNear(path[2 * t + 2], path[0], 0, "closed");
}

TEST(PathGenerator, InwardEllipseStopsWhereItMeetsTheMajorAxis)
{
    // Inward by more than the curvature radius at the ends of the major axis (0.4 here), the
    // offset curve would fold over itself; it ends on the axis instead.
    CAbstractParamManager p = Record();
    p.m_vStart = CVector(-3, 4);
    p.m_vSize = CVector(10, 2);
    // The count without any shortening: four quarters of 63 points share their joints, 4 * 63 - 3
    // = 249.
    const int fullCount = 4 * (Divisions(10, 0.5, 90, false) + 1) - 3;
    for (const double offset : {-1.5, -1.9}) {
        SCOPED_TRACE(offset);
        TVArray<> path;
        ASSERT_TRUE(G::MakeEllipse(path, p, offset, false));
        const int count = path.GetSize();
        ASSERT_LT(count, fullCount);
        ASSERT_EQ(count % 4, 1);
        // Recovers the points per quarter from 4q - 3. Index q - 1 is then the top and 2q - 2 the
        // far end of the major axis.
        const int q = (count + 3) / 4;
        const CVector centre(-3, 4);
        const CVector rel0 = path[0] - centre;
        EXPECT_EQ(rel0.y, 0.0) << "starts on the major axis";
        EXPECT_GT(rel0.x, 0.0);
        ExpectNear(path[q - 1], centre + CVector(0, 2 + offset), 1e-9, "top");
        ExpectNear(path[2 * q - 2], centre + CVector(-rel0.x, 0), 1e-9, "ends the upper half on the axis");
        for (int k = 0; k < 2 * q - 1; ++k) {
            const CVector rel = path[k] - centre;
            // A fold would carry the curve across the major axis, so no point of the upper half
            // may lie below it.
            ASSERT_GE(rel.y, 0.0) << "upper half, point " << k;
            // The lower half mirrors the upper one.
            ExpectNear(path[count - 1 - k] - centre, {rel.x, -rel.y}, 1e-9, "mirror of " + std::to_string(k));
        }
        // Strictly falling x rules out a fold within the quarter, which the height check alone
        // would not notice.
        for (int k = 1; k < q; ++k)
            EXPECT_LT(path[k].x, path[k - 1].x) << "first quarter runs towards the top, point " << k;
    }
}

// Distance from p to the ellipse with semi-axes a (x) and b (y) about the origin.
double DistanceToEllipse(double px, double py, double a, double b)
{
    // Distance to the ellipse point at parameter t, the function minimised below.
    const auto d = [&](double t) { return std::hypot(px - a * std::cos(t), py - b * std::sin(t)); };
    constexpr int kSamples = 256;
    double best = 0.0;
    // A coarse scan picks the starting sample, because the distance can have more than one local
    // minimum. Sample 0 is covered by the initial value of best.
    for (int k = 1; k < kSamples; ++k) {
        if (d(2 * M_PI * k / kSamples) < d(best))
            best = 2 * M_PI * k / kSamples;
    }
    // The bracket reaches two samples to either side of the best one.
    double lo = best - 4 * M_PI / kSamples, hi = best + 4 * M_PI / kSamples;
    // A ternary search: each round drops the third next to the worse probe. After 40 rounds the
    // bracket of about 0.1 radians has shrunk to roughly 1e-8.
    for (int k = 0; k < 40; ++k) {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        (d(m1) < d(m2) ? hi : lo) = d(m1) < d(m2) ? m2 : m1;
    }
    return d((lo + hi) / 2);
}

// Failure messages print the shape as its number, so Rectangle is 0 and Ellipse is 4.
enum class Shape
{
    Rectangle,
    RoundRectangle,
    Circle,
    Slot,
    Ellipse,
};

struct Built
{
    TVArray<> path;
    CVector pivot;
    // Zero means that the count is not predicted and the caller skips that check.
    int expectedCount;
};

// Builds one closed outline of a random record, with its rotation pivot and expected point count.
Built Build(Shape shape, const CAbstractParamManager& p, bool finish, double offset)
{
    Built b;
    const double tolerance = finish ? p.m_dFinishArcTolerance : p.m_dRoughArcTolerance;
    const double rx = p.m_vSize.x, ry = p.m_vSize.y;
    switch (shape) {
    case Shape::Rectangle:
        EXPECT_TRUE(G::MakeRectangle(b.path, p));
        b.pivot = p.m_vStart;
        b.expectedCount = 5;
        break;
    case Shape::RoundRectangle:
        EXPECT_TRUE(G::MakeRoundRectangle(b.path, p, finish));
        // A rounded rectangle turns about the centre of its first corner arc, not about the sharp
        // corner as a plain rectangle does. From (0, 0) with radii 3 and 2 the pivot is (3, 2).
        b.pivot = p.m_vStart + CVector(rx, ry);
        b.expectedCount = 4 * Divisions(std::max(rx, ry), tolerance, 90, finish) + 5;
        break;
    case Shape::Circle:
        EXPECT_TRUE(G::MakeCircle(b.path, p, finish, false));
        b.pivot = p.m_vStart;
        b.expectedCount = Divisions(std::max(rx, ry), tolerance, 360, finish) + 1;
        break;
    case Shape::Slot:
        EXPECT_TRUE(G::MakeSlot(b.path, p, finish));
        b.pivot = p.m_vStart;
        // With a straight part there are two half circles and a closing point; without one the
        // slot is built as a circle and has a circle's count.
        b.expectedCount = p.m_dWidth > 2 * ry ? 2 * (Divisions(ry, tolerance, 360, finish) / 2) + 3
                                              : Divisions(ry, tolerance, 360, finish) + 1;
        break;
    case Shape::Ellipse:
        EXPECT_TRUE(G::MakeEllipse(b.path, p, offset, finish));
        b.pivot = p.m_vStart;
        b.expectedCount = 0; // depends on where an inward offset meets the axis
        break;
    }
    return b;
}

TEST(PathGenerator, ClosedOutlinePropertiesOverRandomRecords)
{
    // The fixed seed makes the engine deliver the same sequence in each run, so a failing round
    // can be repeated.
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> centre(-50, 50), size(0.5, 30), angle(-180, 180), unit(0, 1);
    const Shape shapes[] = {Shape::Rectangle, Shape::RoundRectangle, Shape::Circle, Shape::Slot, Shape::Ellipse};
    for (int round = 0; round < 40; ++round) {
        for (const Shape shape : shapes) {
            CAbstractParamManager p = Record();
            const bool finish = unit(random) < 0.5;
            const double w = size(random), h = size(random);
            p.m_vStart = CVector(centre(random), centre(random), 3);
            p.m_vEnd = p.m_vStart + CVector(w, h);
            // About half of the circles get two identical radii, so both the true circle, which is
            // not turned, and the ellipse are covered.
            const double a = size(random), b = shape == Shape::Circle && unit(random) < 0.5 ? a : size(random);
            // Each corner radius stays within half of its side, so opposite corners cannot
            // overlap.
            p.m_vSize = shape == Shape::RoundRectangle ? CVector(w * unit(random) / 2, h * unit(random) / 2)
                        : shape == Shape::Slot         ? CVector(0, a)
                                                       : CVector(a, b);
            // In about one case in five the second term is exactly zero, giving a slot without a
            // straight part. The later comparison with 2 * a relies on that exactness.
            p.m_dWidth = 2 * a + size(random) * (unit(random) < 0.2 ? 0 : 1);
            const double minor = std::min(p.m_vSize.x, p.m_vSize.y), major = std::max(p.m_vSize.x, p.m_vSize.y);
            // The sharpest curvature radius of an ellipse is minor squared over major. Going
            // inward by at most half of it avoids the shortened outline that has its own test. For
            // semi-axes 10 and 2 the range is -0.2 to 3.3.
            const double offset = -0.5 * minor * minor / major + unit(random) * 3.5;
            const std::string what = "shape " + std::to_string(static_cast<int>(shape)) + " round " +
                                     std::to_string(round);

            const Built plain = Build(shape, p, finish, offset);
            const TVArray<>& path = plain.path;
            ASSERT_GE(path.GetSize(), 5) << what;
            if (plain.expectedCount > 0) {
                EXPECT_EQ(path.GetSize(), plain.expectedCount) << what;
            }
            ExpectNear(path[path.GetSize() - 1], path[0], 1e-9, what + " closes");
            // The start point has z 3, so this also shows that its height is not carried into the
            // outline.
            for (const CVector& pt : path)
                ASSERT_EQ(pt.z, 0.0) << what;
            const double area = SignedArea(path);
            EXPECT_GT(area, 0.0) << what << " runs counter-clockwise";

            if (shape == Shape::Circle && a == b) {
                for (const CVector& pt : path)
                    ASSERT_NEAR(std::hypot(pt.x - p.m_vStart.x, pt.y - p.m_vStart.y), a, 1e-9) << what;
            }
            if (shape == Shape::Ellipse) {
                const double tolerance = finish ? p.m_dFinishArcTolerance : p.m_dRoughArcTolerance;
                for (const CVector& pt : path) {
                    const double d = DistanceToEllipse(pt.x - p.m_vStart.x, pt.y - p.m_vStart.y, a, b);
                    // The measured distance has no sign, hence the absolute offset. The direction
                    // is covered by the area and by the tests with fixed points.
                    ASSERT_NEAR(d, std::fabs(offset), tolerance)
                        << what << " offset " << offset << " axes " << a << " " << b;
                }
            }

            CAbstractParamManager reversed = p;
            reversed.m_bReverse = true;
            const Built back = Build(shape, reversed, finish, offset);
            // Same area, opposite sign: the reversed path encloses the same region clockwise. The
            // margin scales with the area.
            EXPECT_NEAR(SignedArea(back.path), -area, 1e-6 * std::fabs(area)) << what << " reversed";

            CAbstractParamManager turned = p;
            turned.m_dAngle = angle(random);
            const Built rotated = Build(shape, turned, finish, offset);
            ASSERT_EQ(rotated.path.GetSize(), path.GetSize()) << what;
            // A true circle, or a slot without a straight part, is never turned: only its start point
            // would change.
            const bool turns = !(shape == Shape::Circle && a == b) && !(shape == Shape::Slot && p.m_dWidth == 2 * a);
            // Comparing point by point is possible because turning keeps the number and order of
            // the points.
            for (int i = 0; i < path.GetSize(); ++i) {
                const CVector want = turns ? Turned(path[i], CVector(plain.pivot.x, plain.pivot.y), turned.m_dAngle)
                                           : path[i];
                ExpectNear(rotated.path[i], want, 1e-9, what + " turned about its pivot");
            }
        }
    }
}

// Keeps writer calls for EmitPasses; can fail from its k-th write.
class CEmitFixture
{
public:
    // The default of 0 gives a stream that accepts each write.
    explicit CEmitFixture(int failFrom = 0)
    {
        // The writer takes ownership of the stream, while the bytes stay in this object where the
        // test can read them.
        writer.AttachStream(std::make_unique<CMemoryStream>(&bytes, failFrom));
        p = Record();
        p.m_vStart = CVector(0, 0, 0);
        p.m_dToolUpHeight = 2;
        p.SetMachineInfo(3600, 1800, 6);
        p.m_dFinishXYSpeed = 420;
    }
    // Declared before the writer, so it is destroyed after it: the writer's stream holds a pointer
    // to this array.
    QByteArray bytes;
    CPocketPostProcessor writer;
    CAbstractParamManager p;
};

// Derives from the generator to fill its outline slots directly with two known rectangles.
class CTwoOutlines : public CAbstractPathGenerator
{
public:
    CTwoOutlines(const CAbstractParamManager& p, int count)
    {
        CAbstractParamManager a = p;
        a.m_vEnd = CVector(10, 5);
        EXPECT_TRUE(MakeRectangle(m_aOutline[0], a));
        a.m_vStart = CVector(2, 2);
        a.m_vEnd = CVector(4, 4);
        EXPECT_TRUE(MakeRectangle(m_aOutline[1], a));
        // Both outlines are built whatever the count is. The count alone decides how many
        // EmitPasses runs, which the single outline check below depends on.
        m_nOutlineCount = count;
    }
};

TEST(PathGenerator, EmitPassesRunsEachOutlineAtTheLevel)
{
    for (const bool finish : {false, true}) {
        CEmitFixture f;
        CTwoOutlines generator(f.p, 2);
        // The job starts at z 2, which is the clearance height: work top 0 plus the up height of
        // 2.
        ASSERT_TRUE(f.writer.BeginJob({}, {0, 0, 2}, 8000, 3600, 1800, 0));
        ASSERT_TRUE(generator.EmitPasses(&f.p, &f.writer, -0.5, finish));
        ASSERT_TRUE(f.writer.EndJob(1800, 0));
        const CJobTrace job(f.bytes);
        ASSERT_TRUE(job.Valid());
        EXPECT_TRUE(CheckFrame(job));
        EXPECT_TRUE(CheckFloor(job, -0.5));
        EXPECT_TRUE(CheckInside(job, InBox(0, 0, 10, 5), 0.0));
        EXPECT_TRUE(CheckNoFastEntry(job, 0.0, 1800));

        // Plunge at the plunge feed; then the outline at the pass feed; the second outline is reached
        // over the top.
        double deepXY = 0;
        int plunges = 0;
        for (const JobMove& mv : job.Moves()) {
            // A move that ends at the level but started elsewhere is a plunge. Its feed is the
            // roughing Z feed of 300 in the finishing pass too, although the finishing Z feed is
            // 200.
            if (mv.to.z == -0.5 && mv.from.z != -0.5) {
                ++plunges;
                EXPECT_EQ(mv.from.z, 2.0) << "down from the clearance height";
                EXPECT_EQ(mv.speed, 300.0);
            } else if (mv.to.z == -0.5) {
                deepXY = mv.speed;
                EXPECT_EQ(mv.speed, finish ? 420.0 : 600.0);
            }
        }
        // One plunge for each outline, so the tool is lifted between them and not dragged across.
        EXPECT_EQ(plunges, 2);
        // Proves that some move did run at the level; without one, the feed checks in the loop
        // would pass without testing anything.
        EXPECT_NE(deepXY, 0.0);
        EXPECT_EQ(job.Levels(0.0), std::vector<double>{-0.5});
    }

    CEmitFixture one;
    CTwoOutlines single(one.p, 1);
    ASSERT_TRUE(single.EmitPasses(&one.p, &one.writer, -0.5, false));
    // The box surrounds the second rectangle, 2 to 4, with a margin of 0.1. The first rectangle
    // runs outside it, so a cut inside would mean the second outline was run as well.
    EXPECT_TRUE(CheckInside(CJobTrace(one.bytes), Outside(InBox(1.9, 1.9, 4.1, 4.1)), 0.0)) << "one outline only";

    // On a raised work top the clearance is measured from the top, so no traverse crosses the stock.
    CEmitFixture raised;
    // With the top at 3 and an up height of 2 the clearance height is 5, and the level of 2.5 is
    // still half a millimetre into the stock.
    raised.p.m_vStart.z = 3;
    CTwoOutlines onTop(raised.p, 2);
    ASSERT_TRUE(raised.writer.BeginJob({}, {0, 0, 5}, 8000, 3600, 1800, 0));
    ASSERT_TRUE(onTop.EmitPasses(&raised.p, &raised.writer, 2.5, false));
    const CJobTrace raisedJob(raised.bytes);
    for (const JobMove& mv : raisedJob.Moves()) {
        // The machine's highest XY feed of 3600 marks the traverses, since the cutting feeds are
        // lower.
        if (mv.speed == 3600.0) {
            EXPECT_GE(std::min(mv.from.z, mv.to.z), 5.0) << "traverse at line " << mv.line;
        }
    }

    // The stream fails from its third write on. EmitPasses must return false, and just the first
    // two lines may have arrived.
    CEmitFixture failing(3);
    CTwoOutlines broken(failing.p, 2);
    EXPECT_FALSE(broken.EmitPasses(&failing.p, &failing.writer, -0.5, false));
    EXPECT_EQ(JobLines(failing.bytes).size(), 2);
}

} // namespace
