/*
 * Checks pictures 1716 to 1725 in two ways, once for each language value. A table gives the places
 * where labels go on each picture, and those places must be blank in an opaque drawing. The
 * pictures are then compared with each other, because several share one set of places and the
 * first check can't tell them apart.
 */
#include "tests/support/LanguageBundle.h"
#include "tests/support/PreviewBitmaps.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using namespace preview_bitmaps;

// Each entry is left, top, right, bottom, then the kind of label and its alignment.
const std::vector<Label> kCut = {
    {585, 105, 785, 155, LengthOverUnit, Left}, {745, 140, 945, 190, LengthOverUnit, Left}, {690, 195, 890, 245, Point, Left},
    {730, 290, 930, 340, LengthOverUnit, Left}, {584, 382, 784, 432, LengthOverUnit, Left}, {390, 405, 510, 455, Point, Right},
    {506, 230, 706, 280, LengthOverUnit, Left}, {366, 257, 486, 307, LengthOverUnit, Right},
};
const std::vector<Label> kChamfer = {
    {437, 100, 637, 150, LengthOverUnit, Right}, {675, 185, 875, 235, LengthOverUnit, Left}, {685, 215, 885, 265, Point, Left},
    {730, 310, 930, 360, LengthOverUnit, Left},  {584, 400, 784, 450, LengthOverUnit, Left}, {395, 423, 515, 473, Point, Right},
    {506, 245, 706, 295, LengthOverUnit, Left},  {366, 275, 486, 325, LengthOverUnit, Right},
};

const std::map<int, std::vector<Label>>& PictureLabels()
{
    // Up to 1721, even ids use kCut and odd ids kChamfer; 1720 and 1721 each add one more Point
    // place. From 1722 on, each pair shares its first three places and differs in the last two.
    static const std::map<int, std::vector<Label>> table = {
        {1716, kCut},
        {1718, kCut},
        {1720, Join(kCut, {{575, 310, 775, 360, Point, Left}})},
        {1717, kChamfer},
        {1719, kChamfer},
        {1721, Join(kChamfer, {{570, 330, 770, 380, Point, Left}})},
        {1722,
         {{500, 310, 700, 360, Point, Centre}, {313, 290, 513, 340, LengthOverUnit, Right}, {680, 260, 880, 310, LengthOverUnit, Left},
          {590, 105, 790, 155, LengthOverUnit, Left}, {745, 138, 945, 188, LengthOverUnit, Left}}},
        {1723,
         {{500, 310, 700, 360, Point, Centre}, {313, 290, 513, 340, LengthOverUnit, Right}, {680, 260, 880, 310, LengthOverUnit, Left},
          {400, 95, 600, 145, LengthOverUnit, Right}, {640, 185, 840, 235, LengthOverUnit, Left}}},
        {1724,
         {{590, 105, 790, 155, LengthOverUnit, Left}, {745, 138, 945, 188, LengthOverUnit, Left}, {500, 305, 700, 355, Point, Centre},
          {590, 365, 790, 415, LengthOverUnit, Left}, {705, 290, 905, 340, LengthOverUnit, Left}}},
        {1725,
         {{500, 305, 700, 355, Point, Centre}, {590, 365, 790, 415, LengthOverUnit, Left}, {705, 290, 905, 340, LengthOverUnit, Left},
          {420, 95, 620, 145, LengthOverUnit, Right}, {660, 185, 860, 235, LengthOverUnit, Left}}},
    };
    return table;
}

class CutOutPreviewBitmaps : public testing::TestWithParam<int>
{
};

TEST_P(CutOutPreviewBitmaps, EveryPictureIsAnOpaqueDrawingWithItsLabelPlacesLeftBlank)
{
    CLanguageBundleGuard bundle(GetParam());
    ASSERT_TRUE(bundle.loaded);
    for (const auto& [id, labels] : PictureLabels())
        ExpectDrawingWithLabelPlacesBlank(id, labels);
}

// Needed because 1716 and 1718 have identical places, as do 1717 and 1719: swapping such pictures
// would still pass the label check.
TEST_P(CutOutPreviewBitmaps, EveryWayOfGivingTheShapeHasItsOwnPicture)
{
    CLanguageBundleGuard bundle(GetParam());
    ASSERT_TRUE(bundle.loaded);
    ExpectDistinctPictures(PictureRange(1716, 1725));
}

// Each test runs twice, with the value handed to the language guard.
INSTANTIATE_TEST_SUITE_P(Languages, CutOutPreviewBitmaps, testing::Values(1033, 1041));

} // namespace
