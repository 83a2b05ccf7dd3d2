#include "common/ResourceModule.h"
#include "operations/PreviewCanvas.h"
#include "operations/chamfer/ChamferViewer.h"
#include "operations/line/LineViewer.h"
#include "tests/support/LanguageBundle.h"

#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The preview area in the main window's client coordinates; label rectangles are given there.
constexpr int kAreaLeft = 300;
constexpr int kAreaTop = 85;
constexpr QSize kSize(660, 390);

// Where a label can print inside its rectangle, in picture pixels: top-aligned, from its aligned
// side, as wide as a long value in the 9-point label font and as high as its lines.
QRect TextBox(const CAbstractViewer::LabelPlace& p)
{
    using Kind = CAbstractViewer::LabelKind;
    const int width = p.kind == Kind::Point ? 110 : p.kind == Kind::LengthOneLine ? 90 : 70;
    const int height = p.kind == Kind::LengthOverUnit ? 36 : 18;
    const int l = p.left - kAreaLeft, r = p.right - kAreaLeft, t = p.top - kAreaTop;
    const int left = p.align == IPreviewCanvas::AlignLeft    ? l
                     : p.align == IPreviewCanvas::AlignRight ? r - width
                                                             : (l + r - width) / 2;
    return QRect(left, t, width, height).intersected(QRect(l, t, r - l, p.bottom - p.top));
}

// The label places of every Line and Chamfer picture, from the viewers that print on them.
std::vector<std::pair<int, std::vector<CAbstractViewer::LabelPlace>>> Pictures()
{
    std::vector<std::pair<int, std::vector<CAbstractViewer::LabelPlace>>> pictures;
    for (unsigned int id = 1726; id <= 1733; ++id) {
        std::vector<CAbstractViewer::LabelPlace> places;
        if (id <= 1727) {
            for (const auto& label : CChamferViewer::LabelsOf(id))
                places.push_back(label.place);
        } else {
            for (const auto& label : CLineViewer::LabelsOf(id))
                places.push_back(label.place);
        }
        pictures.emplace_back(static_cast<int>(id), places);
    }
    return pictures;
}

QImage LoadPicture(int id)
{
    return QImage(CResourceModule::ResourcePath(QStringLiteral("bitmaps/%1.png").arg(id)));
}

// Pixels darker than a faint anti-aliasing fringe.
int InkedPixels(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qRed(c) < 235 || qGreen(c) < 235 || qBlue(c) < 235)
                ++count;
        }
    return count;
}

class LineChamferPreviewBitmaps : public testing::TestWithParam<int>
{
};

TEST_P(LineChamferPreviewBitmaps, EveryPictureIsAnOpaqueDrawingWithItsLabelPlacesLeftBlank)
{
    CLanguageBundleGuard bundle(GetParam());
    ASSERT_TRUE(bundle.loaded);
    for (const auto& [id, places] : Pictures()) {
        SCOPED_TRACE(id);
        const QImage image = LoadPicture(id);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), kSize);
        EXPECT_FALSE(image.hasAlphaChannel());
        EXPECT_GT(InkedPixels(image, image.rect()), kSize.width() * kSize.height() / 50) << "the picture is nearly empty";
        for (const auto& place : places) {
            const QRect box = TextBox(place);
            ASSERT_TRUE(image.rect().contains(box));
            EXPECT_EQ(InkedPixels(image, box), 0) << "drawing under the label at " << place.left << ", " << place.top;
        }
    }
}

// Each side and each option has its own picture: the side is shown only by the picture.
TEST_P(LineChamferPreviewBitmaps, EverySideAndOptionHasItsOwnPicture)
{
    CLanguageBundleGuard bundle(GetParam());
    ASSERT_TRUE(bundle.loaded);
    for (int a = 1726; a <= 1733; ++a)
        for (int b = a + 1; b <= 1733; ++b)
            EXPECT_NE(LoadPicture(a), LoadPicture(b)) << a << " and " << b;
}

INSTANTIATE_TEST_SUITE_P(Languages, LineChamferPreviewBitmaps, testing::Values(1033, 1041));

} // namespace
