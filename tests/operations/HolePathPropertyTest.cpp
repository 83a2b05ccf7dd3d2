#include "common/Units.h"
#include "tests/operations/HoleJobRun.h"
#include "tests/support/JobChecker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

namespace {

constexpr double kRounding = 0.008; // device units of 0.01 mm, in x and y together
constexpr double kCell = 0.1;       // resolution of the stock model

enum class Kind
{
    Drilled,
    Milled,
    Slot,
};

// A random hole anywhere in what the checks and the cut dialog accept: a hole at least as wide as
// the tool, often barely, a path interval and an allowance up to the tool's diameter (the interval
// just short of it: passes exactly a diameter apart only touch); sometimes an allowance that reaches
// the bottom.
struct Hole
{
    Kind kind = Kind::Milled;
    double cx = 0, cy = 0, top = 0, depth = 0, up = 0;
    double R = 0, ry = 0, length = 0, angle = 0; // hole radius; slot end radius, length, angle
    double r = 0, allowance = 0, pitch = 0, Rp = 0, Fp = 0;
    int roughSpindle = 8000, finishSpindle = 8000;

    double Bottom() const { return top - depth; }
    std::string Describe() const
    {
        return QString::asprintf("kind %d centre (%.3f, %.3f) top %.3f depth %.3f up %.3f R %.3f ry %.3f length %.3f "
                                 "angle %.1f r %.3f allowance %.3f pitch %.3f Rp %.3f Fp %.3f",
                                 static_cast<int>(kind), cx, cy, top, depth, up, R, ry, length, angle, r, allowance,
                                 pitch, Rp, Fp)
            .toStdString();
    }
    // Distance of (x, y) from the hole's centre, or from the slot's centre line.
    double Distance(double x, double y) const
    {
        if (kind != Kind::Slot)
            return std::hypot(x - cx, y - cy);
        const double a = angle * PI / 180, dx = x - cx, dy = y - cy;
        const double u = dx * std::cos(a) + dy * std::sin(a), v = -dx * std::sin(a) + dy * std::cos(a);
        const double half = std::max(length / 2 - ry, 0.0);
        return std::hypot(std::max(std::fabs(u) - half, 0.0), v);
    }
    double Radius() const { return kind == Kind::Slot ? ry : kind == Kind::Drilled ? r : R; }
};

Hole RandomHole(std::mt19937& rng, Kind kind)
{
    const auto U = [&rng](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    Hole k;
    k.kind = kind;
    k.cx = U(-5, 5);
    k.cy = U(-5, 5);
    k.top = rng() % 2 ? 0.0 : U(-2.0, 3.0);
    k.r = U(0.5, 2.5);
    k.pitch = U(0.3, 1.98) * k.r;
    k.Rp = U(0.3, 1.2);
    k.Fp = U(0.3, 1.2);
    k.up = U(0.5, 3.0);
    k.depth = U(0.3, 3.0);
    k.allowance = U(0.0, 2.0) * k.r;
    if (rng() % 5 == 0) {
        // Nothing to rough: the allowance reaches the bottom.
        k.depth = U(0.2, 0.8) * k.r;
        k.allowance = k.depth * U(1.0, 1.2);
    }
    if (rng() % 2)
        k.finishSpindle = 10000;
    // Every mode: a hole as wide as the tool, barely wider, and up to several times wider.
    const double extra = rng() % 6 == 0 ? 0.0 : U(0.0, 1.0) * U(0.0, 1.0) * 6.0;
    k.R = k.r + extra;
    k.ry = k.r + extra;
    k.length = 2 * k.ry + U(0.1, 10.0);
    k.angle = U(0.0, 360.0);
    return k;
}

CHoleParamManager Record(const Hole& k)
{
    CHoleParamManager p;
    tagMILLPARAM mp;
    mp.Rough = {k.roughSpindle, 600, 300, k.pitch, k.Rp, k.allowance, 0.3};
    mp.Finish = {k.finishSpindle, 400, 200, k.pitch, k.Fp, 0, 0};
    p.SetMillParam(mp);
    p.SetMachineInfo(kHoleMaxXY, kHoleMaxZ, 6);
    p.m_nShapeType = k.kind == Kind::Slot ? ShapeType::Slot : ShapeType::Circle;
    p.m_bDrillMode = k.kind == Kind::Drilled;
    p.m_vStart = CVector(k.cx, k.cy, k.top);
    p.m_vSize = k.kind == Kind::Slot ? CVector(0, k.ry) : CVector(k.R, k.R);
    p.m_dWidth = k.kind == Kind::Slot ? k.length : 0;
    p.m_dAngle = k.kind == Kind::Slot ? k.angle : 0;
    p.m_dDepth = k.depth;
    p.m_dToolUpHeight = k.up;
    p.m_dToolRadius = k.r;
    p.m_nStockerNo = 1;
    return p;
}

void CheckJob(const Hole& k)
{
    SCOPED_TRACE(k.Describe());
    CHoleParamManager p = Record(k);
    QByteArray bytes;
    CHolePathGenerator generator;
    ASSERT_TRUE(RunHoleJob(generator, p, bytes));
    const CJobTrace job(bytes);
    ASSERT_TRUE(job.Valid());
    EXPECT_TRUE(CheckFrame(job));
    EXPECT_TRUE(CheckFloor(job, k.Bottom()));
    EXPECT_TRUE(CheckSpindleOnBelow(job, k.top));
    EXPECT_TRUE(CheckNoFastEntry(job, k.top, kHoleMaxZ));
    EXPECT_TRUE(CheckDescentAngle(job, k.top, 15.0));
    const double reach = k.Radius() - k.r + kRounding;
    EXPECT_TRUE(CheckInside(job, [&k, reach](double x, double y) { return k.Distance(x, y) <= reach; }, k.top));

    const double span = k.kind == Kind::Slot ? k.length / 2 + 1 : k.Radius() + 1;
    CMaterialModel stock(k.cx - span, k.cy - span, k.cx + span, k.cy + span, k.top, kCell);
    stock.Cut(job, ToolShape::Flat(k.r));
    const double margin = 0.03 + 0.002 * k.Radius();
    EXPECT_TRUE(stock.CheckHeights([&k, margin](double x, double y) { return k.Distance(x, y) <= k.Radius() - margin; },
                                   k.Bottom(), 0.012))
        << "the bottom is reached everywhere";
    EXPECT_TRUE(stock.CheckHeights([&k](double x, double y) { return k.Distance(x, y) > k.Radius() + 0.03; }, k.top, 1e-9))
        << "nothing is cut beyond the wall";
}

TEST(HoleJobProperties, RandomHolesAreCutSafelyToTheirBottom)
{
    for (const Kind kind : {Kind::Drilled, Kind::Milled, Kind::Slot}) {
        for (unsigned seed = 1; seed <= 16; ++seed) {
            std::mt19937 rng(seed * 7907 + static_cast<unsigned>(kind) * 37);
            CheckJob(RandomHole(rng, kind));
            if (HasFatalFailure())
                return;
        }
    }
}

// The modes random sizes rarely meet: a ring inside the tool's own radius, a slot whose centre line
// pass leaves exactly the allowance, and a hole only finished (its allowance leaves nothing to rough)
// that is more than three tools wide, so its finishing circle leaves a core wider than the tool.
TEST(HoleJobProperties, RareModesAreCutSafelyToo)
{
    Hole ring;
    ring.kind = Kind::Milled;
    ring.top = 1;
    ring.depth = 2.5;
    ring.up = 2;
    ring.r = 3;
    ring.R = 4.5;
    ring.allowance = 0.3;
    ring.pitch = 1.5;
    ring.Rp = 0.7;
    ring.Fp = 0.4;
    ring.finishSpindle = 10000;
    Hole slot = ring;
    slot.kind = Kind::Slot;
    slot.r = 1.5;
    slot.ry = 1.7;
    slot.allowance = 0.2;
    slot.length = 9;
    slot.angle = 120;
    Hole core = ring;
    core.r = 1;
    core.R = 3.4;
    core.allowance = 1.9;
    core.pitch = 1;
    const struct
    {
        Hole hole;
        int mode;
    } cases[] = {{ring, 3}, {slot, 3}, {core, 2}};
    for (const auto& c : cases) {
        const CHoleParamManager p = Record(c.hole);
        EXPECT_EQ(c.hole.kind == Kind::Slot ? CHolePathGenerator::SlotMode(p) : CHolePathGenerator::RoundHoleMode(p),
                  c.mode);
        CheckJob(c.hole);
    }
}

} // namespace
