/*
 * Compares the labels a CChamferViewer writes for each bitmap with fixed texts and rectangles,
 * then renders them and checks that they print inside their places. The sample is pushed into the
 * viewer after its bitmap id is set, and the fixture holds the unit at mm meanwhile.
 */
#include "operations/chamfer/ChamferViewer.h"
#include "tests/support/GuiApplication.h"
#include "tests/support/RecordingCanvas.h"
#include "tests/support/UnitGuard.h"
#include "tests/support/ViewerPreview.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Sample values, each different; the depth and chamfer width are pushed but not shown.
const ViewerSample kSample{.depth = 91.0, .end = {10.0, 32.5}, .startExtension = 93.0, .width = 1.25, .chamferWidth = 92.0};

class ChamferViewerTest : public testing::Test
{
protected:
    void SetUp() override { EnsureGuiApplication(); }
    CUnitGuard m_mm{0};
};

TEST_F(ChamferViewerTest, EachSideWritesItsLabelsInOrder)
{
    // The last label is the edge's extent along Y: end 32.5 less start 20 gives 12.50.
    const std::vector<ExpectedLabel> left = {
        {"5.00\nmm", 510, 105, 710, 155, 0},      {"1.25\nmm", 552, 200, 752, 250, 0},
        {"(10.00,32.50)", 550, 235, 750, 285, 0}, {"(10.00,20.00)", 550, 370, 750, 420, 0},
        {"12.50\nmm", 635, 300, 835, 350, 0},
    };
    const std::vector<ExpectedLabel> right = {
        {"5.00\nmm", 665, 105, 865, 155, 0},      {"1.25\nmm", 572, 200, 772, 250, 0},
        {"(10.00,32.50)", 550, 235, 750, 285, 0}, {"(10.00,20.00)", 550, 370, 750, 420, 0},
        {"12.50\nmm", 450, 300, 510, 350, 2},
    };
    // Ids 1727 and 1728 share the right-hand labels; the table holds references, so both lists
    // have to outlive it.
    const struct
    {
        unsigned int id;
        const std::vector<ExpectedLabel>& labels;
    } cases[] = {{1726, left}, {1727, right}, {1728, right}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        CChamferViewer viewer;
        viewer.m_nBitmapID = c.id;
        kSample.PushTo(viewer);
        ExpectLabels(viewer, c.labels);
    }
}

TEST_F(ChamferViewerTest, ANewViewerShowsTheLeftChamfer)
{
    EXPECT_EQ(CChamferViewer().m_nBitmapID, 1726u);
}

TEST_F(ChamferViewerTest, RenderedLabelsPrintInsideTheirRectangles)
{
    ExpectRenderedLabelsInTheirPlaces<CChamferViewer>(QStringLiteral(DRAVIK_PREVIEW_OUTPUT_DIR "/chamfer"), {1726u, 1727u}, kSample);
}

} // namespace
