/*
 * Checks the labels a surface viewer draws on its pictures: which ones appear, their text and
 * their places. Each test sets up a viewer, or leaves it at its defaults, and compares its labels
 * with the tables below or with texts caught by a recording canvas; the last one renders pictures
 * instead. The fixture selects mm for them all, and the inch test overrides that for its own body.
 */
#include "operations/surface/SurfaceViewer.h"
#include "tests/support/GuiApplication.h"
#include "tests/support/RecordingCanvas.h"
#include "tests/support/UnitGuard.h"
#include "tests/support/ViewerPreview.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Sample values, each different, so a label that shows the wrong value is seen.
const ViewerSample kSample{.depth = 0.5, .chamferWidth = 0.7};

const std::vector<ExpectedLabel> kSection = {
    {"5.00\nmm", 585, 105, 785, 155, 0},
    {"0.50\nmm", 720, 140, 920, 190, 0},
};
// The sample corners (10, 20) and (60, 45) give the height 25 and the width 50.
const std::vector<ExpectedLabel> kArea = {
    {"(60.00,45.00)", 675, 210, 875, 260, 0},
    {"25.00\nmm", 722, 290, 922, 340, 0},
    {"50.00\nmm", 584, 374, 784, 424, 0},
    {"(10.00,20.00)", 395, 400, 515, 450, 2},
};
// Midpoint of the sample corners: (10 + 60) / 2 = 35 and (20 + 45) / 2 = 32.5.
const ExpectedLabel kCentre = {"(35.00,32.50)", 500, 310, 700, 360, 1};

std::vector<ExpectedLabel> Join(std::initializer_list<std::vector<ExpectedLabel>> parts)
{
    std::vector<ExpectedLabel> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class SurfaceViewerTest : public testing::Test
{
protected:
    void SetUp() override { EnsureGuiApplication(); }
    CUnitGuard m_mm{0};
};

// Picture 1740 lies between the two area pictures, so treating the ids as a range would fail here.
TEST_F(SurfaceViewerTest, EachPictureWritesItsLabelsInOrder)
{
    const struct
    {
        unsigned int id;
        std::vector<ExpectedLabel> labels;
    } cases[] = {
        {1739, Join({kSection, kArea})},
        {1741, Join({kSection, kArea, {kCentre}})},
        // Any other picture still carries the section's two values.
        {1740, kSection},
        {1700, kSection},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        CSurfaceViewer viewer;
        viewer.m_nBitmapID = c.id;
        kSample.PushTo(viewer);
        ExpectLabels(viewer, c.labels);
    }
}

// Values go in as mm and are divided by 25.4 for display: depth 25.4 becomes 1.0000, and the width
// 60 - 10 = 50 becomes 1.9685.
TEST_F(SurfaceViewerTest, InchLabelsAreConvertedToFourDecimals)
{
    // Destroyed before the fixture's mm guard, so the two unwind in reverse order.
    CUnitGuard inch(1);
    CSurfaceViewer viewer;
    viewer.m_nBitmapID = 1741;
    viewer.SetDepth(25.4);
    viewer.SetStartPoint({10.0, 5.0});
    viewer.SetEndPoint({60.0, 45.0});
    viewer.SetCenterPoint({35.0, 25.0});
    CRecordingCanvas canvas;
    viewer.PaintLabels(canvas);
    ASSERT_EQ(canvas.texts.size(), 7u);
    EXPECT_EQ(canvas.texts[1].text, QStringLiteral("1.0000\ninch"));
    EXPECT_EQ(canvas.texts[2].text, QStringLiteral("(2.3622,1.7717)"));
    EXPECT_EQ(canvas.texts[3].text, QStringLiteral("1.5748\ninch"));
    EXPECT_EQ(canvas.texts[4].text, QStringLiteral("1.9685\ninch"));
    EXPECT_EQ(canvas.texts[5].text, QStringLiteral("(0.3937,0.1969)"));
    EXPECT_EQ(canvas.texts[6].text, QStringLiteral("(1.3780,0.9843)"));
}

// The six texts are the section's two and the area's four; the centre label belongs to picture
// 1741.
TEST_F(SurfaceViewerTest, ANewViewerShowsPicture1739WithZeros)
{
    CSurfaceViewer viewer;
    EXPECT_EQ(viewer.m_nBitmapID, 1739u);
    CRecordingCanvas canvas;
    viewer.PaintLabels(canvas);
    ASSERT_EQ(canvas.texts.size(), 6u);
    EXPECT_EQ(canvas.texts[0].text, QStringLiteral("0.00\nmm"));
    EXPECT_EQ(canvas.texts[5].text, QStringLiteral("(0.00,0.00)"));
}

TEST_F(SurfaceViewerTest, RenderedLabelsPrintInsideTheirRectangles)
{
    // The directory macro must be a string literal, because it is joined to the subfolder name at
    // compile time.
    ExpectRenderedLabelsInTheirPlaces<CSurfaceViewer>(QStringLiteral(DRAVIK_PREVIEW_OUTPUT_DIR "/surface"), {1739u, 1741u}, kSample);
}

} // namespace
