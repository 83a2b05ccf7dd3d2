#include "operations/chamfer/ChamferViewer.h"
#include "tests/operations/LineChamferPreviewRender.h"
#include "tests/support/GuiApplication.h"
#include "tests/support/LanguageBundle.h"
#include "tests/support/RecordingCanvas.h"
#include "tests/support/UnitGuard.h"

#include <QDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Sample values, each different; the depth and chamfer width are pushed but not shown.
void PushSample(CAbstractViewer& viewer)
{
    viewer.SetDepth(91.0);
    viewer.SetToolUpHeight(5.0);
    viewer.SetStartPoint({10.0, 20.0});
    viewer.SetEndPoint({10.0, 32.5});
    viewer.SetWidth(1.25);
    viewer.SetChamferWidth(92.0);
    viewer.SetStartExtension(93.0);
}

class ChamferViewerTest : public testing::Test
{
protected:
    void SetUp() override { EnsureGuiApplication(); }
    CUnitGuard m_mm{0};
};

TEST_F(ChamferViewerTest, EachSideWritesItsLabelsInOrder)
{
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
    const struct
    {
        unsigned int id;
        const std::vector<ExpectedLabel>& labels;
    } cases[] = {{1726, left}, {1727, right}, {1728, right}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        CChamferViewer viewer;
        viewer.m_nBitmapID = c.id;
        PushSample(viewer);
        ExpectLabels(viewer, c.labels);
    }
}

TEST_F(ChamferViewerTest, ANewViewerShowsTheLeftChamfer)
{
    EXPECT_EQ(CChamferViewer().m_nBitmapID, 1726u);
}

// Renders both pictures with the sample values into previews/chamfer/ of the build tree, for looking
// at, and checks that each label prints inside its own rectangle.
TEST_F(ChamferViewerTest, RenderedLabelsPrintInsideTheirRectangles)
{
    CLanguageBundleGuard bundle;
    ASSERT_TRUE(bundle.loaded);
    const QString folder = QStringLiteral(DRAVIK_PREVIEW_OUTPUT_DIR "/chamfer");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const int unit : {0, 1}) {
        CUnitGuard setting(unit);
        for (unsigned int id : {1726u, 1727u}) {
            SCOPED_TRACE(testing::Message() << id << (unit ? " inch" : " mm"));
            CChamferViewer viewer;
            viewer.m_nBitmapID = id;
            PushSample(viewer);
            const QImage labelled = RenderPreview(viewer, true);
            EXPECT_TRUE(labelled.save(QStringLiteral("%1/%2-%3.png").arg(folder).arg(id).arg(unit ? "inch" : "mm")));
            std::vector<CAbstractViewer::LabelPlace> places;
            for (const auto& label : CChamferViewer::LabelsOf(id))
                places.push_back(label.place);
            ExpectLabelsInsideTheirPlaces(labelled, RenderPreview(viewer, false), places);
        }
    }
}

} // namespace
