/*
 * Checks what CAbstractViewer puts on a canvas: Paint fills a rectangle with white and lays a
 * bitmap over it, and PaintLabels draws text through the DrawLabels override. Most checks run
 * against a CRecordingCanvas, which keeps the calls and their arguments for comparison, while two
 * tests also go through CPainterCanvas to a real QImage. Bitmaps are found only while a language
 * bundle is registered and label texts depend on the unit setting, so each test holds a guard for
 * the state it needs before it paints.
 */
#include "common/LengthUnit.h"
#include "common/ResourceModule.h"
#include "operations/AbstractViewer.h"
#include "operations/PainterCanvas.h"
#include "tests/support/GuiApplication.h"
#include "tests/support/LanguageBundle.h"
#include "tests/support/RecordingCanvas.h"
#include "tests/support/UnitGuard.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

// Must equal the size of bitmaps/1700.png, which the pixel test asserts. If that picture is
// replaced by one of another size, change this with it.
constexpr QSize kBitmapSize(660, 390);

// A viewer that writes fixed labels, so the base's label drawing can be watched.
class CProbeViewer : public CAbstractViewer
{
public:
    // Drawn in this order on each PaintLabels. A length or an angle shows only the first component
    // of its value, a point shows both.
    std::vector<std::pair<LabelPlace, CVector>> labels;

protected:
    void DrawLabels(IPreviewCanvas& canvas) override
    {
        // Asked for once per repaint, so the labels of one pass share a unit and a changed setting
        // shows on the next repaint.
        const CLengthUnit unit = DisplayUnit();
        for (const auto& [place, value] : labels)
            DrawLabel(canvas, unit, place, value);
    }
};

class AbstractViewerTest : public testing::Test
{
protected:
    // Qt needs a running GUI application before fonts and text drawing can be used.
    void SetUp() override { EnsureGuiApplication(); }
};

TEST_F(AbstractViewerTest, PaintPutsTheBitmapUnscaledAtTheTopLeftOnWhite)
{
    CLanguageBundleGuard bundle;
    ASSERT_TRUE(bundle.loaded);
    struct Case
    {
        QRect rect;
        QRect source;
    };
    // Larger than the bitmap: all of it, the rest white; smaller: cut at the right and bottom.
    for (const Case& c : {Case{QRect(300, 85, 700, 420), QRect(QPoint(0, 0), kBitmapSize)},
                          Case{QRect(300, 85, 660, 390), QRect(QPoint(0, 0), kBitmapSize)},
                          Case{QRect(10, 20, 200, 100), QRect(0, 0, 200, 100)}}) {
        SCOPED_TRACE(c.rect.width());
        CAbstractViewer viewer;
        viewer.m_nBitmapID = 1700;
        CRecordingCanvas canvas;
        viewer.Paint(canvas, c.rect);
        // The order matters: the fill has to come before the image, or the white would cover the
        // bitmap.
        EXPECT_EQ(canvas.calls, "FI");
        ASSERT_EQ(canvas.fills.size(), 1u);
        EXPECT_EQ(canvas.fills[0].rect, c.rect);
        EXPECT_EQ(canvas.fills[0].color, QColor(Qt::white));
        ASSERT_EQ(canvas.images.size(), 1u);
        EXPECT_EQ(canvas.images[0].topLeft, c.rect.topLeft());
        EXPECT_EQ(canvas.images[0].imageSize, kBitmapSize);
        // The source is the part of the bitmap that fits. The 200 x 100 rectangle takes the
        // bitmap's top left 200 x 100 pixels, so the picture is cut and not shrunk.
        EXPECT_EQ(canvas.images[0].source, c.source);
    }
}

TEST_F(AbstractViewerTest, AMissingBitmapLeavesTheRectangleWhite)
{
    struct Case
    {
        bool bundle;
        unsigned int id;
    };
    // The base's own id 0, an id the bundle lacks, and a known id with no bundle registered.
    for (const Case& c : {Case{true, 0}, Case{true, 1799}, Case{false, 1700}}) {
        SCOPED_TRACE(c.id);
        // Optional, so that the last case can paint an id that is known to work while no bundle is
        // registered.
        std::optional<CLanguageBundleGuard> bundle;
        if (c.bundle)
            bundle.emplace();
        CAbstractViewer viewer;
        viewer.m_nBitmapID = c.id;
        CRecordingCanvas canvas;
        viewer.Paint(canvas, QRect(300, 85, 660, 390));
        EXPECT_EQ(canvas.calls, "F");
        ASSERT_EQ(canvas.fills.size(), 1u);
        EXPECT_EQ(canvas.fills[0].rect, QRect(300, 85, 660, 390));
    }
}

TEST_F(AbstractViewerTest, OneViewerDrawsItsCurrentPictureOfTheCurrentBundle)
{
    CAbstractViewer viewer;
    std::optional<CLanguageBundleGuard> bundle(std::in_place);
    ASSERT_TRUE(bundle->loaded);
    // Each paint after a change of the picture or of the bundle: whether a picture was drawn.
    const struct
    {
        // One viewer goes through the steps in order. Going back to 1700 after the unknown 1799
        // must draw again, so a failed load may not stick, and the last step keeps the id but
        // drops the bundle, so a picture kept from before may not be shown.
        unsigned int id;
        bool unload;
        const char* calls;
    } steps[] = {{1700, false, "FI"}, {1799, false, "F"}, {1700, false, "FI"}, {1700, true, "F"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << step.id << " " << step.unload);
        if (step.unload)
            bundle.reset();
        viewer.m_nBitmapID = step.id;
        CRecordingCanvas canvas;
        viewer.Paint(canvas, QRect(300, 85, 660, 390));
        EXPECT_EQ(canvas.calls, step.calls);
    }
}

TEST_F(AbstractViewerTest, PaintIntoAnImageCopiesTheBitmapPixelsAndClipsAtTheRectangle)
{
    CLanguageBundleGuard bundle;
    ASSERT_TRUE(bundle.loaded);
    const QImage bitmap(CResourceModule::ResourcePath(QStringLiteral("bitmaps/1700.png")));
    ASSERT_EQ(bitmap.size(), kBitmapSize);

    QImage image(1000, 500, QImage::Format_RGB32);
    // Black appears in neither the fill nor the space around the bitmap, so a pixel painted
    // outside the two rectangles shows up as a difference.
    image.fill(Qt::black);
    CAbstractViewer viewer;
    viewer.m_nBitmapID = 1700;
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&image);
        CPainterCanvas canvas(painter);
        viewer.Paint(canvas, QRect(300, 85, 680, 400)); // 20 x 10 wider and taller than the bitmap
        viewer.Paint(canvas, QRect(10, 10, 50, 30));    // cut to 50 x 30
    }
    // Covers x 300 to 979 and y 85 to 484. The bitmap ends at x 959 and y 474, which leaves a
    // white strip 20 wide at the right and 10 high at the bottom.
    const QRect big(300, 85, 680, 400);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QRgb expected = qRgb(0, 0, 0);
            if (QRect(10, 10, 50, 30).contains(x, y))
                expected = bitmap.pixel(x - 10, y - 10);
            else if (big.contains(x, y))
                expected = (x - 300 < kBitmapSize.width() && y - 85 < kBitmapSize.height())
                               ? bitmap.pixel(x - 300, y - 85)
                               : qRgb(255, 255, 255);
            // Setting the alpha byte on both sides compares colours only. ASSERT stops at the
            // first wrong pixel instead of reporting up to 500,000 of them.
            ASSERT_EQ(image.pixel(x, y) | 0xff000000u, expected | 0xff000000u) << x << ", " << y;
        }
}

TEST_F(AbstractViewerTest, LabelsUseTheNinePointFontOnATransparentBackgroundAndRestoreTheCanvas)
{
    CUnitGuard mm(0);
    CProbeViewer viewer;
    viewer.labels = {{{CAbstractViewer::LabelKind::LengthOneLine, 10, 20, 110, 60, IPreviewCanvas::AlignRight}, {1.5, 0.0}}};
    // Differs from the label font in family, size and weight, and the mode below differs from the
    // transparent one, so a property that is not set or not restored is noticed.
    QFont previous(QStringLiteral("Courier"));
    previous.setPointSize(20);
    previous.setBold(true);

    CRecordingCanvas canvas;
    canvas.font = previous;
    canvas.mode = Qt::OpaqueMode;
    // Repeated repaints draw the same and leave nothing behind.
    for (int pass = 0; pass < 2; ++pass) {
        viewer.PaintLabels(canvas);
        EXPECT_EQ(canvas.font, previous);
        EXPECT_EQ(canvas.mode, Qt::OpaqueMode);
    }
    // One label in each of two passes. Equal records show that the second pass did not start from
    // something the first had left.
    ASSERT_EQ(canvas.texts.size(), 2u);
    EXPECT_EQ(canvas.texts[0], canvas.texts[1]);
    const CRecordingCanvas::Text& text = canvas.texts[0];
    EXPECT_EQ(text.text, QStringLiteral("1.50 mm"));
    EXPECT_EQ(text.rect, QRect(10, 20, 100, 40)); // right and bottom are exclusive
    EXPECT_EQ(text.align, IPreviewCanvas::AlignRight);
    EXPECT_EQ(text.font.family(), QStringLiteral("Arial"));
    EXPECT_EQ(text.font.pointSize(), 9);
    EXPECT_FALSE(text.font.bold());
    EXPECT_EQ(text.mode, Qt::TransparentMode);

    // The same on a real painter; the base itself draws no labels.
    QImage image(100, 100, QImage::Format_RGB32);
    // Painter state is restored through CPainterCanvas here, so this also covers the adapter and
    // not just the recording canvas.
    QPainter painter(&image);
    painter.setFont(previous);
    painter.setBackgroundMode(Qt::OpaqueMode);
    CPainterCanvas painterCanvas(painter);
    CAbstractViewer base;
    base.PaintLabels(painterCanvas);
    viewer.PaintLabels(painterCanvas);
    EXPECT_EQ(painter.font(), previous);
    EXPECT_EQ(painter.backgroundMode(), Qt::OpaqueMode);
    CRecordingCanvas baseCanvas;
    base.PaintLabels(baseCanvas);
    EXPECT_TRUE(baseCanvas.calls.empty());
}

TEST_F(AbstractViewerTest, LabelTextsFollowTheUnitSetting)
{
    using K = CAbstractViewer::LabelKind;
    struct Case
    {
        int unit;
        K kind;
        CVector value;
        const char* text;
    };
    // Values are given in millimetres and degrees. Inches divide by 25.4 and take four decimals
    // instead of two: 50 / 25.4 = 1.9685.
    const Case cases[] = {
        {0, K::LengthOverUnit, {25.4, 0.0}, "25.40\nmm"},
        {0, K::LengthOneLine, {50.0, 0.0}, "50.00 mm"},
        {0, K::Point, {10.0, -20.25}, "(10.00,-20.25)"},
        {1, K::LengthOverUnit, {25.4, 0.0}, "1.0000\ninch"},
        {1, K::LengthOneLine, {50.0, 0.0}, "1.9685 inch"},
        {1, K::Point, {10.0, 20.0}, "(0.3937,0.7874)"},
        {2, K::LengthOneLine, {50.0, 0.0}, "50.00 mm"}, // any setting but 1 is millimetres
        {0, K::Angle, {30.0, 0.0}, "30.00\ndeg"},
        {1, K::Angle, {30.0, 0.0}, "30.0000\ndeg"}, // an angle takes the decimals but stays in degrees
        {0, K::Angle, {-0.001, 0.0}, "0.00\ndeg"},    // never a negative zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Built before the viewer paints and gone at the end of the pass, so each case sees its
        // own setting.
        CUnitGuard unit(c.unit);
        CProbeViewer viewer;
        viewer.labels = {{{c.kind, 0, 0, 200, 50, IPreviewCanvas::AlignLeft}, c.value}};
        CRecordingCanvas canvas;
        viewer.PaintLabels(canvas);
        ASSERT_EQ(canvas.texts.size(), 1u);
        EXPECT_EQ(canvas.texts[0].text, QString::fromUtf8(c.text));
    }
}

} // namespace
