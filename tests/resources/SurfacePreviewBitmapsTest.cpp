#include "common/ResourceModule.h"
#include "tests/support/LanguageBundle.h"

#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The preview area in the main window's client coordinates; label rectangles are given there.
constexpr int kAreaLeft = 300;
constexpr int kAreaTop = 85;
constexpr int kWidth = 660;
constexpr int kHeight = 390;

enum Kind { LengthOverUnit, Point };
enum Align { Left, Centre, Right };

struct Label
{
    int l, t, r, b;
    Kind kind;
    Align align;
};

// Where a label prints inside its rectangle: at the top, from its aligned side, as wide as a long
// value in the 9-point label font and as high as its lines.
QRect TextBox(const Label& label)
{
    const int width = label.kind == Point ? 110 : 70;
    const int height = label.kind == LengthOverUnit ? 36 : 18;
    const int l = label.l - kAreaLeft;
    const int r = label.r - kAreaLeft;
    const int left = label.align == Left ? l : label.align == Right ? r - width : (l + r - width) / 2;
    return QRect(left, label.t - kAreaTop, width, height)
        .intersected(QRect(l, label.t - kAreaTop, r - l, label.b - label.t));
}

const std::vector<Label> kAreaLabels = {
    {585, 105, 785, 155, LengthOverUnit, Left}, // tool-up height
    {720, 140, 920, 190, LengthOverUnit, Left}, // depth
    {675, 210, 875, 260, Point, Left},          // upper-right corner
    {722, 290, 922, 340, LengthOverUnit, Left}, // height
    {584, 374, 784, 424, LengthOverUnit, Left}, // width
    {395, 400, 515, 450, Point, Right},         // lower-left corner
};
const Label kCentre = {500, 310, 700, 360, Point, Centre};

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

class SurfacePreviewBitmaps : public testing::TestWithParam<int>
{
};

TEST_P(SurfacePreviewBitmaps, BothPicturesAreOpaqueDrawingsWithTheirLabelPlacesLeftBlank)
{
    CLanguageBundleGuard bundle(GetParam());
    ASSERT_TRUE(bundle.loaded);
    std::vector<Label> byCentre = kAreaLabels;
    byCentre.push_back(kCentre);
    for (const auto& [id, labels] : {std::pair{1739, kAreaLabels}, std::pair{1741, byCentre}}) {
        SCOPED_TRACE(id);
        const QImage image = LoadPicture(id);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(kWidth, kHeight));
        EXPECT_FALSE(image.hasAlphaChannel());
        EXPECT_GT(InkedPixels(image, image.rect()), kWidth * kHeight / 50) << "the picture is nearly empty";
        for (const Label& label : labels) {
            const QRect box = TextBox(label);
            ASSERT_TRUE(image.rect().contains(box));
            EXPECT_EQ(InkedPixels(image, box), 0) << "drawing under the label at " << label.l << ", " << label.t;
        }
    }
}

TEST_P(SurfacePreviewBitmaps, TheCentrePictureDiffersOnlyInsideTheArea)
{
    CLanguageBundleGuard bundle(GetParam());
    ASSERT_TRUE(bundle.loaded);
    const QImage corners = LoadPicture(1739), centre = LoadPicture(1741);
    ASSERT_EQ(corners.size(), centre.size());
    // The area's plan spans x 200-364, y 150-268 of the picture; the section and dimensions are shared.
    const QRect plan(200, 150, 165, 119);
    int inside = 0, outside = 0;
    for (int y = 0; y < corners.height(); ++y)
        for (int x = 0; x < corners.width(); ++x)
            if (corners.pixel(x, y) != centre.pixel(x, y))
                ++(plan.contains(x, y) ? inside : outside);
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, SurfacePreviewBitmaps, testing::Values(1033, 1041));

} // namespace
