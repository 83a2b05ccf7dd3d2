/*
 * Checks the text, order and rectangles of the labels that CLineViewer draws, for a set of picture
 * ids and in both millimetres and inches. One sample is pushed into a new viewer per picture, and
 * the result is compared with a head that depends on the picture, followed by five shared labels.
 * The display unit is not passed to the viewer, so the fixture holds a guard for it and the inch
 * test nests another.
 */
#include "operations/line/LineViewer.h"
#include "tests/support/GuiApplication.h"
#include "tests/support/RecordingCanvas.h"
#include "tests/support/UnitGuard.h"
#include "tests/support/ViewerPreview.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Sample values, each different, so a label that shows the wrong value is seen.
const ViewerSample kSample{.size = {91.0, 92.0},
                           .end = {40.0, 60.0},
                           .centre = {93.0, 94.0},
                           .startExtension = 2.0,
                           .endExtension = 1.5,
                           .angle = 95.0,
                           .width = 96.0,
                           .offset = 97.0,
                           .cornerR = 98.0,
                           .grooveWidth = 4.0};

// The last label is the distance between the two points above: steps of 30 and 40 from (10,20) to
// (40,60) give 50.00.
const std::vector<ExpectedLabel> kPlan = {
    {"(10.00,20.00)", 440, 255, 560, 305, 2},
    {"(40.00,60.00)", 560, 220, 680, 270, 2},
    {"2.00\nmm", 520, 380, 720, 430, 0},
    {"1.50\nmm", 680, 300, 880, 350, 0},
    {"50.00\nmm", 606, 340, 806, 390, 0}, // the line without its extensions
};

std::vector<ExpectedLabel> Labels(std::vector<ExpectedLabel> top)
{
    top.insert(top.end(), kPlan.begin(), kPlan.end());
    return top;
}

class LineViewerTest : public testing::Test
{
protected:
    void SetUp() override { EnsureGuiApplication(); }
    CUnitGuard m_mm{0};
};

TEST_F(LineViewerTest, EveryPictureWritesItsLabelsInOrder)
{
    const auto cut = Labels({{"5.00\nmm", 585, 105, 785, 155, 0}, {"3.00\nmm", 745, 140, 945, 190, 0}});
    const auto chamfer = Labels({{"5.00\nmm", 665, 95, 865, 145, 0},
                                 {"0.50\nmm", 675, 190, 875, 240, 0},
                                 {"4.00\nmm", 550, 185, 750, 235, 0}});
    // The id 1700 lies outside 1728 to 1733 and still has to draw a full set of labels, the
    // chamfer ones.
    const struct
    {
        unsigned int id;
        const std::vector<ExpectedLabel>& labels;
    } cases[] = {{1728, cut}, {1730, cut}, {1732, cut}, {1729, chamfer}, {1731, chamfer}, {1733, chamfer}, {1700, chamfer}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        CLineViewer viewer;
        viewer.m_nBitmapID = c.id;
        kSample.PushTo(viewer);
        ExpectLabels(viewer, c.labels);
    }
}

TEST_F(LineViewerTest, ANewViewerShowsTheCentredGrooveInInches)
{
    CUnitGuard inch(1);
    CLineViewer viewer;
    EXPECT_EQ(viewer.m_nBitmapID, 1732u);
    viewer.SetStartPoint({0.0, 0.0});
    viewer.SetEndPoint({25.4, 0.0});
    // Lengths are converted by 25.4 for display and get four decimals instead of two, so 2.54 mm
    // reads 0.1000.
    viewer.SetDepth(2.54);
    CRecordingCanvas canvas;
    viewer.PaintLabels(canvas);
    ASSERT_EQ(canvas.texts.size(), 7u);
    EXPECT_EQ(canvas.texts[1].text, QStringLiteral("0.1000\ninch"));
    EXPECT_EQ(canvas.texts[3].text, QStringLiteral("(1.0000,0.0000)"));
    EXPECT_EQ(canvas.texts[6].text, QStringLiteral("1.0000\ninch"));
}

TEST_F(LineViewerTest, RenderedLabelsPrintInsideTheirRectangles)
{
    ExpectRenderedLabelsInTheirPlaces<CLineViewer>(QStringLiteral(DRAVIK_PREVIEW_OUTPUT_DIR "/line"), PictureIds(1728, 1733), kSample);
}

} // namespace
