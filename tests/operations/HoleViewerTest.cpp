#include "operations/PainterCanvas.h"
#include "operations/hole/HoleViewer.h"
#include "tests/support/GuiApplication.h"
#include "tests/support/LanguageBundle.h"
#include "tests/support/RecordingCanvas.h"
#include "tests/support/UnitGuard.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// The main window's client area and the preview's place in it.
constexpr QSize kClientSize(960, 480);
constexpr QRect kPreviewRect(300, 85, 660, 390);

struct Expected
{
    const char* text;
    int left, top, right, bottom;
    int align;
};

// Sample values, each different, so a label that shows the wrong value is seen.
void PushSample(CAbstractViewer& viewer)
{
    viewer.SetDepth(3.0);
    viewer.SetToolUpHeight(5.0);
    viewer.SetSize({4.0, 2.5});
    viewer.SetStartPoint({10.0, 20.0});
    viewer.SetEndPoint({91.0, 92.0});
    viewer.SetCenterPoint({93.0, 94.0});
    viewer.SetStartExtension(95.0);
    viewer.SetEndExtension(96.0);
    viewer.SetAngle(30.0);
    viewer.SetWidth(18.0);
    viewer.SetOffset(97.0);
    viewer.SetChamferWidth(0.5);
    viewer.SetCornerR(98.0);
    viewer.SetGrooveWidth(99.0);
}

// The labels of every picture for the sample values in millimetres.
const std::map<unsigned int, std::vector<Expected>>& ExpectedLabels()
{
    static const std::map<unsigned int, std::vector<Expected>> table = {
        {1734,
         {{"5.00\nmm", 600, 105, 800, 155, 0},
          {"3.00\nmm", 665, 135, 865, 185, 0},
          {"(10.00,20.00)", 560, 235, 760, 285, 0},
          {"8.00\nmm", 554, 320, 754, 370, 0}}},
        {1735,
         {{"(10.00,20.00)", 560, 235, 760, 285, 0},
          {"8.00\nmm", 554, 320, 754, 370, 0},
          {"5.00\nmm", 665, 95, 865, 145, 0},
          {"0.50\nmm", 600, 185, 800, 235, 0}}},
        {1736,
         {{"18.00\nmm", 570, 332, 770, 382, 0},
          {"5.00\nmm", 415, 285, 535, 335, 2},
          {"30.00\ndeg", 644, 258, 844, 308, 0},
          {"(10.00,20.00)", 475, 230, 595, 280, 2},
          {"5.00\nmm", 600, 105, 800, 155, 0},
          {"3.00\nmm", 710, 135, 910, 185, 0}}},
        {1737,
         {{"18.00\nmm", 570, 332, 770, 382, 0},
          {"5.00\nmm", 415, 285, 535, 335, 2},
          {"30.00\ndeg", 644, 258, 844, 308, 0},
          {"(10.00,20.00)", 475, 230, 595, 280, 2},
          {"5.00\nmm", 715, 95, 915, 145, 0},
          {"0.50\nmm", 650, 185, 850, 235, 0}}},
        {1738,
         {{"5.00\nmm", 600, 105, 800, 155, 0},
          {"3.00\nmm", 665, 135, 865, 185, 0},
          {"(10.00,20.00)", 560, 235, 760, 285, 0}}},
    };
    return table;
}

class HoleViewerTest : public testing::Test
{
protected:
    void SetUp() override { EnsureGuiApplication(); }
    CUnitGuard m_mm{0};
};

TEST_F(HoleViewerTest, EveryPictureWritesItsLabelsInOrder)
{
    for (const auto& [id, expected] : ExpectedLabels()) {
        SCOPED_TRACE(id);
        CHoleViewer viewer;
        viewer.m_nBitmapID = id;
        PushSample(viewer);
        CRecordingCanvas canvas;
        viewer.PaintLabels(canvas);
        ASSERT_EQ(canvas.texts.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const Expected& e = expected[i];
            const CRecordingCanvas::Text& t = canvas.texts[i];
            EXPECT_EQ(t.text, QString::fromUtf8(e.text)) << "label " << i;
            EXPECT_EQ(t.rect, QRect(QPoint(e.left, e.top), QPoint(e.right - 1, e.bottom - 1))) << "label " << i;
            EXPECT_EQ(t.align, e.align) << "label " << i;
        }
    }
}

TEST_F(HoleViewerTest, InInchesLengthsAreConvertedButTheAngleStaysInDegrees)
{
    CUnitGuard inch(1);
    CHoleViewer viewer;
    viewer.m_nBitmapID = 1736;
    PushSample(viewer);
    CRecordingCanvas canvas;
    viewer.PaintLabels(canvas);
    ASSERT_EQ(canvas.texts.size(), 6u);
    EXPECT_EQ(canvas.texts[0].text, QStringLiteral("0.7087\ninch"));
    EXPECT_EQ(canvas.texts[2].text, QStringLiteral("30.0000\ndeg"));
    EXPECT_EQ(canvas.texts[3].text, QStringLiteral("(0.3937,0.7874)"));
}

TEST_F(HoleViewerTest, ANewViewerShowsTheMilledHoleAndOtherIdsNoLabels)
{
    CHoleViewer fresh;
    EXPECT_EQ(fresh.m_nBitmapID, 1734u);
    CRecordingCanvas zeros;
    fresh.PaintLabels(zeros);
    ASSERT_EQ(zeros.texts.size(), 4u);
    EXPECT_EQ(zeros.texts[3].text, QStringLiteral("0.00\nmm"));
    for (unsigned int id : {0u, 1700u, 1733u, 1739u}) {
        CHoleViewer viewer;
        viewer.m_nBitmapID = id;
        PushSample(viewer);
        CRecordingCanvas canvas;
        viewer.PaintLabels(canvas);
        EXPECT_TRUE(canvas.texts.empty()) << id;
    }
}

QImage Render(CHoleViewer& viewer, bool withLabels)
{
    QImage image(kClientSize, QImage::Format_RGB32);
    image.fill(QColor(240, 240, 240));
    QPainter painter(&image);
    CPainterCanvas canvas(painter);
    viewer.Paint(canvas, kPreviewRect);
    if (withLabels)
        viewer.PaintLabels(canvas);
    return image;
}

// Renders every picture with the sample values through a real painter into previews/hole/ of the
// build tree, for looking at, and checks that each label prints inside its own rectangle.
TEST_F(HoleViewerTest, RenderedLabelsPrintInsideTheirRectangles)
{
    CLanguageBundleGuard bundle;
    ASSERT_TRUE(bundle.loaded);
    const QString folder = QStringLiteral(DRAVIK_PREVIEW_OUTPUT_DIR "/hole");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const int unit : {0, 1}) {
        CUnitGuard setting(unit);
        for (unsigned int id = 1734; id <= 1738; ++id) {
            SCOPED_TRACE(testing::Message() << id << (unit ? " inch" : " mm"));
            CHoleViewer viewer;
            viewer.m_nBitmapID = id;
            PushSample(viewer);
            const QImage labelled = Render(viewer, true);
            const QImage background = Render(viewer, false);
            EXPECT_TRUE(labelled.save(QStringLiteral("%1/%2-%3.png").arg(folder).arg(id).arg(unit ? "inch" : "mm")));

            const auto labels = CHoleViewer::LabelsOf(id);
            ASSERT_FALSE(labels.empty());
            QRegion places;
            std::vector<int> inked(labels.size(), 0);
            for (const auto& label : labels)
                places += QRect(QPoint(label.place.left, label.place.top), QPoint(label.place.right - 1, label.place.bottom - 1));
            int stray = 0;
            for (int y = 0; y < labelled.height(); ++y)
                for (int x = 0; x < labelled.width(); ++x) {
                    if (labelled.pixel(x, y) == background.pixel(x, y))
                        continue;
                    if (!places.contains(QPoint(x, y)))
                        ++stray;
                    for (std::size_t i = 0; i < labels.size(); ++i) {
                        const auto& p = labels[i].place;
                        if (x >= p.left && x < p.right && y >= p.top && y < p.bottom)
                            ++inked[i];
                    }
                }
            EXPECT_EQ(stray, 0) << "text outside the label rectangles";
            for (std::size_t i = 0; i < labels.size(); ++i)
                EXPECT_GT(inked[i], 20) << "label " << i << " printed nothing";
        }
    }
}

} // namespace
