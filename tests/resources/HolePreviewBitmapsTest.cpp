#include "common/ResourceModule.h"
#include "tests/support/LanguageBundle.h"

#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// The preview area in the main window's client coordinates; label rectangles are given there.
constexpr int kAreaLeft = 300;
constexpr int kAreaTop = 85;
constexpr int kWidth = 660;
constexpr int kHeight = 390;

enum Kind { LengthOverUnit, Point };
enum Align { Left, Right };

struct Label
{
    int l, t, r, b;
    Kind kind;
    Align align;
};

// Where a label can print inside its rectangle: top-aligned, from its aligned side, as wide as a long
// value in the 9-point label font and as high as its lines. The drawing must stay off this box.
QRect TextBox(const Label& label)
{
    const int width = label.kind == Point ? 110 : 70;
    const int height = label.kind == LengthOverUnit ? 36 : 18;
    const int l = label.l - kAreaLeft;
    const int r = label.r - kAreaLeft;
    const int left = label.align == Left ? l : r - width;
    return QRect(left, label.t - kAreaTop, width, height).intersected(QRect(l, label.t - kAreaTop, r - l, label.b - label.t));
}

// Angles print like a length over its unit.
const std::vector<Label> kSlotPlan = {
    {570, 332, 770, 382, LengthOverUnit, Left}, // overall length
    {415, 285, 535, 335, LengthOverUnit, Right}, // width across
    {644, 258, 844, 308, LengthOverUnit, Left}, // angle
    {475, 230, 595, 280, Point, Right},         // centre
};

std::vector<Label> Join(std::vector<Label> labels, const std::vector<Label>& more)
{
    labels.insert(labels.end(), more.begin(), more.end());
    return labels;
}

const std::map<int, std::vector<Label>>& PictureLabels()
{
    static const std::map<int, std::vector<Label>> table = {
        {1734,
         {{600, 105, 800, 155, LengthOverUnit, Left},
          {665, 135, 865, 185, LengthOverUnit, Left},
          {560, 235, 760, 285, Point, Left},
          {554, 320, 754, 370, LengthOverUnit, Left}}},
        {1735,
         {{560, 235, 760, 285, Point, Left},
          {554, 320, 754, 370, LengthOverUnit, Left},
          {665, 95, 865, 145, LengthOverUnit, Left},
          {600, 185, 800, 235, LengthOverUnit, Left}}},
        {1736, Join(kSlotPlan, {{600, 105, 800, 155, LengthOverUnit, Left}, {710, 135, 910, 185, LengthOverUnit, Left}})},
        {1737, Join(kSlotPlan, {{715, 95, 915, 145, LengthOverUnit, Left}, {650, 185, 850, 235, LengthOverUnit, Left}})},
        {1738,
         {{600, 105, 800, 155, LengthOverUnit, Left},
          {665, 135, 865, 185, LengthOverUnit, Left},
          {560, 235, 760, 285, Point, Left}}},
    };
    return table;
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

class HolePreviewBitmaps : public testing::TestWithParam<int>
{
};

TEST_P(HolePreviewBitmaps, EveryPictureIsAnOpaqueDrawingWithItsLabelPlacesLeftBlank)
{
    CLanguageBundleGuard bundle(GetParam());
    ASSERT_TRUE(bundle.loaded);
    for (const auto& [id, labels] : PictureLabels()) {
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

TEST_P(HolePreviewBitmaps, EachKindOfHoleHasItsOwnPicture)
{
    CLanguageBundleGuard bundle(GetParam());
    ASSERT_TRUE(bundle.loaded);
    std::vector<QImage> images;
    for (int id = 1734; id <= 1738; ++id)
        images.push_back(LoadPicture(id));
    for (std::size_t i = 0; i < images.size(); ++i)
        for (std::size_t j = i + 1; j < images.size(); ++j)
            EXPECT_NE(images[i], images[j]) << 1734 + i << " and " << 1734 + j;
}

INSTANTIATE_TEST_SUITE_P(Languages, HolePreviewBitmaps, testing::Values(1033, 1041));

} // namespace
