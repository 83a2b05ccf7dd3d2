#include "operations/PainterCanvas.h"
#include "operations/surface/SurfaceViewer.h"
#include "tests/support/GuiApplication.h"
#include "tests/support/LanguageBundle.h"
#include "tests/support/RecordingCanvas.h"
#include "tests/support/UnitGuard.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <gtest/gtest.h>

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
    viewer.SetDepth(0.5);
    viewer.SetToolUpHeight(5.0);
    viewer.SetSize({7.0, 4.0});
    viewer.SetStartPoint({10.0, 20.0});
    viewer.SetEndPoint({60.0, 45.0});
    viewer.SetCenterPoint({35.0, 32.5});
    viewer.SetWidth(94.0);
    viewer.SetChamferWidth(0.7);
    viewer.SetCornerR(1.5);
}

const std::vector<Expected> kSection = {
    {"5.00\nmm", 585, 105, 785, 155, 0},
    {"0.50\nmm", 720, 140, 920, 190, 0},
};
const std::vector<Expected> kArea = {
    {"(60.00,45.00)", 675, 210, 875, 260, 0},
    {"25.00\nmm", 722, 290, 922, 340, 0},
    {"50.00\nmm", 584, 374, 784, 424, 0},
    {"(10.00,20.00)", 395, 400, 515, 450, 2},
};
const Expected kCentre = {"(35.00,32.50)", 500, 310, 700, 360, 1};

std::vector<Expected> Join(std::initializer_list<std::vector<Expected>> parts)
{
    std::vector<Expected> all;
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

TEST_F(SurfaceViewerTest, EachPictureWritesItsLabelsInOrder)
{
    const struct
    {
        unsigned int id;
        std::vector<Expected> labels;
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
        PushSample(viewer);
        CRecordingCanvas canvas;
        viewer.PaintLabels(canvas);
        ASSERT_EQ(canvas.texts.size(), c.labels.size());
        for (std::size_t i = 0; i < c.labels.size(); ++i) {
            const Expected& e = c.labels[i];
            const CRecordingCanvas::Text& t = canvas.texts[i];
            EXPECT_EQ(t.text, QString::fromUtf8(e.text)) << "label " << i;
            EXPECT_EQ(t.rect, QRect(QPoint(e.left, e.top), QPoint(e.right - 1, e.bottom - 1))) << "label " << i;
            EXPECT_EQ(t.align, e.align) << "label " << i;
        }
    }
}

TEST_F(SurfaceViewerTest, InchLabelsAreConvertedToFourDecimals)
{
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

QImage Render(CSurfaceViewer& viewer, bool withLabels)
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

// Renders both pictures with the sample values through a real painter into previews/surface/ of the
// build tree, for looking at, and checks that each label prints inside its own rectangle.
TEST_F(SurfaceViewerTest, RenderedLabelsPrintInsideTheirRectangles)
{
    CLanguageBundleGuard bundle;
    ASSERT_TRUE(bundle.loaded);
    const QString folder = QStringLiteral(DRAVIK_PREVIEW_OUTPUT_DIR "/surface");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const int unit : {0, 1}) {
        CUnitGuard setting(unit);
        for (unsigned int id : {1739u, 1741u}) {
            SCOPED_TRACE(testing::Message() << id << (unit ? " inch" : " mm"));
            CSurfaceViewer viewer;
            viewer.m_nBitmapID = id;
            PushSample(viewer);
            const QImage labelled = Render(viewer, true);
            const QImage background = Render(viewer, false);
            EXPECT_TRUE(labelled.save(QStringLiteral("%1/%2-%3.png").arg(folder).arg(id).arg(unit ? "inch" : "mm")));

            const auto labels = CSurfaceViewer::LabelsOf(id);
            QRegion places;
            std::vector<int> inked(labels.size(), 0);
            for (const auto& label : labels)
                places += QRect(QPoint(label.place.left, label.place.top),
                                QPoint(label.place.right - 1, label.place.bottom - 1));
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
