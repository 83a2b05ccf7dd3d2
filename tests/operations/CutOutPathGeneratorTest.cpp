/*
 * Checks how a cut-out becomes a tool path: the contours round each shape, the plain outline, the
 * levels and ramps of a job, and what stops a job. CutOut holds the inputs, Record turns them into
 * a parameter record, and Cut runs the generator on it. CRecordingWriter notes each move and then
 * passes it to the real writer, so a test can look at both the moves and the bytes.
 */
#include "libraries/MillParam.h"
#include "operations/cutout/CutOutParamManager.h"
#include "operations/cutout/CutOutPathGenerator.h"
#include "operations/cutout/CutOutPostProcessor.h"
#include "tests/support/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double kMaxXY = 3600, kMaxZ = 1800;
// Three different feeds, so a recorded cut can be sorted by feed alone into roughing lap,
// finishing lap or ramp; making two of them equal would mix the groups.
constexpr double kRoughXY = 600, kFinishXY = 400, kPlungeXY = 500;

// The inputs of one cut-out job; radii are the corner radii of a rectangle or the radii of a
// circle or ellipse centred on (x0, y0).
struct CutOut
{
    // The defaults make a valid job, and a test names only the fields it changes. C++ wants
    // designated initializers in the order declared here, so moving a field can stop the tests
    // from compiling.
    int shape = ShapeType::Rectangle;
    double x0 = 0, y0 = 0, x1 = 40, y1 = 20, rx = 0, ry = 0, top = 0;
    double depth = 2.5, up = 2, R = 3, allowance = 0.5, Rp = 1, Fp = 1, rampAngle = 5;
    int roughSpindle = 8000, finishSpindle = 9000;
};

CCutOutParamManager Record(const CutOut& k)
{
    CCutOutParamManager p;
    tagMILLPARAM mp;
    mp.Rough = {k.roughSpindle, kRoughXY, 300, 1.5, k.Rp, k.allowance, 0};
    mp.Finish = {k.finishSpindle, kFinishXY, 200, 1.5, k.Fp, 0, 0};
    p.SetMillParam(mp);
    p.SetMachineInfo(kMaxXY, kMaxZ, 6);
    p.m_dRampAngle = k.rampAngle;
    p.m_dPlungeXYSpeed = kPlungeXY; // tells ramps from laps
    p.m_nShapeType = k.shape;
    p.m_vStart = CVector(k.x0, k.y0, k.top);
    p.m_vEnd = CVector(k.x1, k.y1, k.top);
    p.m_vSize = CVector(k.rx, k.ry);
    p.m_dDepth = k.depth;
    p.m_dToolUpHeight = k.up;
    p.m_dToolRadius = k.R;
    return p;
}

// A writer that keeps every tool move it is asked for, before it formats them.
class CRecordingWriter : public CCutOutPostProcessor
{
public:
    struct Call
    {
        char kind; // 'T' traverse, 'C' cut, 'S' spindle
        CVector pt;
        double xySpeed = 0;
    };

    bool TraverseTo(const CVector& pt, double dUpZ, double dXYSpeed, double dZSpeed) override
    {
        calls.push_back({'T', pt, dXYSpeed});
        return CCutOutPostProcessor::TraverseTo(pt, dUpZ, dXYSpeed, dZSpeed);
    }
    bool CutTo(const CVector& pt, double dXYSpeed, double dZSpeed) override
    {
        calls.push_back({'C', pt, dXYSpeed});
        return CCutOutPostProcessor::CutTo(pt, dXYSpeed, dZSpeed);
    }
    bool SetSpindle(int nSpindle) override
    {
        calls.push_back({'S', CVector(nSpindle, 0), 0});
        return CCutOutPostProcessor::SetSpindle(nSpindle);
    }

    // Heights of the laps run at one feed, in order, each once.
    std::vector<double> LapLevels(double xySpeed) const
    {
        // Repeats are dropped only against the last level kept: a lap of many points counts once,
        // but a return to an earlier height would appear again.
        std::vector<double> levels;
        for (const Call& c : calls)
            if (c.kind == 'C' && c.xySpeed == xySpeed && (levels.empty() || levels.back() != c.pt.z))
                levels.push_back(c.pt.z);
        return levels;
    }
    // Where each ramp starts: the first cut after each approach from above.
    std::vector<double> RampStarts() const
    {
        std::vector<double> starts;
        for (std::size_t i = 1; i < calls.size(); ++i)
            if (calls[i - 1].kind == 'T' && calls[i].kind == 'C' && calls[i].xySpeed == kPlungeXY)
                starts.push_back(calls[i].pt.z);
        return starts;
    }

    std::vector<Call> calls;
};

bool Cut(const CutOut& k, CCutOutPathGenerator& generator, CRecordingWriter& writer, QByteArray& bytes,
         int failFromWrite = 0)
{
    CCutOutParamManager p = Record(k);
    writer.AttachStream(std::make_unique<CMemoryStream>(&bytes, failFromWrite));
    return generator.Execute(&p, &writer);
}

void ExpectPath(const TVArray<>& path, const std::vector<CVector>& expected, const char* what)
{
    // A size mismatch leaves this helper before the loop can index past the path, though the
    // calling test goes on. Z is not compared.
    ASSERT_EQ(path.GetSize(), static_cast<int>(expected.size())) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(path[static_cast<int>(i)].x, expected[i].x, 1e-9) << what << " point " << i;
        EXPECT_NEAR(path[static_cast<int>(i)].y, expected[i].y, 1e-9) << what << " point " << i;
    }
}

TEST(CutOutContours, RectangleGrowsByTheToolAndAllowanceAndRunsClockwise)
{
    // The rectangle is 40 by 20, the tool radius 3 and the allowance 0.5, so roughing moves out by
    // 3.5 and finishing by 3. Going up the left side first makes the path clockwise, and the first
    // point is repeated at the end to close it.
    CCutOutParamManager p = Record(CutOut{});
    CCutOutPathGenerator generator;
    ASSERT_TRUE(generator.BuildRectangle(p));
    ExpectPath(generator.RoughContour(), {{-3.5, -3.5}, {-3.5, 23.5}, {43.5, 23.5}, {43.5, -3.5}, {-3.5, -3.5}},
               "roughing");
    ExpectPath(generator.FinishContour(), {{-3, -3}, {-3, 23}, {43, 23}, {43, -3}, {-3, -3}}, "finishing");
    EXPECT_FALSE(p.m_bReverse); // the shared record is left as it was
}

// Points of a closed contour lie at the distance from the centre that a circle of radius r has,
// and the contour turns clockwise (negative signed area).
void ExpectCircle(const TVArray<>& path, double cx, double cy, double r, const char* what)
{
    ASSERT_GT(path.GetSize(), 8) << what;
    // The shoelace sum gives twice the signed area, so its sign tells the direction. It relies on
    // the contour ending where it began.
    double area = 0;
    for (int i = 0; i < path.GetSize(); ++i) {
        EXPECT_NEAR(std::hypot(path[i].x - cx, path[i].y - cy), r, 2e-5) << what << " point " << i;
        if (i > 0)
            area += path[i - 1].x * path[i].y - path[i].x * path[i - 1].y;
    }
    EXPECT_LT(area, 0) << what;
}

TEST(CutOutContours, NearlyEqualRadiiMakeACircleAndOthersAnEllipse)
{
    for (const int shape : {ShapeType::Circle, ShapeType::Ellipse}) {
        // Radii 0.00001 apart still count as a circle: roughing at 10 + 2 + 0.5 = 12.5, finishing
        // at 12. With 10.1 the difference counts, and the top lies 10.1 + 2 = 12.1 above the
        // centre, where a circle of radius 10 would give 12. Both builders have to decide alike,
        // whatever the shape type.
        CutOut k{.shape = shape, .x0 = 5, .y0 = 7, .rx = 10, .ry = 10.00001, .R = 2, .allowance = 0.5};
        CCutOutParamManager p = Record(k);
        CCutOutPathGenerator circle;
        ASSERT_TRUE(shape == ShapeType::Circle ? circle.BuildCircle(p) : circle.BuildEllipse(p));
        ExpectCircle(circle.RoughContour(), 5, 7, 12.5, "roughing");
        ExpectCircle(circle.FinishContour(), 5, 7, 12, "finishing");

        p.m_vSize = CVector(10, 10.1);
        CCutOutPathGenerator ellipse;
        ASSERT_TRUE(shape == ShapeType::Circle ? ellipse.BuildCircle(p) : ellipse.BuildEllipse(p));
        double top = 0;
        for (const CVector& pt : ellipse.FinishContour())
            top = std::max(top, pt.y - 7);
        EXPECT_NEAR(top, 12.1, 1e-6);
    }
}

TEST(CutOutContours, RoundRectangleGrowsItsCornerRadiiOrFallsBackToSharpCorners)
{
    CutOut k{.shape = ShapeType::RoundRectangle, .rx = 4, .ry = 4, .R = 2, .allowance = 0};
    CCutOutPathGenerator rounded;
    ASSERT_TRUE(rounded.BuildRoundRectangle(Record(k)));
    // Every point keeps the tool radius from the rounded outline: corners stay 6 from their centres.
    for (const CVector& pt : rounded.FinishContour()) {
        // dx and dy are the distances outside the box of corner centres, 4 to 36 by 4 to 16, and 0
        // within it. Corner radius 4 plus tool radius 2 gives 6, and so does a straight side: at x
        // = -2, dx = 4 + 2 and dy = 0.
        const double dx = std::max({4 - pt.x, 0.0, pt.x - 36}), dy = std::max({4 - pt.y, 0.0, pt.y - 16});
        EXPECT_NEAR(std::hypot(dx, dy), 6, 1e-9);
    }
    k.rx = -1; // typed minus: square corners
    CCutOutPathGenerator sharp;
    ASSERT_TRUE(sharp.BuildRoundRectangle(Record(k)));
    ExpectPath(sharp.FinishContour(), {{-2, -2}, {-2, 22}, {42, 22}, {42, -2}, {-2, -2}}, "sharp");
}

TEST(CutOutOutline, ShrinksToAPointThenToNothing)
{
    CCutOutParamManager p = Record(CutOut{.x1 = 10, .y1 = 10});
    CCutOutPathGenerator generator;
    // A 10 by 10 square moved in by 5 shrinks to its centre and still counts as one outline; at
    // 5.1 nothing is left. MakeOutline returns true both times, since an empty outline is a valid
    // answer; false is for a shape it does not outline, such as the slot below.
    ASSERT_TRUE(generator.MakeOutline(&p, -5, true));
    EXPECT_EQ(generator.OutlineCount(), 1);
    for (const CVector& pt : generator.Outline()) {
        EXPECT_NEAR(pt.x, 5, 1e-9);
        EXPECT_NEAR(pt.y, 5, 1e-9);
    }
    ASSERT_TRUE(generator.MakeOutline(&p, -5.1, true));
    EXPECT_EQ(generator.OutlineCount(), 0);

    ASSERT_TRUE(generator.MakeOutline(&p, 1, true));
    EXPECT_EQ(generator.OutlineCount(), 1);
    ExpectPath(generator.Outline(), {{-1, -1}, {-1, 11}, {11, 11}, {11, -1}, {-1, -1}}, "grown");

    // Circles and ellipses vanish when the offset reaches their smaller radius.
    for (const int shape : {ShapeType::Circle, ShapeType::Ellipse}) {
        CCutOutParamManager round = Record(CutOut{.shape = shape, .rx = 4, .ry = shape == ShapeType::Circle ? 4.0 : 6.0});
        ASSERT_TRUE(generator.MakeOutline(&round, -3.9, false));
        EXPECT_EQ(generator.OutlineCount(), 1);
        ASSERT_TRUE(generator.MakeOutline(&round, -4, false));
        EXPECT_EQ(generator.OutlineCount(), 0);
    }
    p.m_nShapeType = ShapeType::Slot;
    EXPECT_FALSE(generator.MakeOutline(&p, 1, true));
}

TEST(CutOutJob, LevelsStepDownFromTheWorkTopToTheBottom)
{
    // Levels begin at the top, 0, and drop by the depth of cut: at depth 2.5 the step to -3 is cut
    // short to -2.5, and at depth 3 the last step lands on -3 without a second lap. Each ramp
    // after the first starts at the level above. Finishing steps by its own pitch, so 4 goes from
    // 0 straight to -2.5.
    const struct
    {
        const char* name;
        double depth, Rp, Fp;
        std::vector<double> rough, rampStarts, finish;
    } cases[] = {
        {"last level clamped", 2.5, 1, 1, {0, -1, -2, -2.5}, {1, 0, -1, -2}, {0, -1, -2, -2.5}},
        {"bottom reached exactly", 3, 1, 1, {0, -1, -2, -3}, {1, 0, -1, -2}, {0, -1, -2, -3}},
        {"finishing pitch beyond the depth", 2.5, 1, 4, {0, -1, -2, -2.5}, {1, 0, -1, -2}, {0, -2.5}},
    };
    for (const auto& c : cases) {
        CCutOutPathGenerator generator;
        CRecordingWriter writer;
        QByteArray bytes;
        ASSERT_TRUE(Cut(CutOut{.depth = c.depth, .Rp = c.Rp, .Fp = c.Fp}, generator, writer, bytes)) << c.name;
        EXPECT_EQ(writer.LapLevels(kRoughXY), c.rough) << c.name;
        EXPECT_EQ(writer.RampStarts(), c.rampStarts) << c.name;
        EXPECT_EQ(writer.LapLevels(kFinishXY), c.finish) << c.name;
    }
}

TEST(CutOutJob, SpindleChangesOnlyBetweenDifferentSpeedsAfterRisingStraightUp)
{
    // Roughing runs at 8000, so 8000 for finishing needs no change and 9000 needs just one.
    for (const int finishSpindle : {8000, 9000}) {
        CCutOutPathGenerator generator;
        CRecordingWriter writer;
        QByteArray bytes;
        ASSERT_TRUE(Cut(CutOut{.finishSpindle = finishSpindle}, generator, writer, bytes));
        std::vector<std::size_t> changes;
        for (std::size_t i = 0; i < writer.calls.size(); ++i)
            if (writer.calls[i].kind == 'S')
                changes.push_back(i);
        if (finishSpindle == 8000) {
            EXPECT_TRUE(changes.empty());
            continue;
        }
        ASSERT_EQ(changes.size(), 1u);
        // Roughing ends part-way round the contour; the tool leaves the slot before it crosses over.
        const std::size_t i = changes[0];
        ASSERT_GE(i, 2u);
        EXPECT_EQ(writer.calls[i - 1].kind, 'T');
        // Work top 0, tool-up height 2 and 1 more: the tool is at Z 3 before the spindle changes.
        EXPECT_NEAR(writer.calls[i - 1].pt.z, 0 + 2 + 1, 1e-9);
        EXPECT_TRUE(bytes.contains("!RC9000;"));
    }
}

TEST(CutOutJob, RefusesConditionsThatMakeNoFiniteJobBeforeWritingAnything)
{
    // Validate is not called, so Execute has to refuse these rows unaided. Depth 30 at 1e-5 a step
    // would be three million levels, and an allowance of 6.1 exceeds the tool's diameter of 6. A
    // negative radius is refused for a circle or ellipse, while a rounded rectangle takes it as
    // square corners.
    const struct
    {
        const char* name;
        CutOut k;
    } cases[] = {
        {"roughing depth of cut zero", {.Rp = 0}},
        {"finishing depth of cut negative", {.Fp = -1}},
        {"depth of cut making millions of levels", {.depth = 30, .Rp = 1e-5}},
        {"ramp angle zero", {.rampAngle = 0}},
        {"ramp angle beyond upright", {.rampAngle = 120}},
        {"tool radius zero", {.R = 0}},
        {"negative allowance", {.allowance = -0.1}},
        {"allowance wider than the tool", {.R = 3, .allowance = 6.1}},
        {"corners reversed", {.x0 = 40, .x1 = 0}},
        {"circle of negative radius", {.shape = ShapeType::Circle, .rx = -1, .ry = -1}},
        {"ellipse of negative radius", {.shape = ShapeType::Ellipse, .rx = 5, .ry = -1}},
    };
    for (const auto& c : cases) {
        CCutOutPathGenerator generator;
        CRecordingWriter writer;
        QByteArray bytes;
        EXPECT_FALSE(Cut(c.k, generator, writer, bytes)) << c.name;
        EXPECT_TRUE(bytes.isEmpty()) << c.name;
    }
}

TEST(CutOutJob, AFailedWriteEndsTheJobAtOnce)
{
    CCutOutPathGenerator generator;
    CRecordingWriter whole;
    QByteArray all;
    ASSERT_TRUE(Cut(CutOut{}, generator, whole, all));
    const int lines = static_cast<int>(JobLines(all).size());
    // Writes 1, 8, 15 and so on are made to fail in turn, up to the line count of the whole job.
    for (int k = 1; k <= lines; k += 7) {
        CRecordingWriter writer;
        QByteArray bytes;
        auto stream = std::make_unique<CMemoryStream>(&bytes, k);
        // The raw pointer is taken before the stream moves into the writer, and read while that
        // writer still holds it. One generator serves all runs, so a job broken off must not spoil
        // the next.
        CMemoryStream* seen = stream.get();
        CCutOutParamManager p = Record(CutOut{});
        writer.AttachStream(std::move(stream));
        EXPECT_FALSE(generator.Execute(&p, &writer)) << "failing from write " << k;
        EXPECT_EQ(seen->writes, k) << "nothing is tried after the failed write";
    }
}

} // namespace
