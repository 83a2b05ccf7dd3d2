#include "operations/PainterCanvas.h"
#include "operations/cutout/CutOutViewer.h"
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
    viewer.SetSize({7.0, 4.0});
    viewer.SetStartPoint({10.0, 20.0});
    viewer.SetEndPoint({60.0, 45.0});
    viewer.SetCenterPoint({35.0, 32.5});
    viewer.SetStartExtension(91.0);
    viewer.SetEndExtension(92.0);
    viewer.SetAngle(93.0);
    viewer.SetWidth(94.0);
    viewer.SetOffset(95.0);
    viewer.SetChamferWidth(0.5);
    viewer.SetCornerR(1.5);
    viewer.SetGrooveWidth(96.0);
}

// The labels of every picture for the sample values in millimetres.
const std::map<unsigned int, std::vector<Expected>>& ExpectedLabels()
{
    const std::vector<Expected> cut = {
        {"5.00\nmm", 585, 105, 785, 155, 0},   {"3.00\nmm", 745, 140, 945, 190, 0},
        {"(60.00,45.00)", 690, 195, 890, 245, 0}, {"25.00\nmm", 730, 290, 930, 340, 0},
        {"50.00\nmm", 584, 382, 784, 432, 0},  {"(10.00,20.00)", 390, 405, 510, 455, 2},
        {"7.00\nmm", 506, 230, 706, 280, 0},   {"4.00\nmm", 366, 257, 486, 307, 2},
    };
    std::vector<Expected> cutByCentre = cut;
    cutByCentre.push_back({"(35.00,32.50)", 575, 310, 775, 360, 0});
    const std::vector<Expected> chamfer = {
        {"5.00\nmm", 437, 100, 637, 150, 2},   {"0.50\nmm", 675, 185, 875, 235, 0},
        {"(60.00,45.00)", 685, 215, 885, 265, 0}, {"25.00\nmm", 730, 310, 930, 360, 0},
        {"50.00\nmm", 584, 400, 784, 450, 0},  {"(10.00,20.00)", 395, 423, 515, 473, 2},
        {"7.00\nmm", 506, 245, 706, 295, 0},   {"4.00\nmm", 366, 275, 486, 325, 2},
    };
    std::vector<Expected> chamferByCentre = chamfer;
    chamferByCentre.push_back({"(35.00,32.50)", 570, 330, 770, 380, 0});

    static const std::map<unsigned int, std::vector<Expected>> table = {
        {1716, cut},
        {1718, cut},
        {1720, cutByCentre},
        {1717, chamfer},
        {1719, chamfer},
        {1721, chamferByCentre},
        {1722,
         {{"(10.00,20.00)", 500, 310, 700, 360, 1},
          {"14.00\nmm", 313, 290, 513, 340, 2},
          {"7.00\nmm", 680, 260, 880, 310, 0},
          {"5.00\nmm", 590, 105, 790, 155, 0},
          {"3.00\nmm", 745, 138, 945, 188, 0}}},
        {1723,
         {{"(10.00,20.00)", 500, 310, 700, 360, 1},
          {"14.00\nmm", 313, 290, 513, 340, 2},
          {"7.00\nmm", 680, 260, 880, 310, 0},
          {"5.00\nmm", 400, 95, 600, 145, 2},
          {"0.50\nmm", 640, 185, 840, 235, 0}}},
        {1724,
         {{"5.00\nmm", 590, 105, 790, 155, 0},
          {"3.00\nmm", 745, 138, 945, 188, 0},
          {"(10.00,20.00)", 500, 305, 700, 355, 1},
          {"14.00\nmm", 590, 365, 790, 415, 0},
          {"8.00\nmm", 705, 290, 905, 340, 0}}},
        {1725,
         {{"(10.00,20.00)", 500, 305, 700, 355, 1},
          {"14.00\nmm", 590, 365, 790, 415, 0},
          {"8.00\nmm", 705, 290, 905, 340, 0},
          {"5.00\nmm", 420, 95, 620, 145, 2},
          {"0.50\nmm", 660, 185, 860, 235, 0}}},
    };
    return table;
}

class CutOutViewerTest : public testing::Test
{
protected:
    void SetUp() override { EnsureGuiApplication(); }
    CUnitGuard m_mm{0};
};

TEST_F(CutOutViewerTest, EveryPictureWritesItsLabelsInOrder)
{
    for (const auto& [id, expected] : ExpectedLabels()) {
        SCOPED_TRACE(id);
        CCutOutViewer viewer;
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

TEST_F(CutOutViewerTest, InchLabelsAreConvertedToFourDecimals)
{
    CUnitGuard inch(1);
    CCutOutViewer viewer;
    viewer.SetDepth(25.4);
    viewer.SetStartPoint({10.0, 5.0});
    CRecordingCanvas canvas;
    viewer.PaintLabels(canvas);
    ASSERT_EQ(canvas.texts.size(), 8u);
    EXPECT_EQ(canvas.texts[1].text, QStringLiteral("1.0000\ninch"));
    EXPECT_EQ(canvas.texts[5].text, QStringLiteral("(0.3937,0.1969)"));
}

TEST_F(CutOutViewerTest, OtherIdsDrawTheBitmapWithoutLabels)
{
    for (unsigned int id : {0u, 1700u, 1715u, 1726u}) {
        SCOPED_TRACE(id);
        CCutOutViewer viewer;
        viewer.m_nBitmapID = id;
        PushSample(viewer);
        CRecordingCanvas canvas;
        viewer.PaintLabels(canvas);
        EXPECT_TRUE(canvas.texts.empty());
    }
}

TEST_F(CutOutViewerTest, ANewViewerShowsPicture1716WithZeros)
{
    CCutOutViewer viewer;
    EXPECT_EQ(viewer.m_nBitmapID, 1716u);
    CRecordingCanvas canvas;
    viewer.PaintLabels(canvas);
    ASSERT_EQ(canvas.texts.size(), 8u);
    EXPECT_EQ(canvas.texts[0].text, QStringLiteral("0.00\nmm"));
    EXPECT_EQ(canvas.texts[2].text, QStringLiteral("(0.00,0.00)"));
}

QImage Render(CCutOutViewer& viewer, bool withLabels)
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

// Renders every picture with the sample values through a real painter into previews/cutout/ of the
// build tree, for looking at, and checks that each label prints inside its own rectangle.
TEST_F(CutOutViewerTest, RenderedLabelsPrintInsideTheirRectangles)
{
    CLanguageBundleGuard bundle;
    ASSERT_TRUE(bundle.loaded);
    const QString folder = QStringLiteral(DRAVIK_PREVIEW_OUTPUT_DIR "/cutout");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const int unit : {0, 1}) {
        CUnitGuard setting(unit);
        for (unsigned int id = 1716; id <= 1725; ++id) {
            SCOPED_TRACE(testing::Message() << id << (unit ? " inch" : " mm"));
            CCutOutViewer viewer;
            viewer.m_nBitmapID = id;
            PushSample(viewer);
            const QImage labelled = Render(viewer, true);
            const QImage background = Render(viewer, false);
            EXPECT_TRUE(labelled.save(QStringLiteral("%1/%2-%3.png").arg(folder).arg(id).arg(unit ? "inch" : "mm")));

            const auto labels = CCutOutViewer::LabelsOf(id);
            ASSERT_FALSE(labels.empty());
            QRegion places;
            for (const auto& label : labels)
                places += QRect(QPoint(label.place.left, label.place.top), QPoint(label.place.right - 1, label.place.bottom - 1));
            int stray = 0;
            for (int y = 0; y < labelled.height(); ++y)
                for (int x = 0; x < labelled.width(); ++x)
                    if (labelled.pixel(x, y) != background.pixel(x, y) && !places.contains(QPoint(x, y)))
                        ++stray;
            EXPECT_EQ(stray, 0) << "text outside the label rectangles";
        }
    }
}

} // namespace
