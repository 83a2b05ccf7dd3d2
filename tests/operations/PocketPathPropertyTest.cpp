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

constexpr double kMaxZ = kPocketMaxZ;
constexpr double kRounding = 0.008; // device units of 0.01 mm, in x and y together
constexpr double kCell = 0.1;       // resolution of the stock model

enum class Option
{
    None,
    Squaring,
    CornersOnly,
};

using Pocket = PocketInputs;

// A length drawn from [lo, hi], often barely above lo: the sizes the checks still accept.
double Size(std::mt19937& rng, double lo, double hi)
{
    const auto U = [&rng](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    return rng() % 4 == 0 ? lo + U(0.0, 0.3) : U(lo + 0.3, std::max(lo + 0.4, hi));
}

// A random pocket: its shape, size, tool and cutting conditions, anywhere in what the checks and the
// cut dialog accept: a shape at least as large as the tool, a path interval and an allowance up to
// the tool's diameter.
Pocket RandomPocket(std::mt19937& rng, int shape, Option option)
{
    const auto U = [&rng](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    Pocket k;
    k.shape = shape;
    k.squaring = option == Option::Squaring;
    k.cornersOnly = option == Option::CornersOnly;
    k.R = U(0.8, 2.0);
    // Rings exactly a diameter apart only touch, so chords and rounding to the machine's unit may
    // leave a hair of stock; the interval stops just short of that.
    k.pitch = U(0.3, 1.98) * k.R;
    k.Rp = U(0.4, 1.2);
    k.Fp = U(0.4, 1.2);
    k.up = U(0.5, 3.0);
    k.top = rng() % 2 ? 0.0 : U(-2.0, 3.0);
    k.depth = U(0.3, 2.5);
    k.allowance = U(0.0, 2.0) * k.R;
    if (rng() % 5 == 0) {
        // Nothing to rough: the allowance reaches the bottom.
        k.depth = U(0.2, 0.8) * k.R;
        k.allowance = k.depth * U(1.0, 1.2);
    }
    k.finishSpindle = rng() % 2 ? 10000 : k.roughSpindle;
    k.stocker = static_cast<int>(rng() % 3);
    k.x0 = U(-5, 5);
    k.y0 = U(-5, 5);
    if (shape == ShapeType::Rectangle) {
        k.x1 = k.x0 + Size(rng, 2 * k.R, 16);
        k.y1 = k.y0 + Size(rng, 2 * k.R, 16);
        if (option == Option::CornersOnly) {
            const double side = std::min(k.x1 - k.x0, k.y1 - k.y0);
            k.shank = U(2 * k.R + 0.3, std::max(2 * k.R + 0.4, side));
            k.x1 = std::max(k.x1, k.x0 + k.shank);
            k.y1 = std::max(k.y1, k.y0 + k.shank);
            k.finishPitch = U(0.3, 1.0) * k.R;
        }
    } else if (shape == ShapeType::Circle) {
        k.rx = k.ry = Size(rng, k.R, 8);
    } else {
        // Any ellipse whose smaller radius takes the tool, elongated ones included.
        const double minor = Size(rng, k.R, 6);
        const double major = minor + U(0.3, 9);
        k.rx = rng() % 2 ? major : minor;
        k.ry = k.rx == major ? minor : major;
    }
    return k;
}

// Distance from (px, py) to the ellipse x^2/a^2 + y^2/b^2 = 1 about the origin, by bisection on
// the foot point's parameter (robust near the axes).
double DistanceToEllipse(double a, double b, double px, double py)
{
    // Rounding dust off an axis would stall the root search.
    const auto off = [](double v) { return std::fabs(v) < 1e-12 ? 0.0 : std::fabs(v); };
    double e0 = a, e1 = b, y0 = off(px), y1 = off(py);
    if (e0 < e1) {
        std::swap(e0, e1);
        std::swap(y0, y1);
    }
    if (y1 > 0) {
        if (y0 > 0) {
            const double z0 = y0 / e0, z1 = y1 / e1, g = z0 * z0 + z1 * z1 - 1;
            if (g == 0)
                return 0;
            const double r0 = (e0 / e1) * (e0 / e1), n0 = r0 * z0;
            double s0 = z1 - 1, s1 = g < 0 ? 0 : std::hypot(n0, z1) - 1, s = 0;
            for (int i = 0; i < 80; ++i) {
                s = (s0 + s1) / 2;
                const double q0 = n0 / (s + r0), q1 = z1 / (s + 1), h = q0 * q0 + q1 * q1 - 1;
                if (h > 0)
                    s0 = s;
                else if (h < 0)
                    s1 = s;
                else
                    break;
            }
            const double x0 = r0 * y0 / (s + r0), x1 = y1 / (s + 1);
            return std::hypot(x0 - y0, x1 - y1);
        }
        return std::fabs(y1 - e1);
    }
    const double numer = e0 * y0, denom = e0 * e0 - e1 * e1;
    if (numer < denom) {
        const double xd = numer / denom;
        return std::hypot(e0 * xd - y0, e1 * std::sqrt(1 - xd * xd));
    }
    return std::fabs(y0 - e0);
}

// Points of the pocket at least `inset` from its wall (a negative inset reaches beyond it).
Region Inset(const Pocket& k, double inset)
{
    if (k.shape == ShapeType::Rectangle)
        return InBox(k.x0 + inset, k.y0 + inset, k.x1 - inset, k.y1 - inset);
    return [k, inset](double x, double y) {
        const double dx = x - k.x0, dy = y - k.y0;
        const bool inside = (dx * dx) / (k.rx * k.rx) + (dy * dy) / (k.ry * k.ry) <= 1.0;
        const double d = DistanceToEllipse(k.rx, k.ry, dx, dy);
        return inset >= 0 ? inside && d >= inset : inside || d <= -inset;
    };
}

// Within reach of a trip from an inner corner out to one of the rectangle's true corners, which a
// squared corner overcuts.
Region NearCornerTrip(const Pocket& k, double reach)
{
    return [k, reach](double x, double y) {
        for (const double cx : {k.x0, k.x1}) {
            for (const double cy : {k.y0, k.y1}) {
                // The trip runs from the corner a tool radius inward along both axes.
                const double ix = cx == k.x0 ? k.R : -k.R, iy = cy == k.y0 ? k.R : -k.R;
                const double t = std::clamp(((x - cx) * ix + (y - cy) * iy) / (ix * ix + iy * iy), 0.0, 1.0);
                if (std::hypot(x - (cx + t * ix), y - (cy + t * iy)) <= reach)
                    return true;
            }
        }
        return false;
    };
}

Region Either(Region a, Region b)
{
    return [a = std::move(a), b = std::move(b)](double x, double y) { return a(x, y) || b(x, y); };
}

// Where a flat tool of radius R inside a circle or ellipse can reach: within R of the points that
// lie at least R from the wall. In an elongated ellipse those stop short of the narrow ends, which
// the tool cannot enter. The set's edge is sampled as the points R inside the wall along its normal
// that are still R from every part of the wall.
Region ReachableInEllipse(const Pocket& k, double margin)
{
    std::vector<CVector> edge;
    constexpr int kSamples = 1440;
    for (int i = 0; i < kSamples; ++i) {
        const double t = 2 * M_PI * i / kSamples;
        double nx = std::cos(t) / k.rx, ny = std::sin(t) / k.ry;
        const double n = std::hypot(nx, ny);
        nx /= n;
        ny /= n;
        const double x = k.rx * std::cos(t) - k.R * nx, y = k.ry * std::sin(t) - k.R * ny;
        if ((x * x) / (k.rx * k.rx) + (y * y) / (k.ry * k.ry) <= 1 && DistanceToEllipse(k.rx, k.ry, x, y) >= k.R - 1e-6)
            edge.emplace_back(x, y);
    }
    return [k, margin, edge = std::move(edge)](double x, double y) {
        const double dx = x - k.x0, dy = y - k.y0;
        if ((dx * dx) / (k.rx * k.rx) + (dy * dy) / (k.ry * k.ry) > 1)
            return false;
        if (DistanceToEllipse(k.rx, k.ry, dx, dy) >= k.R)
            return true;
        for (const CVector& e : edge)
            if (std::hypot(dx - e.x, dy - e.y) <= k.R - margin)
                return true;
        return false;
    };
}

// Where a flat tool kept inside the pocket inset by its radius can reach, less a margin for
// chords and rounding.
Region Reachable(const Pocket& k, double margin)
{
    if (k.shape != ShapeType::Rectangle)
        return ReachableInEllipse(k, margin);
    if (k.squaring)
        return Inset(k, margin);
    const double R = k.R;
    return [k, R, margin](double x, double y) {
        const double dx = std::max({k.x0 + R - x, 0.0, x - (k.x1 - R)});
        const double dy = std::max({k.y0 + R - y, 0.0, y - (k.y1 - R)});
        return std::hypot(dx, dy) <= R - margin;
    };
}

// The stock before the job: untouched, or, for corners only, with the pocket already cut by a tool
// of the shank's diameter.
CMaterialModel Stock(const Pocket& k)
{
    const double reach = std::max({k.rx, k.ry, 0.0}) + 2;
    const double x0 = k.shape == ShapeType::Rectangle ? k.x0 - 2 : k.x0 - reach;
    const double y0 = k.shape == ShapeType::Rectangle ? k.y0 - 2 : k.y0 - reach;
    const double x1 = k.shape == ShapeType::Rectangle ? k.x1 + 2 : k.x0 + reach;
    const double y1 = k.shape == ShapeType::Rectangle ? k.y1 + 2 : k.y0 + reach;
    CMaterialModel stock(x0, y0, x1, y1, k.top, kCell);
    if (k.cornersOnly) {
        const double h = k.shank / 2;
        const CVector c[] = {{k.x0 + h, k.y0 + h, k.Bottom()}, {k.x1 - h, k.y0 + h, k.Bottom()},
                             {k.x1 - h, k.y1 - h, k.Bottom()}, {k.x0 + h, k.y1 - h, k.Bottom()}};
        stock.Lower(c[0].x, c[0].y, c[2].x, c[2].y, k.Bottom());
        for (int i = 0; i < 4; ++i)
            stock.CutMove(c[i], c[(i + 1) % 4], ToolShape::Flat(h));
    }
    return stock;
}

// The highest stock left under a flat tool of radius R centred on (x, y) (cells are taken a cell's
// width inside its edge).
double StockUnder(const CMaterialModel& stock, double x, double y, double R)
{
    const double r = R - kCell;
    double highest = -1e9;
    for (double dx = -r; dx <= r; dx += kCell) {
        for (double dy = -r; dy <= r; dy += kCell) {
            if (dx * dx + dy * dy <= r * r)
                highest = std::max(highest, stock.HeightAt(x + dx, y + dy));
        }
    }
    return highest;
}

// Cuts the stock move by move: a move at the fastest feed must not touch any stock left under the
// tool (retracts straight up are exempt), and a straight plunge must not sink the tool deeper into
// stock than one depth of cut; deeper descents ramp.
testing::AssertionResult CutSafely(const CJobTrace& job, CMaterialModel& stock, const Pocket& k)
{
    // Both heights are rounded to the device unit.
    const double deepestPlunge = std::max(k.Rp, k.Fp) + 2 * kRounding;
    testing::AssertionResult result = testing::AssertionSuccess();
    for (const JobMove& mv : job.Moves()) {
        const bool retract = mv.LengthXY() == 0 && mv.to.z > mv.from.z;
        if (result && mv.speed >= kMaxZ && !retract && std::min(mv.from.z, mv.to.z) < k.top) {
            const double length = std::max(mv.LengthXY(), std::fabs(mv.to.z - mv.from.z));
            const int samples = std::max(1, static_cast<int>(std::ceil(length / kCell)));
            for (int s = 0; s <= samples && result; ++s) {
                const double t = static_cast<double>(s) / samples;
                const CVector p(mv.from.x + t * (mv.to.x - mv.from.x), mv.from.y + t * (mv.to.y - mv.from.y),
                                mv.from.z + t * (mv.to.z - mv.from.z));
                if (StockUnder(stock, p.x, p.y, k.R) > p.z + kRounding)
                    result = testing::AssertionFailure()
                             << job.Where(mv.line).toStdString() << " runs into stock at the fastest feed";
            }
        }
        if (result && mv.LengthXY() == 0 && mv.to.z < mv.from.z) {
            const double stockTop = StockUnder(stock, mv.to.x, mv.to.y, k.R);
            if (stockTop - mv.to.z > deepestPlunge)
                result = testing::AssertionFailure() << job.Where(mv.line).toStdString() << " plunges from stock at "
                                                     << stockTop << " deeper than a depth of cut";
        }
        stock.CutMove(mv.from, mv.to, ToolShape::Flat(k.R));
    }
    return result;
}

void CheckJob(const Pocket& k)
{
    SCOPED_TRACE(k.Describe());
    CPocketParamManager p = PocketRecord(k);
    QByteArray bytes;
    CPocketPathGenerator generator;
    ASSERT_TRUE(RunPocketJob(generator, p, bytes));
    const CJobTrace job(bytes);
    ASSERT_TRUE(job.Valid());
    EXPECT_TRUE(CheckFrame(job));
    EXPECT_TRUE(CheckFloor(job, k.Bottom()));
    EXPECT_TRUE(CheckSpindleOnBelow(job, k.top));
    EXPECT_TRUE(CheckNoFastEntry(job, k.top, kMaxZ));
    EXPECT_TRUE(CheckDescentAngle(job, k.top, 5.0));

    // The tool centre keeps its radius from the wall, but for the trips into squared corners.
    // Elliptical offsets follow chords of the curve, so they may come a hair closer.
    const double slack = kRounding + (k.shape == ShapeType::Ellipse ? 0.01 * k.R : 0.0);
    Region allowed = Inset(k, k.R - slack);
    if (k.squaring)
        allowed = Either(allowed, NearCornerTrip(k, kRounding));
    EXPECT_TRUE(CheckInside(job, allowed, k.top));

    CMaterialModel stock = Stock(k);
    EXPECT_TRUE(CutSafely(job, stock, k));
    const double margin = 0.03 + (k.shape == ShapeType::Rectangle ? 0.0 : 0.002 * std::max(k.rx, k.ry));
    EXPECT_TRUE(stock.CheckHeights(Reachable(k, margin), k.Bottom(), 0.012)) << "the floor is reached everywhere";
    Region outside = Outside(Inset(k, -0.03));
    if (k.squaring)
        outside = [outside, corner = NearCornerTrip(k, k.R + 0.03)](double x, double y) {
            return outside(x, y) && !corner(x, y);
        };
    EXPECT_TRUE(stock.CheckHeights(outside, k.top, 1e-9)) << "nothing is cut beyond the wall";
}

TEST(PocketJobProperties, RandomPocketsAreCutSafelyToTheirFloor)
{
    const struct
    {
        int shape;
        Option option;
    } kinds[] = {
        {ShapeType::Rectangle, Option::None},        {ShapeType::Rectangle, Option::Squaring},
        {ShapeType::Rectangle, Option::CornersOnly}, {ShapeType::Circle, Option::None},
        {ShapeType::Ellipse, Option::None},
    };
    for (const auto& kind : kinds) {
        for (unsigned seed = 1; seed <= 12; ++seed) {
            std::mt19937 rng(seed * 7919 + static_cast<unsigned>(kind.shape) * 31 + static_cast<unsigned>(kind.option));
            CheckJob(RandomPocket(rng, kind.shape, kind.option));
            if (HasFatalFailure())
                return;
        }
    }
}

// Pockets where rings stepping by the interval alone stop short of the middle or come too close to
// the wall: an interval or allowance wider than the tool's radius, a pocket barely wider than the
// tool, an ellipse whose narrow ends the tool cannot enter.
TEST(PocketJobProperties, WideIntervalsAndAllowancesLeaveNothingStanding)
{
    const Pocket cases[] = {
        // Two rings, then 1.5 mm to the middle: a strip between them.
        {.x1 = 20, .y1 = 10, .depth = 1, .R = 1, .allowance = 0.5, .pitch = 2},
        // No ring fits beside the allowance; the wall pass leaves the middle.
        {.x1 = 7.6, .y1 = 5.6, .depth = 1.5, .R = 1, .allowance = 2, .pitch = 1},
        // Ring corners a full diameter apart.
        {.x1 = 17, .y1 = 13, .depth = 0.6, .R = 1.5, .allowance = 0.1, .pitch = 3},
        {.shape = ShapeType::Circle, .rx = 5, .ry = 5, .depth = 1, .R = 1, .allowance = 0.5, .pitch = 1.95},
        {.shape = ShapeType::Circle, .rx = 2.8, .ry = 2.8, .depth = 1, .R = 1, .allowance = 2, .pitch = 1},
        {.shape = ShapeType::Ellipse, .rx = 8, .ry = 1.5, .depth = 1, .R = 1.5, .allowance = 0, .pitch = 1},
        {.shape = ShapeType::Ellipse, .rx = 3, .ry = 9, .depth = 1, .R = 1, .allowance = 2, .pitch = 2},
        {.shape = ShapeType::Ellipse, .rx = 9, .ry = 4, .depth = 1, .R = 1, .allowance = 0.3, .pitch = 1.95},
    };
    for (const Pocket& k : cases)
        CheckJob(k);
}

// Pockets where a job that follows its levels too literally would hit stock: an allowance deeper
// than the tool-up height above the last wall level, and an allowance that leaves nothing to rough.
TEST(PocketJobProperties, LargeAllowancesAreEnteredSafely)
{
    const Pocket cases[] = {
        {.x1 = 20, .y1 = 10, .depth = 3, .up = 0.5, .R = 2, .allowance = 1.5, .pitch = 1.5, .Rp = 1, .Fp = 0.5},
        {.x1 = 20, .y1 = 10, .depth = 1, .up = 2, .R = 2, .allowance = 1.2, .pitch = 1.5, .Rp = 0.4, .Fp = 0.4},
        {.shape = ShapeType::Circle, .rx = 8, .ry = 8, .depth = 1.5, .up = 0.5, .R = 2, .allowance = 1.5, .pitch = 1.5,
         .Rp = 0.5, .Fp = 0.3},
    };
    for (const Pocket& k : cases)
        CheckJob(k);
}

} // namespace
