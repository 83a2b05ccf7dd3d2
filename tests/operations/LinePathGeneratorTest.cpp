/*
 * Builds the tool path for a groove or its chamfered edges and checks the points, the job written
 * from them and the stock left behind. A small Line value describes each case; Record turns it
 * into a parameter record, and RunGroove sends that through the generator and post processor into
 * memory. The resulting bytes are replayed by CJobTrace. Fixed tables cover offsets, depth steps,
 * refusals and failed writes, while seeded random grooves and material models check the cut as a
 * whole.
 */
#include "libraries/MillParam.h"
#include "operations/line/LineParamManager.h"
#include "operations/line/LinePathGenerator.h"
#include "operations/line/LinePostProcessor.h"
#include "tests/support/JobChecker.h"
#include "tests/support/JobRun.h"

#include <gtest/gtest.h>

#include <QString>

#include <cmath>
#include <random>
#include <string>

namespace {

constexpr double kMaxXY = 3600, kMaxZ = 1800; // machine's fastest feeds, mm/min
// The drop per millimetre of travel at 5 degrees: a 10 mm leg may go down by at most 0.875 mm.
constexpr double kTan5 = 0.087488663525924;   // the ramp angle's slope

// One test case in plain numbers, by default a 10 mm groove along x, 2 mm deep in steps of 1. The
// setters return changed copies, so calls can be chained and a shared starting value stays as it
// was.
struct Line
{
    CVector start, end{10, 0};
    // The offset is the side, 1 for right of the travel direction, -1 for left and 0 for on the
    // line; Record has it turned into a distance.
    double offset = 0, startExtension = 0, endExtension = 0;
    double depth = 2, up = 3, finishPitch = 1, toolRadius = 1.5;
    int stocker = 0;

    // Copies with one value changed, for tables of cases.
    Line From(const CVector& v) const { return With(&Line::start, v); }
    Line To(const CVector& v) const { return With(&Line::end, v); }
    Line Side(double v) const { return With(&Line::offset, v); }
    Line StartExtension(double v) const { return With(&Line::startExtension, v); }
    Line EndExtension(double v) const { return With(&Line::endExtension, v); }
    Line Depth(double v) const { return With(&Line::depth, v); }
    Line Up(double v) const { return With(&Line::up, v); }
    Line Pitch(double v) const { return With(&Line::finishPitch, v); }

private:
    // T is deduced from the field and from the value, so both must have exactly the same type: an
    // int passed for a double field would not compile.
    template <class T>
    Line With(T Line::*field, const T& v) const
    {
        Line copy = *this;
        copy.*field = v;
        return copy;
    }
};

// Builds the record as the generator expects it, with the mill parameters, machine limits and tool
// already filled in.
CLineParamManager Record(const Line& l)
{
    CLineParamManager p;
    tagMILLPARAM mp;
    mp.Rough = {8000, 600, 300, 0.5, 1.0, 0.2, 0};
    // The finishing set carries the pitch of the case, which becomes the depth step of the groove;
    // the pitch of 1.0 in the rough set is fixed.
    mp.Finish = {9000, 400, 200, 0.3, l.finishPitch, 0, 0};
    p.SetMillParam(mp);
    p.SetMachineInfo(kMaxXY, kMaxZ, 6);
    p.m_nShapeType = ShapeType::Line;
    p.m_vStart = l.start;
    p.m_vEnd = l.end;
    p.m_dOffset = l.offset;
    p.m_dStartExtension = l.startExtension;
    p.m_dEndExtension = l.endExtension;
    p.m_dDepth = l.depth;
    p.m_dToolUpHeight = l.up;
    p.m_dToolRadius = l.toolRadius;
    p.m_nStockerNo = l.stocker;
    // Prepare needs the offset and the radius set above: side 1 with radius 1.5 becomes 1.5. The
    // chamfer flag is not set at this point, so chamfer tests have to put the bare side back
    // afterwards.
    p.Prepare();
    return p;
}

// failFromWrite is the number, counted from 1, of the first write that fails; the default 0 lets
// the whole job through.
bool RunGroove(CLinePathGenerator& generator, CLineParamManager& record, QByteArray& bytes, int failFromWrite = 0)
{
    return RunJobInMemory<CLinePostProcessor>(generator, record, bytes, failFromWrite);
}

// Compares x and y and leaves z alone.
void ExpectPoint(const CVector& p, double x, double y, const char* what)
{
    EXPECT_NEAR(p.x, x, 1e-9) << what;
    EXPECT_NEAR(p.y, y, 1e-9) << what;
}

TEST(LineGroove, RunsBesideTheLineByTheToolRadiusWithItsExtensions)
{
    // The radius of 1.5 split evenly over x and y, about 1.06. In the diagonal case the extension
    // of sqrt(2) moves the start from (5, 5) to (6, 6), and right of a down-left travel is up and
    // to the left: (6 - d, 6 + d).
    const double d = 1.5 / std::sqrt(2.0);
    const struct
    {
        const char* name;
        Line line;
        CVector p0, p1;
    } cases[] = {
        {"right of the line", Line().Side(1), {0, -1.5}, {10, -1.5}},
        {"left of the line", Line().Side(-1), {0, 1.5}, {10, 1.5}},
        {"on the line", Line().Side(0), {0, 0}, {10, 0}},
        {"start extension", Line().Side(1).StartExtension(2), {-2, -1.5}, {10, -1.5}},
        {"end extension", Line().Side(-1).EndExtension(3), {0, 1.5}, {13, 1.5}},
        {"negative extensions are none", Line().StartExtension(-2).EndExtension(-1), {0, 0}, {10, 0}},
        {"diagonal, travelling down-left", Line().From(CVector{5, 5}).To(CVector{1, 1}).Side(1).StartExtension(std::sqrt(2.0)),
         {6 - d, 6 + d}, {1 - d, 1 + d}},
    };
    for (const auto& c : cases) {
        CLinePathGenerator generator;
        // Just the two end points are built here; no job is written.
        ASSERT_TRUE(generator.BuildGroove(Record(c.line))) << c.name;
        ASSERT_EQ(generator.Groove().GetSize(), 2) << c.name;
        ExpectPoint(generator.Groove()[0], c.p0.x, c.p0.y, c.name);
        ExpectPoint(generator.Groove()[1], c.p1.x, c.p1.y, c.name);
    }
}

// Every outward leg and return in order: (end x, z) of each level move and each descending leg.
struct Leg
{
    double x, z;
};

// Keeps moves with sideways travel that end below the given height. Plunges and lifts drop out for
// having no such travel, and traverses for ending too high.
std::vector<Leg> CuttingMoves(const CJobTrace& job, double below)
{
    std::vector<Leg> legs;
    for (const JobMove& mv : job.Moves())
        if (mv.LengthXY() > 0 && mv.to.z < below)
            legs.push_back({mv.to.x, mv.to.z});
    return legs;
}

TEST(LineGroove, DescendsOnEachOutwardLegAndReturnsAtTheLevelReached)
{
    const struct
    {
        const char* name;
        Line line;
        // Heights reached by the outward legs. The first is the work top, as the job starts one
        // step above it. A 30 mm leg could drop 2.6 mm at 5 degrees, so the step of 1 rules; a 10
        // mm leg manages 0.875, giving 0, -0.875, -1.75 and a shorter last step to -2.
        std::vector<double> levels;
    } cases[] = {
        {"depth 2 in steps of 1", Line().To(CVector{30, 0}).Depth(2), {0, -1, -2}},
        {"last step shorter", Line().To(CVector{30, 0}).Depth(2.5), {0, -1, -2, -2.5}},
        {"step cut to the ramp angle", Line().Depth(2), {0, -10 * kTan5, -20 * kTan5, -2}},
        {"depth one step", Line().To(CVector{30, 0}).Depth(1), {0, -1}},
    };
    for (const auto& c : cases) {
        CLineParamManager record = Record(c.line);
        CLinePathGenerator generator;
        QByteArray bytes;
        ASSERT_TRUE(RunGroove(generator, record, bytes)) << c.name;
        const CJobTrace job(bytes);
        ASSERT_TRUE(job.Valid()) << c.name;
        EXPECT_TRUE(CheckFrame(job)) << c.name;
        // The limit lies just above the work top at 0, so that the legs at level 0 are counted
        // too.
        const std::vector<Leg> legs = CuttingMoves(job, 0.005);
        // Each level has two legs, one outward and one back, so leg 2i goes out and leg 2i + 1
        // returns.
        ASSERT_EQ(legs.size(), 2 * c.levels.size()) << c.name;
        for (std::size_t i = 0; i < c.levels.size(); ++i) {
            EXPECT_NEAR(legs[2 * i].x, c.line.end.x, 1e-9) << c.name << " leg " << i << " runs outward";
            // Heights are written in steps of 0.01, so rounding can shift one by 0.005; 0.006
            // leaves room for that.
            EXPECT_NEAR(legs[2 * i].z, c.levels[i], 0.006) << c.name << " leg " << i;
            EXPECT_NEAR(legs[2 * i + 1].x, 0, 1e-9) << c.name << " return " << i;
            EXPECT_NEAR(legs[2 * i + 1].z, c.levels[i], 0.006) << c.name << " return " << i;
        }
        EXPECT_TRUE(CheckDescentAngle(job, 0.005, 5.0)) << c.name;
    }
}

// The job starts above the work top by the larger of the step and the tool-up height, and plunges to
// one step above the top before the first leg.
TEST(LineGroove, StartsAboveTheRealWorkTop)
{
    // With a step of 1, a tool-up height of 0.5 starts the job 1 mm above the top, at z 5, and one
    // of 3 starts it at z 7.
    for (const double up : {0.5, 3.0}) {
        const Line line = Line().From(CVector{0, 0, 4}).To(CVector{30, 0, 4}).Depth(1.5).Up(up);
        CLineParamManager record = Record(line);
        CLinePathGenerator generator;
        QByteArray bytes;
        ASSERT_TRUE(RunGroove(generator, record, bytes));
        const CJobTrace job(bytes);
        ASSERT_TRUE(job.Valid());
        // The top is at 4 and the depth 1.5, so the bottom lies at 2.5 and not at -1.5.
        EXPECT_TRUE(CheckFloor(job, 2.5));
        // The check wants feeds below its limit, so the added 1 lets a feed of exactly 600 pass.
        EXPECT_TRUE(CheckNoFastEntry(job, 4.0 + 1.0, 600.0 + 1)) << "nothing below one step above the top runs fast";
        const auto& moves = job.Moves();
        // Skips the opening moves high up at the machine top and finds the first one that comes
        // down to the work.
        const auto first = std::find_if(moves.begin(), moves.end(), [](const JobMove& mv) { return mv.to.z < 100; });
        ASSERT_NE(first, moves.end());
        EXPECT_NEAR(first->to.z, 4 + std::max(1.0, up), 1e-9) << "up " << up;
        // The threshold is a little above the top, so the level at 4 itself is listed.
        EXPECT_EQ(job.Levels(4.001), (std::vector<double>{4.0, 3.0, 2.5})) << "up " << up;
    }
}

// Without a positive step the depth would never be reached, a ramp angle of 0 allows no descent,
// and equal end points give no direction. At a step of 1, a depth of 2e6 would need millions of
// legs.
TEST(LineGroove, RefusesWhatCannotMakeAFiniteJob)
{
    const struct
    {
        const char* name;
        Line line;
        double rampAngle;
    } cases[] = {
        {"depth of cut zero", Line().Pitch(0), 5},
        {"depth of cut negative", Line().Pitch(-1), 5},
        {"ramp angle zero", Line(), 0},
        {"start equals end", Line().To(CVector{0, 0}), 5},
        {"a million legs", Line().To(CVector{30, 0}).Depth(2e6), 5},
    };
    for (const auto& c : cases) {
        CLineParamManager record = Record(c.line);
        // Line has no field for the ramp angle, so it is set on the finished record.
        record.m_dRampAngle = c.rampAngle;
        CLinePathGenerator generator;
        QByteArray bytes;
        EXPECT_FALSE(RunGroove(generator, record, bytes)) << c.name;
        // The refusal has to come before the first write, so that no partial job is left.
        EXPECT_TRUE(bytes.isEmpty()) << c.name;
    }
}

TEST(LineGroove, StopsAtTheFirstFailedWrite)
{
    CLineParamManager record = Record({});
    CLinePathGenerator generator;
    QByteArray whole;
    // The complete job serves as the reference for the runs cut short below.
    ASSERT_TRUE(RunGroove(generator, record, whole));
    const int lines = static_cast<int>(JobLines(whole).size());
    // The first, the second, a middle and the last write, assuming one write for each line.
    for (const int k : {1, 2, lines / 2, lines}) {
        QByteArray cut;
        EXPECT_FALSE(RunGroove(generator, record, cut, k)) << k;
        // When write k fails, exactly the k - 1 lines before it may be present: none for k = 1. A
        // further write after the failure would show up here as well.
        EXPECT_EQ(JobLines(cut), JobLines(whole).mid(0, k - 1)) << k;
    }
}

// A random groove within what the pages and the cut dialog offer.
struct RandomLine
{
    Line line;
    // Goes into the failure trace, so that a failing random case can be rebuilt by hand.
    std::string Describe() const
    {
        const Line& l = line;
        return QString::asprintf("(%.3f, %.3f, %.3f)-(%.3f, %.3f) side %.0f ext %.3f/%.3f depth %.3f up %.3f Fp %.3f R %.3f",
                                 l.start.x, l.start.y, l.start.z, l.end.x, l.end.y, l.offset, l.startExtension,
                                 l.endExtension, l.depth, l.up, l.finishPitch, l.toolRadius)
            .toStdString();
    }
};

RandomLine MakeRandomLine(std::mt19937& rng)
{
    const auto U = [&rng](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    RandomLine r;
    Line& l = r.line;
    // About half of the grooves get a work top other than 0, which catches code that takes the top
    // to be zero.
    const double top = rng() % 2 ? 0.0 : U(-2, 3);
    const double angle = U(0, 2 * 3.14159265358979);
    // At least 0.5, so that the line has a direction and its length can be divided by.
    const double length = U(0.5, 15);
    l.start = CVector(U(-5, 5), U(-5, 5), top);
    l.end = CVector(l.start.x + length * std::cos(angle), l.start.y + length * std::sin(angle), top);
    // The conversion to int has to come before the subtraction: the generator's numbers are
    // unsigned, and 0 - 1 would wrap round to a huge value.
    l.offset = static_cast<double>(static_cast<int>(rng() % 3) - 1);
    l.startExtension = rng() % 2 ? U(0, 3) : 0;
    l.endExtension = rng() % 2 ? U(0, 3) : 0;
    l.depth = U(0.2, 3);
    l.up = U(0.5, 3);
    l.finishPitch = U(0.2, 1.5);
    l.toolRadius = U(0.5, 2);
    l.stocker = static_cast<int>(rng() % 3);
    return r;
}

// Distance from (x, y) to the segment a-b.
double DistanceToSegment(const CVector& a, const CVector& b, double x, double y)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    // Position of the nearest point along the segment, held between its ends: for (0, 0)-(10, 0)
    // and the point (12, 3), 1.2 becomes 1 and the distance is hypot(2, 3). The squared length is
    // a divisor, so a and b must differ.
    const double t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(x - a.x - t * dx, y - a.y - t * dy);
}

// Seeded random grooves through the job checker and a model of the stock: the tool stays on the
// groove line, never passes the bottom, enters new depth slowly and no steeper than the ramp angle,
// and leaves the whole groove at the bottom and everything beyond the tool untouched.
TEST(LineGroove, RandomGroovesAreCutSafelyToTheBottom)
{
    // The fixed seed repeats the same grooves on each run of a build, so a failure can be
    // reproduced.
    std::mt19937 rng(20240611);
    for (int n = 0; n < 40; ++n) {
        const RandomLine r = MakeRandomLine(rng);
        SCOPED_TRACE(r.Describe());
        const Line& l = r.line;
        CLineParamManager record = Record(l);
        CLinePathGenerator generator;
        QByteArray bytes;
        ASSERT_TRUE(RunGroove(generator, record, bytes));
        const CJobTrace job(bytes);
        ASSERT_TRUE(job.Valid());
        EXPECT_TRUE(CheckFrame(job));
        const double top = l.start.z, bottom = top - l.depth;
        EXPECT_TRUE(CheckFloor(job, bottom));
        EXPECT_TRUE(CheckSpindleOnBelow(job, top));
        EXPECT_TRUE(CheckNoFastEntry(job, top, kMaxXY));
        EXPECT_TRUE(CheckDescentAngle(job, top, 5.0));
        // Whichever stocker the tool came from, the job ends with 0.
        EXPECT_EQ(job.End().stocker, 0);

        // These are the points the run above has built, so they are read after it.
        const CVector a = generator.Groove()[0], b = generator.Groove()[1];
        // The groove line: the entered line, extended, one tool radius to the chosen side.
        const double length = std::hypot(l.end.x - l.start.x, l.end.y - l.start.y);
        const double ux = (l.end.x - l.start.x) / length, uy = (l.end.y - l.start.y) / length;
        // The right-hand normal of the direction (ux, uy) is (uy, -ux): for travel along +x, side
        // 1 shifts the groove towards -y by the tool radius.
        const double side = l.offset * l.toolRadius;
        EXPECT_NEAR(a.x, l.start.x - l.startExtension * ux + side * uy, 1e-9);
        EXPECT_NEAR(a.y, l.start.y - l.startExtension * uy - side * ux, 1e-9);
        EXPECT_NEAR(b.x, l.end.x + l.endExtension * ux + side * uy, 1e-9);
        EXPECT_NEAR(b.y, l.end.y + l.endExtension * uy - side * ux, 1e-9);
        // Rounding x and y by up to 0.005 each can move a point 0.0071 off the line, which 0.008
        // still covers.
        EXPECT_TRUE(CheckInside(job, [&](double x, double y) { return DistanceToSegment(a, b, x, y) < 0.008; }, top));

        const double R = l.toolRadius;
        // The block reaches 1 mm beyond the tool's rim on each side, so there is material that
        // must stay untouched.
        CMaterialModel stock(std::min(a.x, b.x) - R - 1, std::min(a.y, b.y) - R - 1, std::max(a.x, b.x) + R + 1,
                             std::max(a.y, b.y) + R + 1, top, 0.05);
        stock.Cut(job, ToolShape::Flat(R));
        // A ring of 0.1 mm on both sides of the rim is left unchecked, as the model resolves the
        // edge no finer than its spacing. Inside it the height must be the bottom, beyond it the
        // old top.
        EXPECT_TRUE(stock.CheckHeights([&](double x, double y) { return DistanceToSegment(a, b, x, y) < R - 0.1; },
                                       bottom, 0.006));
        EXPECT_TRUE(stock.CheckHeights([&](double x, double y) { return DistanceToSegment(a, b, x, y) > R + 0.1; },
                                       top, 1e-9));
    }
}

TEST(LineChamferOutline, EdgesOfTheGrooveMoveOutwardByTheOffset)
{
    const struct
    {
        const char* name;
        double side;
        // d moves each edge away from the middle of the groove, a negative one towards it. A
        // centred width of 4 has edges at 2 and -2: d = 1 gives 3 and -3, d = -1 gives 1 and -1.
        // Right of the line the edges are 0 and -4, hence 1 and -5.
        double width, d;
        bool reverse;
        double yA, yB; // edge heights: left (A) and right (B) of the travel direction
    } cases[] = {
        {"centred", 0, 4, 1, false, 3, -3},
        {"centred, tip inside", 0, 4, -1, false, 1, -1},
        {"right of the line", 1, 4, 1, false, 1, -5},
        {"left of the line", -1, 4, 1, false, 5, -1},
        {"reversed", 0, 4, 1, true, 3, -3},
    };
    for (const auto& c : cases) {
        const Line line = Line().From(CVector{0, 0}).To(CVector{10, 0}).Side(c.side).StartExtension(1);
        CLineParamManager record = Record(line);
        record.m_bChamferEdge = true;
        // Record called Prepare while the flag was still off, so the field holds the side times
        // 1.5 until it is overwritten here.
        record.m_dOffset = c.side; // Prepare keeps the side in this mode
        record.m_dWidth = c.width;
        record.m_bReverse = c.reverse;
        CLinePathGenerator generator;
        ASSERT_TRUE(generator.MakeOutline(&record, c.d, true)) << c.name;
        ASSERT_EQ(generator.OutlineCount(), 2) << c.name;
        const TVArray<>& A = generator.Outline(0);
        const TVArray<>& B = generator.Outline(1);
        ASSERT_EQ(A.GetSize(), 2);
        ASSERT_EQ(B.GetSize(), 2);
        // The left edge runs from the end side back to the start side, the right one onward; both
        // turn round when reversed, so the V tool cuts each edge the same way.
        const double aFrom = c.reverse ? -1 : 10, aTo = c.reverse ? 10 : -1;
        ExpectPoint(A[0], aFrom, c.yA, c.name);
        ExpectPoint(A[1], aTo, c.yA, c.name);
        ExpectPoint(B[0], aTo, c.yB, c.name);
        ExpectPoint(B[1], aFrom, c.yB, c.name);
    }
}

// A groove cut earlier, right of the line from (0, 0) to (20, 0), y from -4 to 0: the V tool
// chamfers both edges outward by the chamfer width and touches nothing else.
TEST(LineChamferOutline, ChamfersBothEdgesOfTheGroove)
{
    constexpr double w = 1, W = 4, R = 1.5, angle = 45;
    // Depth 0, since a chamfer is described by its width and the tool angle.
    const Line line = Line().To(CVector{20, 0}).Side(1).Depth(0);
    CLineParamManager record = Record(line);
    record.m_bChamferEdge = true;
    record.m_dOffset = 1;
    record.m_dWidth = W;
    record.m_dChamferWidth = w;
    record.m_dToolRadius = R;
    record.m_dToolAngle = angle;
    record.m_dToolEffectLength = 10;
    CLinePathGenerator generator;
    QByteArray bytes;
    ASSERT_TRUE(RunGroove(generator, record, bytes));
    const CJobTrace job(bytes);
    ASSERT_TRUE(job.Valid());
    EXPECT_TRUE(CheckFrame(job));
    EXPECT_TRUE(CheckFloor(job, -record.GetChamferMinDepth(angle)));
    EXPECT_TRUE(CheckNoFastEntry(job, 0.0, kMaxXY));

    CMaterialModel stock(-3, -9, 23, 5, 0.0, 0.05);
    // Makes the groove that is already there, well below the reach of the chamfer, before the V
    // tool runs.
    stock.Lower(-3, -W, 23, 0, -5);
    stock.Cut(job, ToolShape::V(R, angle));
    // At 45 degrees the depth equals the distance left to the chamfer's outer rim. At y 0.25 and,
    // mirrored, at y -4.25 that is 0.75, so the height is -0.75. The formula holds for the two
    // chamfer strips, not for the groove between them.
    const auto flank = [&](double, double y) { return y >= 0 ? -(w - y) : -(w - (-W - y)); };
    // Half a millimetre at each end of the groove is left out, so the check covers the straight
    // run alone.
    EXPECT_TRUE(stock.CheckHeights(InBox(0.5, 0, 19.5, w), flank, 0.02)) << "edge on the line";
    EXPECT_TRUE(stock.CheckHeights(InBox(0.5, -W - w, 19.5, -W), flank, 0.02)) << "far edge";
    // Beyond the chamfers, with 0.05 to spare, the stock must still be at its full height.
    EXPECT_TRUE(stock.CheckHeights(Outside(InBox(-3, -W - w - 0.05, 23, w + 0.05)), 0.0, 1e-9));
}

} // namespace
