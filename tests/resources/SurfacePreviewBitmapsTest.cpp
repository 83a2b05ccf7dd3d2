/*
 * Checks pictures 1739 and 1741, for each language value, first for blank label places and then
 * pixel by pixel against each other. The second test confines their differences to the plan of the
 * area.
 */
#include "tests/support/LanguageBundle.h"
#include "tests/support/PreviewBitmaps.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace preview_bitmaps;

const std::vector<Label> kAreaLabels = {
    {585, 105, 785, 155, LengthOverUnit, Left}, // tool-up height
    {720, 140, 920, 190, LengthOverUnit, Left}, // depth
    {675, 210, 875, 260, Point, Left},          // upper-right corner
    {722, 290, 922, 340, LengthOverUnit, Left}, // height
    {584, 374, 784, 424, LengthOverUnit, Left}, // width
    {395, 400, 515, 450, Point, Right},         // lower-left corner
};
const Label kCentre = {500, 310, 700, 360, Point, Centre};

class SurfacePreviewBitmaps : public testing::TestWithParam<int>
{
};

TEST_P(SurfacePreviewBitmaps, BothPicturesAreOpaqueDrawingsWithTheirLabelPlacesLeftBlank)
{
    CLanguageBundleGuard bundle(GetParam());
    ASSERT_TRUE(bundle.loaded);
    ExpectDrawingWithLabelPlacesBlank(1739, kAreaLabels);
    // The centre picture keeps all six places of the other and adds one.
    ExpectDrawingWithLabelPlacesBlank(1741, Join(kAreaLabels, {kCentre}));
}

TEST_P(SurfacePreviewBitmaps, TheCentrePictureDiffersOnlyInsideTheArea)
{
    CLanguageBundleGuard bundle(GetParam());
    ASSERT_TRUE(bundle.loaded);
    const QImage corners = LoadPicture(1739), centre = LoadPicture(1741);
    // The loop takes its bounds from the first image but reads both, so the sizes must match
    // first.
    ASSERT_EQ(corners.size(), centre.size());
    // The area's plan spans x 200-364, y 150-268 of the picture; the section and dimensions are shared.
    const QRect plan(200, 150, 165, 119);
    int inside = 0, outside = 0;
    for (int y = 0; y < corners.height(); ++y)
        for (int x = 0; x < corners.width(); ++x)
            if (corners.pixel(x, y) != centre.pixel(x, y))
                ++(plan.contains(x, y) ? inside : outside);
    // More than 100 differing pixels are required, so a few stray ones don't count as a centre
    // mark.
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, SurfacePreviewBitmaps, testing::Values(1033, 1041));

} // namespace
