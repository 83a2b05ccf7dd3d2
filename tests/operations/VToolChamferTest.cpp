/*
 * Tests how an edge is chamfered with a V tool, from the parameter record to the written job. Cut
 * turns a Chamfer into a record, runs ChamferWithVTool on a CEdgeGenerator with a post-processor
 * that writes to memory, and returns the result, the job's bytes and the outlines asked for. The
 * tests read the bytes back as a CJobTrace to check depths, spindle speeds and moves, and some cut
 * a material model with that trace to compare the surface left with the expected flank. The
 * generator can fail or lose its outline and the stream can fail from a given write, so refusals
 * and broken-off jobs go the same way.
 */
#include "libraries/MillParam.h"
#include "operations/AbstractParamManager.h"
#include "operations/AbstractPathGenerator.h"
#include "operations/chamfer/ChamferPostProcessor.h"
#include "tests/support/JobChecker.h"
#include "tests/support/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A straight edge along X from x = 0 to x = 20; an offset moves it to y = offset.
class CEdgeGenerator : public CAbstractPathGenerator
{
public:
    struct Call
    {
        double offset;
        bool finish;
    };

    // Called back by ChamferWithVTool for each outline it needs. There are three answers: false
    // for a failure, true with a count of 0 for an outline that vanished, and true with one line
    // otherwise.
    bool MakeOutline(CAbstractParamManager* pParam, double dOffset, bool bFinish) override
    {
        // Recorded before the failure check, so the call that fails is in the list too and the
        // size is the 1-based number of the current call.
        calls.push_back({dOffset, bFinish});
        if (failAtCall != 0 && static_cast<int>(calls.size()) == failAtCall)
            return false;
        // An edge that offsets below vanishFrom have none (as a hole closed by the offset).
        if (dOffset < vanishFrom) {
            // The count is a member that outlives the call, so it must be cleared here, or an
            // outline from an earlier call would seem to be still there.
            m_nOutlineCount = 0;
            return true;
        }
        // The line is built on a copy, so the caller's record keeps its own start and end points
        // for the next offset.
        CAbstractParamManager edge;
        edge.Copy(*pParam);
        edge.m_vStart = CVector(0, dOffset);
        edge.m_vEnd = CVector(20, dOffset);
        m_nOutlineCount = 1;
        return MakeLine(m_aOutline[0], edge, false);
    }

    std::vector<Call> calls;
    // Number of the call that fails, counted from 1; 0 lets every call through.
    int failAtCall = 0;
    double vanishFrom = -1e9;
};

// The inputs a test may vary. It must stay an aggregate, since the refusal cases set single fields
// by designated initializers and take the rest from these defaults. Several tests expect literal
// depths and speeds that follow from the defaults, so changing one means working those out again.
struct Chamfer
{
    double width = 1, cornerR = 0, toolRadius = 3, angle = 45, pitch = 0.5, allowance = 0.2, effectLength = 10;
    int roughSpindle = 8000, finishSpindle = 9000;
};

CAbstractParamManager Record(const Chamfer& c)
{
    CAbstractParamManager p;
    tagMILLPARAM mp;
    mp.Rough = {c.roughSpindle, 600, 300, c.pitch, 0.8, c.allowance, 0};
    // The finishing record has 0 where the roughing record has its allowance, in keeping with
    // finishing at the full depth.
    mp.Finish = {c.finishSpindle, 400, 200, 0.3, 0.4, 0, 0};
    p.SetMillParam(mp);
    p.SetMachineInfo(3600, 1800, 6);
    p.m_dToolUpHeight = 2;
    p.m_dChamferWidth = c.width;
    p.m_dCornerR = c.cornerR;
    p.m_dToolRadius = c.toolRadius;
    p.m_dToolAngle = c.angle;
    p.m_dToolEffectLength = c.effectLength;
    p.m_bChamferEdge = true;
    // Not 0, so that stocker 0 at the end of the job, which ExpectSoundJob asks for, shows that
    // the tool was really put back.
    p.m_nStockerNo = 1;
    return p;
}

struct ChamferRun
{
    bool result;
    QByteArray bytes;
    // The outlines the passes ran along, after the first look at the outermost one.
    std::vector<CEdgeGenerator::Call> calls;
    std::vector<CEdgeGenerator::Call> looks;
};

// Both failure numbers count from 1, and 0 turns them off. The default vanishFrom lies so far
// below the offsets used here that no outline vanishes.
ChamferRun Cut(const Chamfer& c, bool plusSide, int failFromWrite = 0, int failAtCall = 0,
               double vanishFrom = -1e9)
{
    CAbstractParamManager p = Record(c);
    CChamferPostProcessor writer;
    ChamferRun run;
    writer.AttachStream(std::make_unique<CMemoryStream>(&run.bytes, failFromWrite));
    CEdgeGenerator generator;
    generator.failAtCall = failAtCall;
    generator.vanishFrom = vanishFrom;
    run.result = generator.ChamferWithVTool(&p, &writer, plusSide);
    run.calls = generator.calls;
    // A refused chamfer may never ask for an outline, and front and erase need at least one call.
    // The first call is the look made before writing, so it is taken out and calls holds only what
    // the passes asked for.
    if (!run.calls.empty()) {
        run.looks.push_back(run.calls.front());
        run.calls.erase(run.calls.begin());
    }
    return run;
}

// Takes depths as positive numbers in the order they are cut and compares them with the job's
// negative heights. The size is asserted first because the loop indexes both lists; a failed
// assertion leaves only this helper, and the calling test goes on.
void ExpectLevels(const CJobTrace& job, const std::vector<double>& depths)
{
    const std::vector<double> levels = job.Levels(0.0);
    ASSERT_EQ(levels.size(), depths.size());
    for (std::size_t i = 0; i < depths.size(); ++i)
        EXPECT_NEAR(levels[i], -depths[i], 0.005) << "level " << i;
}

// Checks the job frame and the safety of every move.
void ExpectSoundJob(const CJobTrace& job, double minDepth)
{
    ASSERT_TRUE(job.Valid());
    EXPECT_TRUE(CheckFrame(job));
    EXPECT_TRUE(CheckFloor(job, -minDepth));
    EXPECT_TRUE(CheckSpindleOnBelow(job, 0.0));
    // 1800 repeats the second value that Record gives to SetMachineInfo, so a change there belongs
    // here as well.
    EXPECT_TRUE(CheckNoFastEntry(job, 0.0, 1800));
    EXPECT_EQ(job.End().stocker, 0) << "the tool went back to its stocker";
}

TEST(VToolChamfer, RoughsFromTheFirstDepthThenFinishesAtTheFullDepth)
{
    const Chamfer c; // w 1, r 1, R 3, 45 degrees, pitch 0.5, allowance 0.2
    const ChamferRun run = Cut(c, true);
    ASSERT_TRUE(run.result);
    const CJobTrace job(run.bytes);
    const double minDepth = Record(c).GetChamferMinDepth(c.angle);
    ASSERT_NEAR(minDepth, 2.0, 1e-9);
    ExpectSoundJob(job, minDepth);

    // Roughing steps down by the pitch, 1.0 then 1.5. The next step would be 2.0, but the
    // allowance along the flank stops it at 2 - 0.2 / cos 45 = 1.717, and finishing then goes to
    // 2.0.
    ExpectLevels(job, {1.0, 1.5, 2 - 0.2 / std::cos(kPi / 4), 2.0});
    // Four levels but two outlines: the three roughing levels share one offset, and finishing asks
    // for its own.
    ASSERT_EQ(run.calls.size(), 2u);
    EXPECT_EQ(run.calls[0].offset, -1.0);
    EXPECT_FALSE(run.calls[0].finish);
    EXPECT_EQ(run.calls[1].offset, -1.0);
    EXPECT_TRUE(run.calls[1].finish);
    EXPECT_EQ(job.SpindleSpeeds(), (std::vector<int>{8000, 9000}));

    double deepest = 0;
    for (const JobMove& mv : job.Moves())
        deepest = std::min(deepest, mv.to.z);
    EXPECT_NEAR(deepest, -minDepth, 0.005) << "the finishing pass reaches the confirmed depth";

    // The stock beside a pocket: cut away at y < 0, the chamfer's flank from the edge to y = w.
    CMaterialModel stock(-4, -5, 24, 6, 0.0, 0.05);
    stock.Lower(-4, -5, 24, 0, -5);
    stock.Cut(job, ToolShape::V(c.toolRadius, c.angle));
    // With the tip at y = -1 and z = -2, a 45 degree flank has the height (y + 1) - 2 = y - 1,
    // which is y - w. The box stays 0.5 inside the ends of the edge, past which the round tool
    // leaves a curved surface.
    EXPECT_TRUE(stock.CheckHeights(InBox(0.5, 0.0, 19.5, c.width), [&](double, double y) { return y - c.width; }, 0.02));
    EXPECT_TRUE(stock.CheckHeights(InBox(-4, c.width + 0.05, 24, 6), 0.0, 1e-9)) << "nothing cut beyond the chamfer";
}

TEST(VToolChamfer, EqualSpindleSpeedsNeedNoSpindleCommandBetweenThePhases)
{
    Chamfer c;
    c.finishSpindle = c.roughSpindle;
    const ChamferRun run = Cut(c, true);
    ASSERT_TRUE(run.result);
    const CJobTrace job(run.bytes);
    ASSERT_TRUE(job.Valid());
    EXPECT_EQ(job.SpindleSpeeds(), std::vector<int>{8000});
    // The line breaks are part of the text sought, so only a whole line with this command counts.
    EXPECT_FALSE(run.bytes.contains("\n!RC8000;\n"));
}

TEST(VToolChamfer, NarrowChamferIsOneFinishingPass)
{
    Chamfer c;
    c.width = 0.4;
    c.cornerR = 0.5;
    const ChamferRun run = Cut(c, true);
    ASSERT_TRUE(run.result);
    const CJobTrace job(run.bytes);
    ExpectSoundJob(job, 0.9);
    // At 45 degrees depth and reach are equal: with the tip 0.5 outside the edge, a depth of 0.9
    // brings the flank to y = 0.4, the full width.
    ExpectLevels(job, {0.9});
    EXPECT_EQ(job.SpindleSpeeds(), std::vector<int>{9000}) << "the job starts at the finishing speed";
    ASSERT_EQ(run.calls.size(), 1u);
    EXPECT_EQ(run.calls[0].offset, -0.5);
    EXPECT_TRUE(run.calls[0].finish);
}

// A chamfer wider than the tool: several offsets, cut the same way on either side of the edge.
TEST(VToolChamfer, WideChamferIsCutFromSeveralOffsetsOnEitherSide)
{
    Chamfer c;
    c.width = 3;
    c.cornerR = 0.5;
    c.toolRadius = 1;
    c.angle = 30;
    c.pitch = 0.4;
    c.allowance = 0.1;
    // tan 30 is about 0.577, so the flank falls 3 / 0.577 = 5.20 over its width, while a tool of
    // radius 1 has a cone only 1 / 0.577 = 1.73 high. One offset therefore can't cut it all.
    const double tanA = std::tan(c.angle * kPi / 180);
    const double minDepth = Record(c).GetChamferMinDepth(c.angle);

    std::vector<double> levels[2];
    for (const bool plus : {true, false}) {
        // Mirrors the expected values: the plus side lies at y > 0 and starts at offset -0.5, the
        // minus side lies at y < 0 and starts at +0.5.
        const double s = plus ? 1.0 : -1.0;
        const ChamferRun run = Cut(c, plus);
        ASSERT_TRUE(run.result);
        const CJobTrace job(run.bytes);
        ExpectSoundJob(job, minDepth);
        // The bool is the index: levels[1] holds the plus side and levels[0] the minus side.
        levels[plus] = job.Levels(0.0);
        EXPECT_GT(run.calls.size(), 4u);
        EXPECT_EQ(run.calls.front().offset, -c.cornerR * s);

        CMaterialModel stock(-4, -6, 24, 6, 0.0, 0.05);
        // Lowered to -10, since the flank alone reaches down to -5.20 at the edge.
        stock.Lower(-4, plus ? -6 : 0, 24, plus ? 0 : 6, -10); // the open side
        stock.Cut(job, ToolShape::V(c.toolRadius, c.angle));
        const Region flank = plus ? InBox(0.5, 0, 19.5, c.width) : InBox(0.5, -c.width, 19.5, 0);
        EXPECT_TRUE(stock.CheckHeights(flank, [&](double, double y) { return -(c.width - s * y) / tanA; }, 0.02))
            << (plus ? "plus" : "minus");
        const Region beyond = plus ? InBox(-4, c.width + 0.05, 24, 6) : InBox(-4, -6, 24, -c.width - 0.05);
        EXPECT_TRUE(stock.CheckHeights(beyond, 0.0, 1e-9)) << (plus ? "plus" : "minus");
    }
    EXPECT_EQ(levels[0], levels[1]) << "both sides cut the same depths";
    // A later roughing offset starts where the previous one's tool edge met the top.
    EXPECT_NEAR(levels[1][9], -c.toolRadius / (3 * tanA), 0.005);
    // The step is 2 * 1 / 3 = 0.667, so the last level is expected at -0.667 / 0.577 = -1.155.
    const double lateralStep = 2 * c.toolRadius / 3;
    EXPECT_NEAR(levels[1].back(), -lateralStep / tanA, 0.005) << "the last finishing offset, one step inside the top";
}

// The cut dialog takes an allowance up to the tool's diameter. Roughing stops it short of the flank,
// so once it is as wide as the chamfer there is nothing to rough: no pass may go below the flank.
TEST(VToolChamfer, AnAllowanceAsWideAsTheChamferLeavesNothingToRough)
{
    // 0.8 / cos 45 = 1.13 leaves roughing a floor of 2 - 1.13 = 0.87, above its first depth of
    // 1.0. 3.5 gives 4.95, which puts the floor above the top of the stock.
    for (const double allowance : {0.8, 3.5}) {
        Chamfer c; // w 1, r 1, R 3, 45 degrees: the allowance along the flank is allowance / cos 45
        c.allowance = allowance;
        const ChamferRun run = Cut(c, true);
        ASSERT_TRUE(run.result);
        const CJobTrace job(run.bytes);
        ExpectSoundJob(job, 2.0);
        ExpectLevels(job, {2.0});
        EXPECT_EQ(job.SpindleSpeeds(), std::vector<int>{9000}) << allowance;
        CMaterialModel stock(-4, -5, 24, 6, 0.0, 0.05);
        stock.Lower(-4, -5, 24, 0, -5);
        stock.Cut(job, ToolShape::V(c.toolRadius, c.angle));
        EXPECT_TRUE(stock.CheckHeights(InBox(0.5, 0.0, 19.5, c.width), [&](double, double y) { return y - c.width; }, 0.02))
            << allowance;
    }
}

// Before anything is written the outermost outline is looked at: without it there is no edge to
// chamfer, and a job with no cut must not be reported as written. Outlines further in that vanish
// are only passed over.
TEST(VToolChamfer, AnEdgeWithNoOutlineIsRefusedBeforeAnythingIsWritten)
{
    Chamfer c;
    c.width = 3;
    c.toolRadius = 1;
    for (const bool plus : {true, false}) {
        const ChamferRun looked = Cut(c, plus);
        ASSERT_TRUE(looked.result);
        ASSERT_EQ(looked.looks.size(), 1u);
        EXPECT_TRUE(looked.looks[0].finish);
        double outermost = -1e9;
        for (const auto& call : looked.calls)
            outermost = std::max(outermost, call.offset);
        EXPECT_DOUBLE_EQ(looked.looks[0].offset, outermost) << plus;

        // Just above the largest offset, so every outline vanishes, and the look alone must refuse
        // the job.
        const ChamferRun none = Cut(c, plus, 0, 0, outermost + 0.01);
        EXPECT_FALSE(none.result) << plus;
        EXPECT_TRUE(none.bytes.isEmpty()) << plus;
        EXPECT_TRUE(none.calls.empty()) << plus;

        // Just below the largest offset: the outermost outline stays, and those more than 0.01
        // further in vanish without failing the job.
        const ChamferRun some = Cut(c, plus, 0, 0, outermost - 0.01);
        EXPECT_TRUE(some.result) << plus;
        ExpectSoundJob(CJobTrace(some.bytes), Record(c).GetChamferMinDepth(c.angle));
    }
}

TEST(VToolChamfer, RefusesWhatCannotMakeAFiniteJob)
{
    const struct
    {
        const char* name;
        Chamfer chamfer;
        // A chamfer with no width counts as success with an empty job; the other cases are errors.
        // Neither may write a byte.
        bool result;
    } cases[] = {
        {"width zero: nothing to do", {.width = 0}, true},
        {"width within tolerance of zero", {.width = 0.00002}, true},
        {"angle zero", {.angle = 0}, false},
        {"angle negative", {.angle = -30}, false},
        {"angle 90", {.angle = 90}, false},
        {"angle beyond 90", {.angle = 120}, false},
        {"pitch zero", {.pitch = 0}, false},
        {"pitch negative", {.pitch = -0.5}, false},
        {"effective length zero", {.effectLength = 0}, false},
        {"tool radius zero", {.toolRadius = 0}, false},
        {"tool radius negative", {.toolRadius = -1}, false},
    };
    for (const auto& c : cases) {
        const ChamferRun run = Cut(c.chamfer, true);
        EXPECT_EQ(run.result, c.result) << c.name;
        EXPECT_TRUE(run.bytes.isEmpty()) << c.name;
        EXPECT_TRUE(run.calls.empty()) << c.name;
    }
}

TEST(VToolChamfer, StopsAtTheFirstFailure)
{
    const Chamfer c;
    const ChamferRun whole = Cut(c, true);
    const int lines = static_cast<int>(JobLines(whole.bytes).size());
    // Write k and those after it fail, and each write is one line, so k - 1 lines remain. k = 1
    // leaves nothing, and k = lines loses only the closing line, which must still be reported.
    for (const int k : {1, 5, lines / 2, lines}) {
        const ChamferRun cut = Cut(c, true, k);
        EXPECT_FALSE(cut.result) << k;
        EXPECT_EQ(JobLines(cut.bytes), JobLines(whole.bytes).mid(0, k - 1)) << k;
    }
    // Call 1 is the look, call 2 the roughing outline and call 3 the finishing one, so the job
    // breaks off with roughing already written.
    const ChamferRun outline = Cut(c, true, 0, 3);
    EXPECT_FALSE(outline.result);
    EXPECT_FALSE(CheckFrame(CJobTrace(outline.bytes))) << "a job cut short has no closing line";
}

} // namespace
