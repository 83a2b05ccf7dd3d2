#include "common/ResourceModule.h"
#include "tests/support/LanguageBundle.h"

#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <vector>

namespace {

// The preview area in the main window's client coordinates; label rectangles are given there.
constexpr int kAreaLeft = 300;
constexpr int kAreaTop = 85;
constexpr int kWidth = 660;
constexpr int kHeight = 390;

enum Kind { LengthOverUnit, LengthOneLine, Point };
enum Align { Left, Centre, Right };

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
    const int width = label.kind == Point ? 110 : label.kind == LengthOneLine ? 90 : 70;
    const int height = label.kind == LengthOverUnit ? 36 : 18;
    const int l = label.l - kAreaLeft;
    const int r = label.r - kAreaLeft;
    const int left = label.align == Left ? l : label.align == Right ? r - width : (l + r - width) / 2;
    return QRect(left, label.t - kAreaTop, width, height).intersected(QRect(l, label.t - kAreaTop, r - l, label.b - label.t));
}

const std::vector<Label> kRectangleLabels = {
    {590, 105, 790, 155, LengthOverUnit, Left}, // tool-up height
    {745, 140, 945, 190, LengthOverUnit, Left}, // depth
    {685, 200, 885, 250, Point, Left},          // upper-right corner
    {725, 290, 925, 340, LengthOverUnit, Left}, // height
    {584, 374, 784, 424, LengthOneLine, Left},  // width
    {395, 405, 515, 455, Point, Right},         // lower-left corner
};
const Label kCentre = {500, 310, 700, 360, Point, Centre};
const std::vector<Label> kChamferLabels = {
    {750, 95, 950, 145, LengthOverUnit, Left},  // tool-up height
    {675, 190, 875, 240, LengthOneLine, Left},  // chamfer width
    {515, 280, 715, 330, LengthOneLine, Left},  // corner R
    {675, 215, 875, 265, Point, Left},          // upper-right corner
    {720, 305, 920, 355, LengthOverUnit, Left}, // height
    {574, 390, 774, 440, LengthOneLine, Left},  // width
    {385, 410, 505, 460, Point, Right},         // lower-left corner
};
const Label kChamferCentre = {489, 320, 689, 370, Point, Centre};

std::vector<Label> Join(std::vector<Label> labels, const Label& more)
{
    labels.push_back(more);
    return labels;
}

const std::map<int, std::vector<Label>>& PictureLabels()
{
    static const std::map<int, std::vector<Label>> table = {
        {1700, kRectangleLabels},
        {1702, kRectangleLabels},
        {1703, kRectangleLabels},
        {1704, kRectangleLabels},
        {1706, kRectangleLabels},
        {1707, kRectangleLabels},
        {1708, Join(kRectangleLabels, kCentre)},
        {1710, Join(kRectangleLabels, kCentre)},
        {1711, Join(kRectangleLabels, kCentre)},
        {1701, kChamferLabels},
        {1705, kChamferLabels},
        {1709, Join(kChamferLabels, kChamferCentre)},
        {1712,
         {{590, 105, 790, 155, LengthOverUnit, Left},
          {745, 140, 945, 190, LengthOverUnit, Left},
          {500, 310, 700, 360, Point, Centre},
          {315, 290, 515, 340, LengthOverUnit, Right},
          {675, 260, 875, 310, LengthOverUnit, Left}}},
        {1713,
         {{725, 95, 925, 145, LengthOverUnit, Left},
          {660, 190, 860, 240, LengthOneLine, Left},
          {500, 310, 700, 360, Point, Centre},
          {315, 290, 515, 340, LengthOverUnit, Right},
          {675, 260, 875, 310, LengthOverUnit, Left}}},
        {1714,
         {{590, 105, 790, 155, LengthOverUnit, Left},
          {745, 140, 945, 190, LengthOverUnit, Left},
          {500, 310, 700, 360, Point, Centre},
          {590, 360, 790, 410, LengthOneLine, Left},
          {705, 287, 905, 337, LengthOverUnit, Left}}},
        {1715,
         {{750, 95, 950, 145, LengthOverUnit, Left},
          {680, 190, 880, 240, LengthOneLine, Left},
          {500, 310, 700, 360, Point, Centre},
          {595, 365, 795, 415, LengthOneLine, Left},
          {705, 285, 905, 335, LengthOverUnit, Left}}},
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

class PocketPreviewBitmaps : public testing::TestWithParam<int>
{
};

TEST_P(PocketPreviewBitmaps, EveryPictureIsAnOpaqueDrawingWithItsLabelPlacesLeftBlank)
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

TEST_P(PocketPreviewBitmaps, EachOptionOfAShapeHasItsOwnPicture)
{
    CLanguageBundleGuard bundle(GetParam());
    ASSERT_TRUE(bundle.loaded);
    // none, chamfer the edge, corners only, corner squaring of each way to give a rectangle; circle and
    // ellipse without and with chamfer.
    for (const std::initializer_list<int> group : {std::initializer_list<int>{1700, 1701, 1702, 1703},
                                                    {1704, 1705, 1706, 1707},
                                                    {1708, 1709, 1710, 1711},
                                                    {1712, 1713, 1714, 1715}}) {
        std::vector<QImage> images;
        for (int id : group)
            images.push_back(LoadPicture(id));
        for (std::size_t i = 0; i < images.size(); ++i)
            for (std::size_t j = i + 1; j < images.size(); ++j)
                EXPECT_NE(images[i], images[j]) << *(group.begin() + i) << " and " << *(group.begin() + j);
    }
}

TEST_P(PocketPreviewBitmaps, CentreAndSidesPicturesMarkTheCentre)
{
    CLanguageBundleGuard bundle(GetParam());
    ASSERT_TRUE(bundle.loaded);
    // Same labels but the centre: the pictures differ from the two-corner ones only by the centre mark.
    for (const auto& [corners, centre] : {std::pair{1700, 1708}, std::pair{1702, 1710}, std::pair{1703, 1711}, std::pair{1701, 1709}})
        EXPECT_NE(LoadPicture(corners), LoadPicture(centre)) << corners << " and " << centre;
}

INSTANTIATE_TEST_SUITE_P(Languages, PocketPreviewBitmaps, testing::Values(1033, 1041));

} // namespace
