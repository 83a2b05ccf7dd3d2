#pragma once

#include "common/ResourceModule.h"

#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include <vector>

// Checks of the preview pictures of the registered language bundle against the places the viewers
// print their labels at.
namespace preview_bitmaps {

// The preview area in the main window's client coordinates; label rectangles are given there.
constexpr int kAreaLeft = 300;
constexpr int kAreaTop = 85;
constexpr QSize kPictureSize(660, 390);

enum Kind { LengthOverUnit, LengthOneLine, Point };
enum Align { Left, Centre, Right };

struct Label
{
    int l, t, r, b;
    Kind kind;
    Align align;
};

// Where a label can print inside its rectangle, in picture pixels: top-aligned, from its aligned
// side, as wide as a long value in the 9-point label font and as high as its lines.
inline QRect TextBox(const Label& label)
{
    const int width = label.kind == Point ? 110 : label.kind == LengthOneLine ? 90 : 70;
    const int height = label.kind == LengthOverUnit ? 36 : 18;
    const int l = label.l - kAreaLeft;
    const int r = label.r - kAreaLeft;
    const int t = label.t - kAreaTop;
    const int left = label.align == Left ? l : label.align == Right ? r - width : (l + r - width) / 2;
    return QRect(left, t, width, height).intersected(QRect(l, t, r - l, label.b - label.t));
}

inline std::vector<Label> Join(std::vector<Label> labels, const std::vector<Label>& more)
{
    labels.insert(labels.end(), more.begin(), more.end());
    return labels;
}

inline QImage LoadPicture(int id)
{
    return QImage(CResourceModule::ResourcePath(QStringLiteral("bitmaps/%1.png").arg(id)));
}

// Pixels darker than a faint anti-aliasing fringe.
inline int InkedPixels(const QImage& image, const QRect& area)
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

// The picture is an opaque drawing of the preview's size, and the drawing stays off the text box of
// each of its labels.
inline void ExpectDrawingWithLabelPlacesBlank(int id, const std::vector<Label>& labels)
{
    SCOPED_TRACE(id);
    const QImage image = LoadPicture(id);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), kPictureSize);
    EXPECT_FALSE(image.hasAlphaChannel());
    EXPECT_GT(InkedPixels(image, image.rect()), kPictureSize.width() * kPictureSize.height() / 50)
        << "the picture is nearly empty";
    for (const Label& label : labels) {
        const QRect box = TextBox(label);
        ASSERT_TRUE(image.rect().contains(box));
        EXPECT_EQ(InkedPixels(image, box), 0) << "drawing under the label at " << label.l << ", " << label.t;
    }
}

// No two of the pictures are the same.
inline void ExpectDistinctPictures(const std::vector<int>& ids)
{
    std::vector<QImage> images;
    for (int id : ids)
        images.push_back(LoadPicture(id));
    for (std::size_t i = 0; i < images.size(); ++i)
        for (std::size_t j = i + 1; j < images.size(); ++j)
            EXPECT_NE(images[i], images[j]) << ids[i] << " and " << ids[j];
}

// The picture ids first to last.
inline std::vector<int> PictureRange(int first, int last)
{
    std::vector<int> ids;
    for (int id = first; id <= last; ++id)
        ids.push_back(id);
    return ids;
}

} // namespace preview_bitmaps
