#include "operations/line/LineViewer.h"
#include "tests/operations/LineChamferPreviewRender.h"
#include "tests/support/GuiApplication.h"
#include "tests/support/LanguageBundle.h"
#include "tests/support/RecordingCanvas.h"
#include "tests/support/UnitGuard.h"

#include <QDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Sample values, each different, so a label that shows the wrong value is seen.
void PushSample(CAbstractViewer& viewer)
{
    viewer.SetDepth(3.0);
    viewer.SetToolUpHeight(5.0);
    viewer.SetSize({91.0, 92.0});
    viewer.SetStartPoint({10.0, 20.0});
    viewer.SetEndPoint({40.0, 60.0});
    viewer.SetCenterPoint({93.0, 94.0});
    viewer.SetStartExtension(2.0);
    viewer.SetEndExtension(1.5);
    viewer.SetAngle(95.0);
    viewer.SetWidth(96.0);
    viewer.SetOffset(97.0);
    viewer.SetChamferWidth(0.5);
    viewer.SetCornerR(98.0);
    viewer.SetGrooveWidth(4.0);
}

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
    const struct
    {
        unsigned int id;
        const std::vector<ExpectedLabel>& labels;
    } cases[] = {{1728, cut}, {1730, cut}, {1732, cut}, {1729, chamfer}, {1731, chamfer}, {1733, chamfer}, {1700, chamfer}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        CLineViewer viewer;
        viewer.m_nBitmapID = c.id;
        PushSample(viewer);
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
    viewer.SetDepth(2.54);
    CRecordingCanvas canvas;
    viewer.PaintLabels(canvas);
    ASSERT_EQ(canvas.texts.size(), 7u);
    EXPECT_EQ(canvas.texts[1].text, QStringLiteral("0.1000\ninch"));
    EXPECT_EQ(canvas.texts[3].text, QStringLiteral("(1.0000,0.0000)"));
    EXPECT_EQ(canvas.texts[6].text, QStringLiteral("1.0000\ninch"));
}

// Renders every picture with the sample values into previews/line/ of the build tree, for looking
// at, and checks that each label prints inside its own rectangle.
TEST_F(LineViewerTest, RenderedLabelsPrintInsideTheirRectangles)
{
    CLanguageBundleGuard bundle;
    ASSERT_TRUE(bundle.loaded);
    const QString folder = QStringLiteral(DRAVIK_PREVIEW_OUTPUT_DIR "/line");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const int unit : {0, 1}) {
        CUnitGuard setting(unit);
        for (unsigned int id = 1728; id <= 1733; ++id) {
            SCOPED_TRACE(testing::Message() << id << (unit ? " inch" : " mm"));
            CLineViewer viewer;
            viewer.m_nBitmapID = id;
            PushSample(viewer);
            const QImage labelled = RenderPreview(viewer, true);
            EXPECT_TRUE(labelled.save(QStringLiteral("%1/%2-%3.png").arg(folder).arg(id).arg(unit ? "inch" : "mm")));
            std::vector<CAbstractViewer::LabelPlace> places;
            for (const auto& label : CLineViewer::LabelsOf(id))
                places.push_back(label.place);
            ExpectLabelsInsideTheirPlaces(labelled, RenderPreview(viewer, false), places);
        }
    }
}

} // namespace
