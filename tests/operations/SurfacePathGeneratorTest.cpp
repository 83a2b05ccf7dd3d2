#include "common/Constants.h"
#include "tests/operations/SurfaceJobRun.h"
#include "tests/support/JobChecker.h"
#include "tests/support/PrivateScheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace SurfaceTest;
using Area = SurfaceJob;

struct JobRun
{
    bool result = false;
    QByteArray bytes;
};

JobRun Cut(const Area& a, int failFromWrite = 0)
{
    CSurfacePathGenerator generator;
    CSurfaceParamManager p = SurfaceRecord(a);
    JobRun run;
    run.result = RunSurfaceJob(generator, p, run.bytes, failFromWrite);
    return run;
}

struct Box
{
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

TEST(SurfaceRings, ShrinkByTheIntervalAndCollapseWhereASpanCloses)
{
    CSelectedDeviceGuard device(DEVICE_NAME_DRUMO);
    const struct
    {
        const char* name;
        Area area;
        std::vector<int> points;  // of each ring, outermost first
        Box innermost;
    } cases[] = {
        // A tool of radius 3 reaches across these intervals, so the rings alone face the area.
        {"40 x 30, interval 4", {.x1 = 40, .y1 = 30, .pitch = 4, .R = 3}, {5, 5, 5, 5}, {12, 12, 28, 18}},
        {"40 x 8: a line along X", {.x1 = 40, .y1 = 8, .pitch = 4, .R = 3}, {5, 3}, {4, 4, 36, 4}},
        {"8 x 40: a line along Y", {.x1 = 8, .y1 = 40, .pitch = 4, .R = 3}, {5, 3}, {4, 4, 4, 36}},
        {"10 x 10, interval 5: the centre", {.x1 = 10, .y1 = 10, .pitch = 5, .R = 3}, {5, 1}, {5, 5, 5, 5}},
        {"narrower than the interval", {.x1 = 3, .y1 = 20, .pitch = 4, .R = 3}, {5}, {0, 0, 3, 20}},
        {"offset area", {.x0 = -5, .y0 = 10, .x1 = 5, .y1 = 13, .pitch = 1}, {5, 5}, {-4, 11, 4, 12}},
    };
    for (const auto& c : cases) {
        CSurfacePathGenerator g;
        ASSERT_TRUE(g.BuildRings(SurfaceRecord(c.area))) << c.name;
        ASSERT_EQ(g.Rings().GetSize(), static_cast<int>(c.points.size())) << c.name;
        for (int i = 0; i < g.Rings().GetSize(); ++i) {
            const TVArray<>& ring = *g.Rings()[i];
            ASSERT_EQ(ring.GetSize(), c.points[i]) << c.name << ", ring " << i;
            const double b = i * c.area.pitch;
            // Every ring starts and ends at its lower-left corner.
            EXPECT_NEAR(ring[0].x, c.area.x0 + b, 1e-9) << c.name << ", ring " << i;
            EXPECT_NEAR(ring[0].y, c.area.y0 + b, 1e-9) << c.name << ", ring " << i;
            EXPECT_EQ(ring[ring.GetSize() - 1], ring[0]) << c.name << ", ring " << i;
        }
        const Box inner = Bounds(*g.Rings()[g.Rings().GetSize() - 1]);
        EXPECT_NEAR(inner.x0, c.innermost.x0, 1e-9) << c.name;
        EXPECT_NEAR(inner.y0, c.innermost.y0, 1e-9) << c.name;
        EXPECT_NEAR(inner.x1, c.innermost.x1, 1e-9) << c.name;
        EXPECT_NEAR(inner.y1, c.innermost.y1, 1e-9) << c.name;
        // The outermost ring runs on the area's edge.
        const Box outer = Bounds(*g.Rings()[0]);
        EXPECT_NEAR(outer.x0, c.area.x0, 1e-9) << c.name;
        EXPECT_NEAR(outer.y1, c.area.y1, 1e-9) << c.name;
    }
}

// Rings further apart than a tool of radius 2 reaches at their corners (4 > 3.41), or stopping more
// than its radius short of the middle, are followed by a pass along the area's medial axis: from one
// end of the middle line out to two corners and back, along the middle line, out to the other two.
TEST(SurfaceRings, AMedialAxisPassTakesWhatTheRingsLeave)
{
    CSelectedDeviceGuard device(DEVICE_NAME_HALVO);
    const struct
    {
        const char* name;
        Area area;
        int rings;
        std::vector<CVector> axis;
    } cases[] = {
        {"corners too far apart", {.x1 = 40, .y1 = 30, .pitch = 4, .R = 2}, 5,
         {{15, 15}, {0, 0}, {15, 15}, {0, 30}, {15, 15}, {25, 15}, {40, 30}, {25, 15}, {40, 0}, {25, 15}, {15, 15}}},
        {"the middle out of reach", {.x1 = 7, .y1 = 20, .pitch = 2, .R = 1.2}, 3,
         {{3.5, 3.5}, {0, 0}, {3.5, 3.5}, {7, 0}, {3.5, 3.5}, {3.5, 16.5}, {7, 20}, {3.5, 16.5}, {0, 20}, {3.5, 16.5},
          {3.5, 3.5}}},
    };
    for (const auto& c : cases) {
        CSurfacePathGenerator g;
        ASSERT_TRUE(g.BuildRings(SurfaceRecord(c.area))) << c.name;
        ASSERT_EQ(g.Rings().GetSize(), c.rings) << c.name;
        const TVArray<>& axis = *g.Rings()[c.rings - 1];
        ASSERT_EQ(axis.GetSize(), static_cast<int>(c.axis.size())) << c.name;
        // Reversed as the rings are on this machine.
        for (int i = 0; i < axis.GetSize(); ++i)
            EXPECT_EQ(axis[i], c.axis[c.axis.size() - 1 - static_cast<std::size_t>(i)]) << c.name << ", point " << i;
    }
    // Rings that do reach: none.
    CSurfacePathGenerator g;
    ASSERT_TRUE(g.BuildRings(SurfaceRecord({.x1 = 40, .y1 = 30, .pitch = 3, .R = 2})));
    EXPECT_EQ(g.Rings().GetSize(), 6);
    EXPECT_EQ(g.Rings()[5]->GetSize(), 3) << "the innermost ring is the middle line there and back";
}

// The machine is known by its queue's driver, as everywhere else in the program: only a queue of the
// Drumo driver runs the rectangles in the builder's default order, whatever the queue is named.
TEST(SurfaceRings, OnlyTheDrumoModelRunsThemCounterClockwise)
{
    CPrivateScheduler scheduler;
    ASSERT_TRUE(scheduler.Start()) << scheduler.Error().toStdString();
    ASSERT_TRUE(scheduler.AddQueue(QStringLiteral("Desk_mill"), CPrivateScheduler::ShippedPpd(QStringLiteral("drumo"))));
    ASSERT_TRUE(scheduler.AddQueue(QStringLiteral("Tobrin"), CPrivateScheduler::ShippedPpd(QStringLiteral("tobrin"))));
    ASSERT_TRUE(scheduler.AddQueue(QStringLiteral("Drumo"), scheduler.PpdWithDriverName(DEVICE_NAME_DRUMO.toLower())));
    const struct
    {
        QString device;
        CVector second; // the point after the lower-left corner
    } cases[] = {
        {QStringLiteral("Desk_mill"), {40, 0}},
        {QStringLiteral("Tobrin"), {0, 30}},
        {QStringLiteral("Drumo"), {0, 30}},
        {DEVICE_NAME_DRUMO, {0, 30}},
        {QStringLiteral("NoSuchQueue"), {0, 30}},
        {QString(), {0, 30}},
    };
    for (const auto& c : cases) {
        CSelectedDeviceGuard device(c.device);
        CSurfacePathGenerator g;
        CSurfaceParamManager p = SurfaceRecord({});
        ASSERT_TRUE(g.BuildRings(p));
        EXPECT_EQ((*g.Rings()[0])[1], c.second) << c.device.toStdString();
        EXPECT_FALSE(p.m_bReverse) << "the shared record is left as it was";
    }
}

TEST(SurfaceJob, LevelsRunFromTheWorkTopDownToTheDepth)
{
    const struct
    {
        const char* name;
        Area area;
        std::vector<double> levels;
    } cases[] = {
        {"depth 1, depth of cut 0.4", {.depth = 1, .Rp = 0.4}, {0, -0.4, -0.8, -1}},
        {"bottom reached exactly", {.depth = 1.2, .Rp = 0.4}, {0, -0.4, -0.8, -1.2}},
        {"raised top", {.top = 3, .depth = 1, .Rp = 0.5}, {3, 2.5, 2}},
        {"depth 0 skims the top", {.depth = 0, .Rp = 0.4}, {0}},
    };
    for (const auto& c : cases) {
        const JobRun run = Cut(c.area);
        ASSERT_TRUE(run.result) << c.name;
        const CJobTrace job(run.bytes);
        ASSERT_TRUE(job.Valid()) << c.name;
        EXPECT_TRUE(CheckFrame(job)) << c.name;
        const std::vector<double> levels = job.Levels(c.area.top + 0.005);
        ASSERT_EQ(levels.size(), c.levels.size()) << c.name;
        for (std::size_t i = 0; i < levels.size(); ++i)
            EXPECT_NEAR(levels[i], c.levels[i], 0.005) << c.name << ", level " << i;
        EXPECT_TRUE(CheckFloor(job, c.area.top - c.area.depth)) << c.name;
        EXPECT_TRUE(CheckDescentAngle(job, CJobTrace::kMachineTopZ, 5.0)) << c.name;
        EXPECT_TRUE(CheckNoFastEntry(job, c.area.top, kMaxZ)) << c.name;
        EXPECT_DOUBLE_EQ(job.End().zShift, 0.0) << c.name;
    }
}

TEST(SurfaceJob, ClearanceBetweenLevelsCountsFromTheLevelAbove)
{
    const Area area{.x0 = 2, .y0 = 1, .top = 1, .depth = 1, .up = 2, .Rp = 0.5};
    const JobRun run = Cut(area);
    ASSERT_TRUE(run.result);
    const CJobTrace job(run.bytes);
    ASSERT_TRUE(job.Valid());
    // The job comes down over the first corner to top + depth of cut + tool-up height; later moves
    // across run at the tool-up height above the level just faced.
    double first = 0;
    std::vector<double> across;
    for (const JobMove& mv : job.Moves()) {
        if (mv.to.z >= CJobTrace::kMachineTopZ)
            continue;
        if (first == 0)
            first = mv.to.z;
        if (mv.speed == kMaxXY && mv.LengthXY() > 0 && mv.from.z == mv.to.z)
            across.push_back(mv.to.z);
    }
    EXPECT_DOUBLE_EQ(first, 3.5);
    EXPECT_EQ(across, std::vector<double>({3.0, 2.5}));
}

TEST(SurfaceJob, TheZOriginMovesDownByTheDepthBeforeTheJobCloses)
{
    const struct
    {
        const char* name;
        double depth;
        int stocker;
        QStringList tail;
    } cases[] = {
        {"depth 0.5", 0.5, 0, {"V5.0;", "Z1200,1200,0;", "^PR;!ZO-50;^PA;", "V30.0;^PA;!ZM0;!MC0;^IN;"}},
        {"tool returned after the shift", 1.25, 2, {"V5.0;", "Z1200,1200,0;", "^PR;!ZO-125;^PA;", "V30.0;^PA;!ZM0;!MC0;J0;^IN;"}},
        // Already at the work top: nothing to move, nothing to shift.
        {"depth 0 writes no shift", 0, 0, {"Z1200,1200,0;", "V30.0;^PA;!ZM0;!MC0;^IN;"}},
    };
    for (const auto& c : cases) {
        const JobRun run = Cut({.depth = c.depth, .Rp = 0.5, .R = 3, .resetZ = true, .stocker = c.stocker});
        ASSERT_TRUE(run.result) << c.name;
        const QStringList lines = JobLines(run.bytes);
        ASSERT_GE(lines.size(), c.tail.size());
        // Straight up from the innermost rectangle's end, its lower-left corner, to the work top,
        // then the shift.
        EXPECT_EQ(lines.mid(lines.size() - c.tail.size()), c.tail) << c.name;
        const CJobTrace job(run.bytes);
        ASSERT_TRUE(job.Valid()) << c.name;
        EXPECT_NEAR(job.End().zShift, -c.depth, 1e-9) << c.name;
    }
    const JobRun without = Cut({.depth = 0.5, .Rp = 0.5});
    EXPECT_FALSE(without.bytes.contains("!ZO"));
}

TEST(SurfaceJob, ACentrePointAreaIsPlungedIntoSlowly)
{
    // Both sides close within the tolerance: the only ring is one point.
    const Area area{.x0 = 5, .y0 = 5, .x1 = 5.00001, .y1 = 5.00001, .depth = 1, .Rp = 0.5};
    const JobRun run = Cut(area);
    ASSERT_TRUE(run.result);
    const CJobTrace job(run.bytes);
    ASSERT_TRUE(job.Valid());
    EXPECT_TRUE(CheckInside(job, InBox(5, 5, 5, 5), 0.5));
    // Back down to the level above at the plunge feed, into new depth at a fifth of it.
    std::vector<double> plunges, deeper;
    double deepest = 0;
    for (const JobMove& mv : job.Moves()) {
        if (mv.to.z < mv.from.z && mv.to.z < 0)
            (mv.to.z < deepest ? deeper : plunges).push_back(mv.speed);
        deepest = std::min(deepest, mv.to.z);
    }
    EXPECT_EQ(plunges, std::vector<double>({kRoughZ}));
    EXPECT_EQ(deeper, std::vector<double>({kRoughZ / 5, kRoughZ / 5}));
}

TEST(SurfaceJob, RefusesJobsThatWouldNotEndOrWouldCutNothing)
{
    const struct
    {
        const char* name;
        Area area;
    } cases[] = {
        {"path interval 0", {.pitch = 0}},
        {"negative path interval", {.pitch = -1}},
        {"depth of cut 0", {.Rp = 0}},
        {"negative depth of cut", {.Rp = -0.5}},
        {"ramp angle 0", {.rampAngle = 0}},
        {"negative depth", {.depth = -1}},
        {"absurd number of levels", {.depth = 100, .Rp = 1e-5}},
        {"absurd number of rings", {.pitch = 1e-5}},
    };
    for (const auto& c : cases) {
        const JobRun run = Cut(c.area);
        EXPECT_FALSE(run.result) << c.name;
        EXPECT_TRUE(run.bytes.isEmpty()) << c.name;
    }
}

TEST(SurfaceJob, AFailedWriteEndsTheJobWhereItStands)
{
    const Area area{.depth = 0.8, .Rp = 0.4, .resetZ = true};
    const JobRun whole = Cut(area);
    ASSERT_TRUE(whole.result);
    const QStringList all = JobLines(whole.bytes);
    for (int k = 1; k <= all.size(); ++k) {
        const JobRun cut = Cut(area, k);
        EXPECT_FALSE(cut.result) << "failing from write " << k;
        EXPECT_EQ(JobLines(cut.bytes), all.mid(0, k - 1)) << "failing from write " << k;
    }
}

} // namespace
