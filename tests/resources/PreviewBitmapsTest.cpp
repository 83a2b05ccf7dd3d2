/*
 * Checks pictures 1700 to 1715, for each language value, against hand-kept label places and
 * against each other. Base sets of places serve the rectangle pictures with and without a chamfer,
 * and the pictures that show a centre add one more place to them. Blank label places alone don't
 * prove that the right picture is used, so two further tests compare pictures that have equal or
 * nearly equal places.
 */
#include "tests/support/LanguageBundle.h"
#include "tests/support/PreviewBitmaps.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using namespace preview_bitmaps;

// Coordinates run left, top, right, bottom. The same six places serve nine pictures, so moving one
// here changes what is expected of all nine.
const std::vector<Label> kRectangleLabels = {
    {590, 105, 790, 155, LengthOverUnit, Left}, // tool-up height
    {745, 140, 945, 190, LengthOverUnit, Left}, // depth
    {685, 200, 885, 250, Point, Left},          // upper-right corner
    {725, 290, 925, 340, LengthOverUnit, Left}, // height
    {584, 374, 784, 424, LengthOneLine, Left},  // width
    {395, 405, 515, 455, Point, Right},         // lower-left corner
};
const Label kCentre = {500, 310, 700, 360, Point, Centre};
// Has one place more than the plain rectangle, for the chamfer width, and the shared ones are
// shifted, so the two sets can't be swapped.
const std::vector<Label> kChamferLabels = {
    {750, 95, 950, 145, LengthOverUnit, Left},  // tool-up height
    {675, 190, 875, 240, LengthOneLine, Left},  // chamfer width
    {515, 280, 715, 330, LengthOneLine, Left},  // corner R
    {675, 215, 875, 265, Point, Left},          // upper-right corner
    {720, 305, 920, 355, LengthOverUnit, Left}, // height
    {574, 390, 774, 440, LengthOneLine, Left},  // width
    {385, 410, 505, 460, Point, Right},         // lower-left corner
};
// Lies 11 to the left of kCentre and 10 below it, so chamfer pictures need this one: 489,320
// against 500,310.
const Label kChamferCentre = {489, 320, 689, 370, Point, Centre};

const std::map<int, std::vector<Label>>& PictureLabels()
{
    // Within 1700 to 1711 the second id of each group of four, 1701, 1705 and 1709, takes the
    // chamfer places; 1708 to 1711 add the centre. The circle and ellipse pictures list their
    // places in full.
    static const std::map<int, std::vector<Label>> table = {
        {1700, kRectangleLabels},
        {1702, kRectangleLabels},
        {1703, kRectangleLabels},
        {1704, kRectangleLabels},
        {1706, kRectangleLabels},
        {1707, kRectangleLabels},
        {1708, Join(kRectangleLabels, {kCentre})},
        {1710, Join(kRectangleLabels, {kCentre})},
        {1711, Join(kRectangleLabels, {kCentre})},
        {1701, kChamferLabels},
        {1705, kChamferLabels},
        {1709, Join(kChamferLabels, {kChamferCentre})},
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

class PocketPreviewBitmaps : public testing::TestWithParam<int>
{
};

TEST_P(PocketPreviewBitmaps, EveryPictureIsAnOpaqueDrawingWithItsLabelPlacesLeftBlank)
{
    CLanguageBundleGuard bundle(GetParam());
    ASSERT_TRUE(bundle.loaded);
    for (const auto& [id, labels] : PictureLabels())
        ExpectDrawingWithLabelPlacesBlank(id, labels);
}

// Ids are grouped by four, so first = 1704 compares 1704 to 1707. Pictures of different groups are
// not compared here.
TEST_P(PocketPreviewBitmaps, EachOptionOfAShapeHasItsOwnPicture)
{
    CLanguageBundleGuard bundle(GetParam());
    ASSERT_TRUE(bundle.loaded);
    // none, chamfer the edge, corners only, corner squaring of each way to give a rectangle; circle and
    // ellipse without and with chamfer.
    for (int first : {1700, 1704, 1708, 1712})
        ExpectDistinctPictures(PictureRange(first, first + 3));
}

// The places of 1708 are those of 1700 plus the centre, so a picture lacking the mark could still
// have every place blank. Each pair is eight ids apart, and this test requires its two pictures to
// differ.
TEST_P(PocketPreviewBitmaps, CentreAndSidesPicturesMarkTheCentre)
{
    CLanguageBundleGuard bundle(GetParam());
    ASSERT_TRUE(bundle.loaded);
    // Same labels but the centre: the pictures differ from the two-corner ones only by the centre mark.
    for (const auto& [corners, centre] : {std::pair{1700, 1708}, std::pair{1702, 1710}, std::pair{1703, 1711}, std::pair{1701, 1709}})
        ExpectDistinctPictures({corners, centre});
}

INSTANTIATE_TEST_SUITE_P(Languages, PocketPreviewBitmaps, testing::Values(1033, 1041));

} // namespace
