/*
 * Tests how CHolePathGenerator turns a hole or slot record into tool paths and then into a job.
 * The path tests call BuildRoundHole, BuildSlot or MakeOutline and measure the points that come
 * back. The job tests go through RunHoleJob, which fills a byte array; CJobTrace reads it back as
 * moves, and where the final shape matters a CMaterialModel is cut with those moves and its
 * heights are compared with the wanted hole. Several tests run one generator more than once, so a
 * run must not depend on what the last one left behind.
 */
#include "tests/operations/HoleJobRun.h"
#include "tests/support/JobChecker.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// The centre the records are expected to have. Many checks below write it out as 10 and 20, so the
// two have to change together.
const CVector kCentre(10, 20);

double DistanceFromCentre(const CVector& p)
{
    return std::hypot(p.x - kCentre.x, p.y - kCentre.y);
}

// Smallest and largest distance of a path's points from the centre.
std::pair<double, double> RadiusRange(const TVArray<>& path)
{
    // An empty path returns lo = 1e9 and hi = 0. No radius expected below matches these, so a
    // missing path fails the comparison.
    double lo = 1e9, hi = 0;
    for (const CVector& p : path) {
        lo = std::min(lo, DistanceFromCentre(p));
        hi = std::max(hi, DistanceFromCentre(p));
    }
    return {lo, hi};
}

// What happened at the bottom and top of each peck: "<z>:dwell" after "!DW<n>;" (n in ms), "<z>:zero"
// after "!DW;", with z the height of the tool in device units.
std::vector<std::string> DwellEvents(const QStringList& lines, int& dwellMs)
{
    // Not anchored at the start, so the height is found whatever stands before the Z; the closing
    // $ makes the third number the last thing on the line.
    static const QRegularExpression move(QStringLiteral("Z(-?\\d+),(-?\\d+),(-?\\d+);$"));
    // The digits are optional, which lets one pattern match both "!DW500;" and "!DW;"; an empty
    // capture tells them apart.
    static const QRegularExpression dwell(QStringLiteral("^!DW(\\d*);$"));
    std::vector<std::string> events;
    QString z;
    for (const QString& line : lines) {
        // z keeps the height of the last move, so a dwell line is labelled with the place where
        // the tool already stands. Before the first move it is empty.
        if (const auto m = move.match(line); m.hasMatch())
            z = m.captured(3);
        if (const auto m = dwell.match(line); m.hasMatch()) {
            // The time is handed back apart from the events. If no dwell line has a number the
            // caller's value stays as it was, and with several the last one wins.
            if (!m.captured(1).isEmpty())
                dwellMs = m.captured(1).toInt();
            events.push_back(z.toStdString() + (m.captured(1).isEmpty() ? ":zero" : ":dwell"));
        }
    }
    return events;
}

TEST(HoleDrill, PecksFromTheTopDownWithADwellAtEachBottom)
{
    // The arguments are hole radius, tool radius, allowance and depth, in the order the mode table
    // below passes them. The drill gets a hole radius of 0.
    CHoleParamManager p = HoleRecord(0, 1.5, 0.2, 5);
    p.m_bDrillMode = true;
    p.m_dRoughZPitch = 2;
    p.m_dDwellTime = 0.5;
    p.m_vStart.z = 1; // a raised work top: every height is measured from it
    QByteArray bytes;
    CHolePathGenerator generator;
    ASSERT_TRUE(RunHoleJob(generator, p, bytes));
    const CJobTrace job(bytes);
    ASSERT_TRUE(job.Valid());
    EXPECT_TRUE(CheckFrame(job));
    EXPECT_TRUE(CheckFloor(job, -4));
    EXPECT_TRUE(CheckNoFastEntry(job, 1, kHoleMaxZ));
    EXPECT_TRUE(CheckInside(job, InBox(10, 20, 10, 20), 6.0)) << "every move stays over the centre";

    int dwellMs = 0;
    // Heights are in hundredths of a millimetre. From the top at 1 mm, steps of 2 mm give 1, -1
    // and -3; the next would be -5, so it is cut short at the bottom, 1 - 5 = -4. After each dwell
    // the tool is back at 6 mm, 5 mm above the work top, when "!DW;" follows.
    const std::vector<std::string> expected = {"100:dwell", "600:zero", "-100:dwell", "600:zero",
                                               "-300:dwell", "600:zero", "-400:dwell", "600:zero"};
    EXPECT_EQ(DwellEvents(job.Lines(), dwellMs), expected);
    // The record's 0.5 s is written in milliseconds.
    EXPECT_EQ(dwellMs, 500);
    // Pecks go down and back at the roughing feed.
    for (const JobMove& mv : job.Moves()) {
        if (mv.to.z < 1) {
            EXPECT_EQ(mv.speed, 300) << job.Where(mv.line).toStdString();
        }
    }

    // The same job without a dwell. An equal number of moves shows that dwelling adds lines
    // between the moves but no moves of its own.
    p.m_dDwellTime = 0;
    bytes.clear();
    ASSERT_TRUE(RunHoleJob(generator, p, bytes));
    EXPECT_FALSE(bytes.contains("!DW")) << "no dwell lines without a dwell";
    EXPECT_EQ(CJobTrace(bytes).Moves().size(), job.Moves().size());
}

TEST(HoleDrill, ADrilledHoleNeedsNoSize)
{
    // A hole radius of 0 is less than the tool's 1.5. Milling refuses a tool wider than its hole,
    // as RecordsThatMakeNoFiniteJobWriteNothing checks, so drill mode must not apply that rule.
    CHoleParamManager p = HoleRecord(0, 1.5, 0.2, 3);
    p.m_bDrillMode = true;
    QByteArray bytes;
    CHolePathGenerator generator;
    EXPECT_TRUE(RunHoleJob(generator, p, bytes));
    EXPECT_TRUE(CheckFloor(CJobTrace(bytes), -3));
    EXPECT_EQ(CJobTrace(bytes).Levels(0).size(), 0u) << "a drill never moves sideways in the stock";
}

TEST(HoleRoundPaths, TheModeDecidesWhichPathsAreBuilt)
{
    enum Clearing { None, Ring, Spiral };
    // The radii belong to the tool's centre, so they start from the room R - r. With R 5, r 2 and
    // A 0.3 the room is 3: the finishing circle runs at 3 and the ring at 3 - 0.3 = 2.7. With R
    // 2.2 the room of 0.2 is less than the allowance, so nothing is cleared and just the finishing
    // circle is left. With R equal to r no path is built, yet BuildRoundHole still has to return
    // true.
    const struct
    {
        double R, r, A;
        int mode;
        Clearing clearing;
        double clearFrom, clearTo; // ring radius, or spiral from/to
        bool entry;                // entry circle of radius r / 2
        double finish;             // radius of the finishing circle, 0 for none
    } cases[] = {
        {5, 2, 0.3, 4, Ring, 2.7, 2.7, true, 3},
        {10, 2, 0.3, 5, Spiral, 1, 7.7, true, 8},
        {2.2, 2, 0.3, 2, None, 0, 0, false, 0.2},
        {4.5, 3, 0.3, 3, Ring, 1.2, 1.2, false, 1.5},
        {2, 2, 0.3, 1, None, 0, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "R " << c.R << " r " << c.r << " A " << c.A);
        const CHoleParamManager p = HoleRecord(c.R, c.r, c.A, 3);
        EXPECT_EQ(CHolePathGenerator::RoundHoleMode(p), c.mode);
        CHolePathGenerator generator;
        ASSERT_TRUE(generator.BuildRoundHole(p));
        ASSERT_EQ(generator.ClearPaths().GetSize(), c.clearing == None ? 0 : 1);
        if (c.clearing != None) {
            const TVArray<>& path = *generator.ClearPaths()[0];
            // For a ring both ends of the range are the same radius, so its points must lie on one
            // circle about the centre; a spiral has to span the whole range.
            const auto [lo, hi] = RadiusRange(path);
            EXPECT_NEAR(lo, c.clearFrom, 1e-9);
            EXPECT_NEAR(hi, c.clearTo, 1e-9);
            // The range says nothing about direction, so the end points are checked too: the
            // spiral starts at radius 1, the r / 2 of the entry circle, and works outwards to 7.7.
            if (c.clearing == Spiral) {
                EXPECT_NEAR(DistanceFromCentre(path[0]), c.clearFrom, 1e-9);
                EXPECT_NEAR(DistanceFromCentre(path[path.GetSize() - 1]), c.clearTo, 1e-9);
            }
        }
        EXPECT_EQ(generator.EntryPath().IsEmpty(), !c.entry);
        if (c.entry) {
            // The largest radius is compared, so the entry path may also hold points nearer the
            // centre.
            EXPECT_NEAR(RadiusRange(generator.EntryPath()).second, c.r / 2, 1e-9);
        }
        EXPECT_EQ(generator.FinishPath().IsEmpty(), c.finish == 0);
        if (c.finish > 0) {
            EXPECT_NEAR(RadiusRange(generator.FinishPath()).first, c.finish, 1e-9);
        }
    }
}

TEST(HoleRoundJob, AHoleBarelyWiderThanTheToolIsOnlyFinishedAtAFifthOfTheFeeds)
{
    CHoleParamManager p = HoleRecord(2.2, 2, 0.3, 2);
    QByteArray bytes;
    CHolePathGenerator generator;
    ASSERT_TRUE(RunHoleJob(generator, p, bytes));
    const CJobTrace job(bytes);
    ASSERT_TRUE(job.Valid());
    EXPECT_EQ(job.SpindleSpeeds(), std::vector<int>{9000});
    // The tool's centre may be R - r = 0.2 away from the hole's centre, plus 0.01 for rounding to
    // device units.
    EXPECT_TRUE(CheckInside(job, [](double x, double y) { return std::hypot(x - 10, y - 20) <= 0.2 + 0.01; }, 0));
    int descents = 0;
    for (const JobMove& mv : job.Moves()) {
        // A helix step goes down and sideways at once, so straight plunges and level turns are
        // left out. The feed of 200 / 5 = 40 mm/min is 0.67 mm/s, stated as 0.7 or 42 mm/min; the
        // tolerance of 3 is half a step.
        if (mv.to.z < mv.from.z && mv.to.z < 0 && mv.LengthXY() > 0) {
            ++descents;
            // The job states speeds in steps of 0.1 mm/s (6 mm/min).
            EXPECT_NEAR(mv.speed, 200.0 / 5, 3.0) << job.Where(mv.line).toStdString();
        }
    }
    EXPECT_GT(descents, 10) << "the wall is reached by a helix";
    CMaterialModel stock(5, 15, 15, 25, 0, 0.05);
    stock.Cut(job, ToolShape::Flat(2));
    // The check stops at 2.15, one cell of 0.05 inside the wall at 2.2, because a cell on the wall
    // itself may count as cut or uncut.
    EXPECT_TRUE(stock.CheckHeights([](double x, double y) { return std::hypot(x - 10, y - 20) <= 2.15; }, -2, 0.01));
}

// An allowance at least as deep as the hole leaves nothing to rough; everything is cut at the bottom,
// entered from above the work top.
TEST(HoleRoundJob, NoRoughingWhenTheAllowanceReachesTheBottom)
{
    // The radii and tools of the mode table above, without the hole that is as wide as its tool.
    for (const double R : {2.2, 4.5, 5.0, 10.0}) {
        SCOPED_TRACE(R);
        // The allowance of 1 exceeds the depth of 0.8, so roughing would have to stop above the
        // work top.
        CHoleParamManager p = HoleRecord(R, R == 4.5 ? 3 : 2, 1, 0.8);
        QByteArray bytes;
        CHolePathGenerator generator;
        ASSERT_TRUE(RunHoleJob(generator, p, bytes));
        const CJobTrace job(bytes);
        ASSERT_TRUE(job.Valid());
        EXPECT_TRUE(CheckNoFastEntry(job, 0, kHoleMaxZ));
        // A hole only finished descends in one helix from the top; the others clear at the bottom only.
        if (CHolePathGenerator::RoundHoleMode(p) >= 3) {
            for (const double level : job.Levels(0))
                EXPECT_DOUBLE_EQ(level, -0.8) << "no level pass above the bottom";
        }
        CMaterialModel stock(10 - R - 1, 20 - R - 1, 10 + R + 1, 20 + R + 1, 0, 0.05);
        stock.Cut(job, ToolShape::Flat(p.m_dToolRadius));
        EXPECT_TRUE(stock.CheckHeights([R](double x, double y) { return std::hypot(x - 10, y - 20) <= R - 0.05; },
                                       -0.8, 0.01))
            << "the hole is cut to its bottom";
    }
}

TEST(HoleRoundJob, ASlotNoLongerThanItsWidthIsTheRoundHoleOfItsEndRadius)
{
    // A length of 6 less two end radii of 3 leaves a centre line of length 0. The angle of 30 then
    // has nothing to turn and must leave no trace in the job.
    CHoleParamManager slot = SlotRecord(3, 6, 1, 0.2, 2);
    slot.m_dAngle = 30;
    CHoleParamManager hole = HoleRecord(3, 1, 0.2, 2);
    QByteArray slotJob, holeJob;
    CHolePathGenerator generator;
    ASSERT_TRUE(RunHoleJob(generator, slot, slotJob));
    ASSERT_TRUE(RunHoleJob(generator, hole, holeJob));
    // Two empty jobs would compare equal as well, so the comparison below needs this first.
    EXPECT_FALSE(holeJob.isEmpty());
    EXPECT_EQ(slotJob, holeJob);
}

TEST(HoleSlotPaths, NestedOutlinesStepByThePathIntervalUpToTheAllowance)
{
    // The arguments are end radius, whole length, tool radius, allowance and depth. The centre
    // line is 14 - 2 * 3 = 8 long.
    CHoleParamManager p = SlotRecord(3, 14, 1.5, 0.2, 2);
    p.m_dRoughXYPitch = 0.5;
    p.m_dAngle = 90;
    EXPECT_EQ(CHolePathGenerator::SlotMode(p), 4);
    CHolePathGenerator generator;
    ASSERT_TRUE(generator.BuildSlot(p));
    // Turned a quarter about the centre: the centre line runs along Y, 8 mm long.
    ASSERT_EQ(generator.EntryPath().GetSize(), 2);
    EXPECT_NEAR(generator.EntryPath()[0].x, 10, 1e-9);
    EXPECT_NEAR(generator.EntryPath()[0].y, 16, 1e-9);
    EXPECT_NEAR(generator.EntryPath()[1].y, 24, 1e-9);
    // An outline of end radius e about that line spans the centre's x by e on both sides.
    const auto halfWidth = [](const TVArray<>& path) {
        double w = 0;
        for (const CVector& pt : path)
            w = std::max(w, std::fabs(pt.x - 10));
        return w;
    };
    ASSERT_EQ(generator.ClearPaths().GetSize(), 3);
    // The room beside the tool is 3 - 1.5 = 1.5, and the clearing must stop 0.2 short of it at
    // 1.3. Steps of 0.5 give 0.5 and 1.0; the third would be 1.5 and is pulled back to 1.3. The
    // finishing outline then takes the full 1.5.
    const double expected[] = {0.5, 1.0, 1.3};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(halfWidth(*generator.ClearPaths()[i]), expected[i], 1e-9) << "outline " << i;
    EXPECT_NEAR(halfWidth(generator.FinishPath()), 1.5, 1e-9);
}

TEST(HoleSlotPaths, ModesFollowTheRoomBesideTheTool)
{
    // The mode follows from the room ry - r against the allowance. In the third case both are 0.2,
    // but in doubles 1.7 - 1.5 comes out a hair below 0.2, so a plain "room < allowance" would
    // give mode 2 where 3 is expected.
    const struct
    {
        double ry, r, A;
        int mode;
        int outlines;
        bool contour;
    } cases[] = {
        {1.5, 1.5, 0.2, 1, 0, false}, // as wide as the tool
        {1.6, 1.5, 0.2, 2, 0, true},  // the allowance is wider than the room
        {1.7, 1.5, 0.2, 3, 0, true},  // the centre line's pass takes it all
        {3.0, 1.5, 0.2, 4, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        CHoleParamManager p = SlotRecord(c.ry, 10, c.r, c.A, 2);
        p.m_dRoughXYPitch = 0.5;
        EXPECT_EQ(CHolePathGenerator::SlotMode(p), c.mode);
        CHolePathGenerator generator;
        ASSERT_TRUE(generator.BuildSlot(p));
        EXPECT_EQ(generator.ClearPaths().GetSize(), c.outlines);
        EXPECT_EQ(!generator.FinishPath().IsEmpty(), c.contour);

        QByteArray bytes;
        ASSERT_TRUE(RunHoleJob(generator, p, bytes));
        const CJobTrace job(bytes);
        ASSERT_TRUE(job.Valid());
        EXPECT_TRUE(CheckFrame(job));
        EXPECT_TRUE(CheckDescentAngle(job, 0, 5.0)) << "the centre line is entered by a 5 degree ramp";
        CMaterialModel stock(10 - 10, 20 - 5, 10 + 10, 20 + 5, 0, 0.05);
        stock.Cut(job, ToolShape::Flat(c.r));
        // s is the length of the centre line, with the 10 that SlotRecord gets above: for ry 3 it
        // is 10 - 6 = 4.
        const double ry = c.ry, s = 10 - 2 * c.ry;
        // Points whose distance from the centre line is at most ry + margin: dx is 0 beside the
        // line and counts from its nearer end beyond it. A negative margin shrinks the slot, a
        // positive one grows it.
        const auto inSlot = [ry, s](double margin) {
            return [=](double x, double y) {
                const double dx = std::max(std::fabs(x - 10) - s / 2, 0.0);
                return std::hypot(dx, y - 20) <= ry + margin;
            };
        };
        // Inside the slot the floor must be at the full depth, and outside it the top must be
        // untouched. The band of 0.05 on either side of the wall is left out, as the grid cannot
        // resolve it.
        EXPECT_TRUE(stock.CheckHeights(inSlot(-0.05), -2, 0.01));
        EXPECT_TRUE(stock.CheckHeights(Outside(inSlot(0.05)), 0, 1e-9));
    }
}

TEST(HoleJobRefusals, RecordsThatMakeNoFiniteJobWriteNothing)
{
    // Most changes go just past a limit: 2.1 against the tool's diameter of 2, 5.1 against the
    // hole's radius of 5, 3.1 against the slot's end radius of 3. A depth of cut can also be
    // positive and still be refused, when it is tiny against the depth.
    const struct
    {
        const char* name;
        std::function<void(CHoleParamManager&)> change;
        bool slot;
    } cases[] = {
        {"roughing depth of cut zero", [](CHoleParamManager& p) { p.m_dRoughZPitch = 0; }, false},
        {"finishing depth of cut negative", [](CHoleParamManager& p) { p.m_dFinishZPitch = -1; }, false},
        {"ramp angle zero", [](CHoleParamManager& p) { p.m_dRampAngle = 0; }, true},
        {"tool radius zero", [](CHoleParamManager& p) { p.m_dToolRadius = 0; }, false},
        {"negative allowance", [](CHoleParamManager& p) { p.m_dRoughAllowance = -0.1; }, false},
        {"allowance wider than the tool", [](CHoleParamManager& p) { p.m_dRoughAllowance = 2.1; }, false},
        {"slot allowance wider than the tool", [](CHoleParamManager& p) { p.m_dRoughAllowance = 2.1; }, true},
        {"path interval wider than the tool", [](CHoleParamManager& p) { p.m_dRoughXYPitch = 2.1; }, true},
        {"tool wider than the hole", [](CHoleParamManager& p) { p.m_dToolRadius = 5.1; }, false},
        {"tool wider than the slot", [](CHoleParamManager& p) { p.m_dToolRadius = 3.1; }, true},
        {"spiral path interval zero", [](CHoleParamManager& p) { p.m_dRoughXYPitch = 0; }, false},
        {"slot path interval zero", [](CHoleParamManager& p) { p.m_dRoughXYPitch = 0; }, true},
        {"a billion levels", [](CHoleParamManager& p) { p.m_dDepth = 1e6; p.m_dRoughZPitch = 1e-4; }, false},
        {"drill pecks of zero", [](CHoleParamManager& p) { p.m_bDrillMode = true; p.m_dRoughZPitch = 0; }, false},
    };
    for (const auto& c : cases) {
        // AFailedWriteEndsTheJobThere runs these same two records with success, so a refusal here
        // comes from what the case changes.
        CHoleParamManager p = c.slot ? SlotRecord(3, 14, 1, 0.2, 2) : HoleRecord(5, 1, 0.2, 2);
        c.change(p);
        QByteArray bytes;
        CHolePathGenerator generator;
        EXPECT_FALSE(RunHoleJob(generator, p, bytes)) << c.name;
        // The refusal has to come before the first write, or the start of a job would be left in
        // the output.
        EXPECT_TRUE(bytes.isEmpty()) << c.name;
    }
}

TEST(HoleJobRefusals, AFailedWriteEndsTheJobThere)
{
    for (const bool slot : {false, true}) {
        CHoleParamManager p = slot ? SlotRecord(3, 14, 1, 0.2, 2) : HoleRecord(5, 1, 0.2, 2);
        QByteArray whole;
        CHolePathGenerator generator;
        ASSERT_TRUE(RunHoleJob(generator, p, whole));
        const int lines = static_cast<int>(JobLines(whole).size());
        // Write k fails, so the k - 1 lines before it are all that may come out: k = 1 leaves
        // nothing and k = lines loses just the last line. A longer output would mean that the job
        // went on after the failure.
        for (const int k : {1, 5, lines / 2, lines}) {
            QByteArray bytes;
            EXPECT_FALSE(RunHoleJob(generator, p, bytes, k)) << "slot " << slot << " write " << k;
            EXPECT_EQ(JobLines(bytes).size(), k - 1) << "slot " << slot << " write " << k;
        }
    }
}

TEST(HoleChamfer, OutlinesGrowTheHoleOrSlotByTheOffset)
{
    // The offset is added to the radius and to both ends of a slot: end radius 2 and length 10
    // with offset -1 give 10 / 2 - 1 = 4 by 2 - 1 = 1. An offset that brings the radius to exactly
    // 0 still yields one outline, shrunk to a point or a line; going below 0 yields none.
    const struct
    {
        const char* name;
        CHoleParamManager record;
        double offset;
        int count;
        double halfX, halfY; // extent of the outline about the centre
    } cases[] = {
        {"hole, outward", HoleRecord(4, 1, 0, 0), 0.5, 1, 4.5, 4.5},
        {"hole, inward", HoleRecord(4, 1, 0, 0), -1, 1, 3, 3},
        {"hole shrunk to its centre", HoleRecord(1, 1, 0, 0), -1, 1, 0, 0},
        {"hole closed by the offset", HoleRecord(1, 1, 0, 0), -1.5, 0, 0, 0},
        {"slot", SlotRecord(2, 10, 1, 0, 0), -1, 1, 4, 1},
        {"slot shrunk to its ends' circle", SlotRecord(2, 4, 1, 0, 0), -1, 1, 1, 1},
        {"slot shrunk to its centre line", SlotRecord(1, 10, 1, 0, 0), -1, 1, 4, 0},
        {"slot closed by the offset", SlotRecord(1, 10, 1, 0, 0), -1.5, 0, 0, 0},
    };
    // Taken by value, so that MakeOutline gets a pointer to a record that is not const and the
    // table stays as it is.
    for (auto c : cases) {
        CHolePathGenerator generator;
        ASSERT_TRUE(generator.MakeOutline(&c.record, c.offset, true)) << c.name;
        ASSERT_EQ(generator.OutlineCount(), c.count) << c.name;
        if (c.count == 0)
            continue;
        double x = 0, y = 0;
        for (const CVector& pt : generator.Outline()) {
            x = std::max(x, std::fabs(pt.x - 10));
            y = std::max(y, std::fabs(pt.y - 20));
        }
        // A circle's chords may fall a hair short of its top.
        EXPECT_NEAR(x, c.halfX, 1e-3) << c.name;
        EXPECT_NEAR(y, c.halfY, 1e-3) << c.name;
    }
}

TEST(HoleChamfer, TheEdgeIsChamferedWithAVToolOutsideTheHole)
{
    // With w 0.5 and 45 degrees the tip is at -1.5 and the flank meets the work top at radius 4.5.
    // The tip therefore circles at 4.5 - 1.5 = 3, which is 1 mm inside the edge at 4.
    CHoleParamManager p = HoleRecord(4, 1.5, 0.2, 0);
    p.m_bChamferEdge = true;
    p.m_dChamferWidth = 0.5;
    p.m_dToolAngle = 45;
    p.m_dToolEffectLength = 10;
    QByteArray bytes;
    CHolePathGenerator generator;
    ASSERT_TRUE(RunHoleJob(generator, p, bytes));
    const CJobTrace job(bytes);
    ASSERT_TRUE(job.Valid());
    EXPECT_TRUE(CheckFrame(job));
    EXPECT_TRUE(CheckFloor(job, -1.5)) << "the tip reaches (w + 1) / tan 45 and no deeper";
    CMaterialModel stock(3, 13, 17, 27, 0, 0.05);
    stock.Cut(job, ToolShape::V(1.5, 45));
    // From the edge out to w beyond it the flank rises at 45 degrees to the work top.
    const auto ring = [](double from, double to) {
        return [=](double x, double y) {
            const double d = std::hypot(x - 10, y - 20);
            return d >= from && d <= to;
        };
    };
    // The wanted height is d - 4.5: -0.5 at the edge and 0 at the rim. The ring stays 0.05, one
    // cell, away from both, where the slope breaks off.
    EXPECT_TRUE(stock.CheckHeights(ring(4.05, 4.45), [](double x, double y) { return std::hypot(x - 10, y - 20) - 4.5; },
                                   0.03));
    // Beyond the rim at 4.5 the work top must be untouched.
    EXPECT_TRUE(stock.CheckHeights(ring(4.56, 6), 0, 1e-9));
}

} // namespace
