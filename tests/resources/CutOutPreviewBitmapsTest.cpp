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

enum Kind { Length, Point }; // a length prints over its unit: two lines
enum Align { Left, Centre, Right };

struct Label
{
    int l, t, r, b;
    Kind kind;
    Align align;
};

// Where a label prints inside its rectangle: at the top, from its aligned side, as wide as a long
// value in the label font and as high as its lines. The drawing must keep this box white.
QRect TextBox(const Label& label)
{
    const int width = label.kind == Point ? 110 : 70;
    const int height = label.kind == Length ? 36 : 18;
    const int l = label.l - kAreaLeft, r = label.r - kAreaLeft;
    const int left = label.align == Left ? l : label.align == Right ? r - width : (l + r - width) / 2;
    return QRect(left, label.t - kAreaTop, width, height);
}

const std::vector<Label> kCut = {
    {585, 105, 785, 155, Length, Left}, {745, 140, 945, 190, Length, Left}, {690, 195, 890, 245, Point, Left},
    {730, 290, 930, 340, Length, Left}, {584, 382, 784, 432, Length, Left}, {390, 405, 510, 455, Point, Right},
    {506, 230, 706, 280, Length, Left}, {366, 257, 486, 307, Length, Right},
};
const std::vector<Label> kChamfer = {
    {437, 100, 637, 150, Length, Right}, {675, 185, 875, 235, Length, Left}, {685, 215, 885, 265, Point, Left},
    {730, 310, 930, 360, Length, Left},  {584, 400, 784, 450, Length, Left}, {395, 423, 515, 473, Point, Right},
    {506, 245, 706, 295, Length, Left},  {366, 275, 486, 325, Length, Right},
};

std::vector<Label> Join(std::vector<Label> labels, const Label& more)
{
    labels.push_back(more);
    return labels;
}

const std::map<int, std::vector<Label>>& PictureLabels()
{
    static const std::map<int, std::vector<Label>> table = {
        {1716, kCut},
        {1718, kCut},
        {1720, Join(kCut, {575, 310, 775, 360, Point, Left})},
        {1717, kChamfer},
        {1719, kChamfer},
        {1721, Join(kChamfer, {570, 330, 770, 380, Point, Left})},
        {1722,
         {{500, 310, 700, 360, Point, Centre}, {313, 290, 513, 340, Length, Right}, {680, 260, 880, 310, Length, Left},
          {590, 105, 790, 155, Length, Left}, {745, 138, 945, 188, Length, Left}}},
        {1723,
         {{500, 310, 700, 360, Point, Centre}, {313, 290, 513, 340, Length, Right}, {680, 260, 880, 310, Length, Left},
          {400, 95, 600, 145, Length, Right}, {640, 185, 840, 235, Length, Left}}},
        {1724,
         {{590, 105, 790, 155, Length, Left}, {745, 138, 945, 188, Length, Left}, {500, 305, 700, 355, Point, Centre},
          {590, 365, 790, 415, Length, Left}, {705, 290, 905, 340, Length, Left}}},
        {1725,
         {{500, 305, 700, 355, Point, Centre}, {590, 365, 790, 415, Length, Left}, {705, 290, 905, 340, Length, Left},
          {420, 95, 620, 145, Length, Right}, {660, 185, 860, 235, Length, Left}}},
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

class CutOutPreviewBitmaps : public testing::TestWithParam<int>
{
};

TEST_P(CutOutPreviewBitmaps, EveryPictureIsAnOpaqueDrawingWithItsLabelPlacesLeftBlank)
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

TEST_P(CutOutPreviewBitmaps, EveryWayOfGivingTheShapeHasItsOwnPicture)
{
    CLanguageBundleGuard bundle(GetParam());
    ASSERT_TRUE(bundle.loaded);
    std::vector<QImage> images;
    for (int id = 1716; id <= 1725; ++id)
        images.push_back(LoadPicture(id));
    for (std::size_t i = 0; i < images.size(); ++i)
        for (std::size_t j = i + 1; j < images.size(); ++j)
            EXPECT_NE(images[i], images[j]) << 1716 + i << " and " << 1716 + j;
}

INSTANTIATE_TEST_SUITE_P(Languages, CutOutPreviewBitmaps, testing::Values(1033, 1041));

} // namespace
