/*
 * Replays short machine jobs, written by hand as text lines, and compares what CJobTrace and the
 * check functions make of them with values worked out beforehand. Where a trace is examined in
 * detail, Valid() is asserted first, and moves, levels and check results are read after it. One
 * job comes from CPocketPostProcessor instead, which ties the reader to what the writer really
 * puts out. The last test carves a trace into CMaterialModel blocks and compares their heights
 * with the profiles of a flat and a V tool.
 */
#include "operations/pocket/PocketPostProcessor.h"
#include "tests/support/JobChecker.h"
#include "tests/support/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each entry gets its own line feed, the last one too, so its position in the list, counted from
// 1, is the line number a trace reports.
QByteArray Job(std::initializer_list<const char*> lines)
{
    QByteArray bytes;
    for (const char* line : lines)
        bytes.append(line).append('\n');
    return bytes;
}

// A small pocket-like job: one plunge, two level cuts, a dwell, a Z-origin shift and a cut at the
// shifted origin, then the closing line returning the tool.
const QByteArray kGoodJob = Job({
    ";;^IN;!MC0;",                    // 1
    "V20.0;^PA;!ZM0;",                // 2
    "J2;",                            // 3
    "V30.0;!ZEX1000Y1000;",           // 4
    "!RC8000;!MC1;",                  // 5
    "V20.0;Z1000,1000,500;",          // 6
    "V5.0;Z1000,1000,-100;",          // 7 plunge at 300 mm/min
    "V10.0;Z2000,1000,-100;",         // 8
    "Z2000,2000,-100;",               // 9
    "!DW500;",                        // 10
    "^PR;!ZO-100;^PA;",               // 11
    "Z2000,2000,0;",                  // 12 z 0 in the shifted frame is -1
    "V20.0;^PA;!ZM0;!MC0;J0;^IN;",    // 13
});

TEST(JobChecker, ReplaysTheMachineState)
{
    const CJobTrace job(kGoodJob);
    ASSERT_TRUE(job.Valid());
    EXPECT_TRUE(CheckFrame(job));
    EXPECT_EQ(job.SpindleSpeeds(), std::vector<int>{8000});
    EXPECT_EQ(job.Stockers(), (std::vector<int>{2, 0}));
    EXPECT_FALSE(job.End().spindleOn);
    EXPECT_EQ(job.End().dwellMs, 500);
    EXPECT_DOUBLE_EQ(job.End().zShift, -1.0);
    // Coordinates are written in hundredths of a millimetre, so 2000 reads as 20. The closing line
    // lifts the tool without moving it sideways.
    EXPECT_EQ(job.End().position, CVector(20, 20, CJobTrace::kMachineTopZ));

    const std::vector<JobMove>& moves = job.Moves();
    ASSERT_EQ(moves.size(), 8u);
    EXPECT_EQ(moves[1].line, 4);
    EXPECT_EQ(moves[1].to, CVector(10, 10, CJobTrace::kMachineTopZ));
    // Speeds are written per second and kept per minute: V30.0 gives 30 * 60 = 1800.
    EXPECT_EQ(moves[1].speed, 1800.0);
    EXPECT_EQ(moves[3].to, CVector(10, 10, -1));
    EXPECT_EQ(moves[3].speed, 300.0);
    EXPECT_TRUE(moves[3].spindleOn);
    EXPECT_EQ(moves[5].to, CVector(20, 20, -1));
    EXPECT_EQ(moves[5].speed, 600.0);
    EXPECT_EQ(moves[6].from, moves[6].to) << "the shift moves the frame, not the tool";
    EXPECT_EQ(job.Levels(0.0), std::vector<double>{-1.0});
}

TEST(JobChecker, ChecksPassAndFailAtTheRightLine)
{
    const CJobTrace job(kGoodJob);
    ASSERT_TRUE(job.Valid());
    const struct
    {
        const char* name;
        // The checks run while the table is being built; the loop below just compares their
        // results.
        testing::AssertionResult result;
        bool pass;
        const char* mentions;
    } cases[] = {
        {"floor at the cut", CheckFloor(job, -1.0), true, ""},
        {"floor above the cut", CheckFloor(job, -0.5), false, "line 7 (V5.0;Z1000,1000,-100;)"},
        {"region holding the cuts", CheckInside(job, InBox(9, 9, 21, 21), 0.0), true, ""},
        {"region missing the far corner", CheckInside(job, InBox(9, 9, 21, 15), 0.0), false, "line 9"},
        {"spindle on while cutting", CheckSpindleOnBelow(job, 0.0), true, ""},
        {"plunge slower than the fastest feed", CheckNoFastEntry(job, 0.0, 1800), true, ""},
        {"plunge at the fastest feed", CheckNoFastEntry(job, 0.0, 300), false, "line 7"},
        {"plunges are no ramps", CheckDescentAngle(job, 0.0, 5), true, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<bool>(c.result), c.pass) << c.name << ": " << c.result.message();
        EXPECT_NE(std::string(c.result.message()).find(c.mentions), std::string::npos)
            << c.name << ": " << c.result.message();
    }
}

TEST(JobChecker, RefusesLinesOutsideTheCommandTable)
{
    const struct
    {
        const char* bad;
        const char* why;
    } cases[] = {
        {"Z10,10;", "two coordinates"},
        {"V20;", "a speed without its decimal"},
        {"V20.00;", "two decimals"},
        {"G01 X1 Y2", "another language"},
        {"z1,2,3;", "lower case"},
        {"Z1,2,3;Z4,5,6;", "two moves on one line"},
        {"", "an empty line"},
    };
    for (const auto& c : cases) {
        const CJobTrace job(Job({";;^IN;!MC0;", "!RC8000;!MC1;", c.bad, "V20.0;^PA;!ZM0;!MC0;^IN;"}));
        const testing::AssertionResult valid = job.Valid();
        EXPECT_FALSE(valid) << c.why;
        EXPECT_NE(std::string(valid.message()).find("line 3"), std::string::npos) << c.why << valid.message();
    }
}

TEST(JobChecker, FrameFailures)
{
    const struct
    {
        const char* name;
        QByteArray job;
    } cases[] = {
        {"empty", QByteArray()},
        {"no header", Job({"!RC8000;!MC1;", "V20.0;^PA;!ZM0;!MC0;^IN;"})},
        {"no closing line", Job({";;^IN;!MC0;", "!RC8000;!MC1;", "Z0,0,0;"})},
        {"moves after closing", Job({";;^IN;!MC0;", "V20.0;^PA;!ZM0;!MC0;^IN;", "Z0,0,0;"})},
    };
    for (const auto& c : cases) {
        const CJobTrace job(c.job);
        // Valid() judges the single lines and CheckFrame how the job opens and closes, so even the
        // empty job is valid and still fails the frame.
        ASSERT_TRUE(job.Valid()) << c.name;
        EXPECT_FALSE(CheckFrame(job)) << c.name;
    }
    // Job files end their lines with CR LF.
    QByteArray crlf = kGoodJob;
    // The replacement works on a copy; kGoodJob keeps its plain line feeds for the other tests.
    crlf.replace("\n", "\r\n");
    EXPECT_TRUE(CheckFrame(CJobTrace(crlf)));
}

TEST(JobChecker, SamplesAlongEachMoveAndMeasuresRamps)
{
    const CJobTrace job(Job({
        ";;^IN;!MC0;", "!RC8000;!MC1;", "^PA;V20.0;Z100,1000,0;",
        "V5.0;Z1000,100,-50;",    // 4: both ends in the L, its middle is not
        "Z1000,600,-150;",        // 5: 1 mm down over 5 mm, about 11 degrees
        "Z1000,1800,-250;",       // 6: 1 mm down over 12 mm, under 5 degrees
        "V20.0;^PA;!ZM0;!MC0;^IN;",
    }));
    ASSERT_TRUE(job.Valid());
    const Region ell = [](double x, double y) { return x < 2 || y < 2; };
    const testing::AssertionResult inside = CheckInside(job, ell, 0.0);
    EXPECT_FALSE(inside);
    EXPECT_NE(std::string(inside.message()).find("line 4"), std::string::npos) << inside.message();

    const testing::AssertionResult steep = CheckDescentAngle(job, 0.0, 5.0);
    EXPECT_FALSE(steep);
    EXPECT_NE(std::string(steep.message()).find("line 5"), std::string::npos) << steep.message();
    EXPECT_TRUE(CheckDescentAngle(job, 0.0, 12.0));
    // This job goes to z -0.1 without a line that turns the spindle on.
    EXPECT_FALSE(CheckSpindleOnBelow(CJobTrace(Job({";;^IN;!MC0;", "^PA;V20.0;Z0,0,-10;"})), 0.0));
}

TEST(JobChecker, ReadsEveryLineTheWriterWrites)
{
    QByteArray bytes;
    CPocketPostProcessor writer;
    // The writer takes over the stream, while the bytes stay here to be read; they are declared
    // before the writer and so outlive it.
    writer.AttachStream(std::make_unique<CMemoryStream>(&bytes));
    ASSERT_TRUE(writer.BeginJob({1, 1, 0}, {10, 20, 5}, 8000, 1800, 1200, 2));
    ASSERT_TRUE(writer.TraverseTo({15, 20, 5}, 5, 1800, 1200));
    ASSERT_TRUE(writer.CutTo({15, 20, -1.25}, 600, 300));
    ASSERT_TRUE(writer.CutTo({15, 25, -1.25}, 600, 300));
    ASSERT_TRUE(writer.SetSpindle(9000));
    ASSERT_TRUE(writer.Dwell(0.25));
    // A dwell of zero must succeed and add nothing: the 0.25 s above alone make the 250 ms
    // expected below.
    ASSERT_TRUE(writer.Dwell(0));
    ASSERT_TRUE(writer.ShiftZOrigin(-1.25));
    ASSERT_TRUE(writer.EndJob(1200, 2));

    const CJobTrace job(bytes);
    ASSERT_TRUE(job.Valid());
    EXPECT_TRUE(CheckFrame(job));
    EXPECT_TRUE(CheckFloor(job, -1.25));
    EXPECT_EQ(job.SpindleSpeeds(), (std::vector<int>{8000, 9000}));
    EXPECT_EQ(job.End().dwellMs, 250);
    EXPECT_DOUBLE_EQ(job.End().zShift, -1.25);
    EXPECT_EQ(job.Levels(0.0), std::vector<double>{-1.25});
    // Neither the dwells nor the shift move the tool, so the closing move starts where the last
    // cut ended.
    EXPECT_EQ(job.Moves().back().from, CVector(15, 25, -1.25));
}

TEST(MaterialModel, FlatAndVToolsCutTheirProfile)
{
    const CJobTrace job(Job({";;^IN;!MC0;", "!RC8000;!MC1;", "^PA;V20.0;Z200,500,100;", "V5.0;Z200,500,-100;",
                             "Z800,500,-100;", "V20.0;^PA;!ZM0;!MC0;^IN;"}));
    ASSERT_TRUE(job.Valid());
    // Distance to the tool's path, which runs from x 2 to x 8 at y 5. The clamp gives the path
    // round ends: (0, 5) is 2 mm away.
    const auto distance = [](double x, double y) {
        const double cx = std::clamp(x, 2.0, 8.0);
        return std::hypot(x - cx, y - 5.0);
    };

    CMaterialModel flat(0, 0, 10, 10, 0.0, 0.05);
    flat.Cut(job, ToolShape::Flat(1.0));
    // The rim of the 1 mm radius, from 0.95 to 1.05, is left out, since a model of finite
    // resolution may hold either height there.
    EXPECT_TRUE(flat.CheckHeights([&](double x, double y) { return distance(x, y) < 0.95; }, -1.0, 1e-9));
    EXPECT_TRUE(flat.CheckHeights([&](double x, double y) { return distance(x, y) > 1.05; }, 0.0, 1e-9));
    EXPECT_FALSE(flat.CheckHeights(InBox(0, 0, 10, 10), 0.0, 0.5)) << "the cut must show";
    EXPECT_DOUBLE_EQ(flat.HeightAt(5, 5), -1.0);
    // x 50 lies beyond the block, and the untouched top is expected there.
    EXPECT_DOUBLE_EQ(flat.HeightAt(50, 5), 0.0);

    CMaterialModel vee(0, 0, 10, 10, 0.0, 0.05);
    vee.Lower(0, 0, 10, 1, -3);
    vee.Cut(job, ToolShape::V(2.0, 45));
    // A 45 degree V rises as fast as it widens: 0.4 mm from the path the height is -0.6, and from
    // 1 mm outward the top at 0 remains.
    EXPECT_TRUE(vee.CheckHeights(InBox(0, 1.1, 10, 10),
                                 [&](double x, double y) { return std::min(0.0, -1.0 + distance(x, y)); }, 1e-9));
    // The strip lowered before the cut is over 4 mm from the path, outside the tool's 2 mm radius,
    // so it keeps its -3.
    EXPECT_TRUE(vee.CheckHeights(InBox(0, 0, 10, 0.95), -3.0, 1e-9));
}

} // namespace
