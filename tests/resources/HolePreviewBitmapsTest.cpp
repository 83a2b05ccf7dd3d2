/*
 * Checks pictures 1734 to 1738 under each language value: the label places listed for a picture
 * must be blank, and no two pictures may be the same. Places common to the two slot pictures are
 * kept once and joined with those that differ.
 */
#include "tests/support/LanguageBundle.h"
#include "tests/support/PreviewBitmaps.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using namespace preview_bitmaps;

// Angles print like a length over its unit.
const std::vector<Label> kSlotPlan = {
    {570, 332, 770, 382, LengthOverUnit, Left}, // overall length
    {415, 285, 535, 335, LengthOverUnit, Right}, // width across
    {644, 258, 844, 308, LengthOverUnit, Left}, // angle
    {475, 230, 595, 280, Point, Right},         // centre
};

// 1734 and 1735 share the places at 560,235 and 554,320 and differ in the other two. The table is
// built on the first call and then reused by reference.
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

class HolePreviewBitmaps : public testing::TestWithParam<int>
{
};

// A bundle that fails to load ends the test before any picture is examined.
TEST_P(HolePreviewBitmaps, EveryPictureIsAnOpaqueDrawingWithItsLabelPlacesLeftBlank)
{
    CLanguageBundleGuard bundle(GetParam());
    ASSERT_TRUE(bundle.loaded);
    for (const auto& [id, labels] : PictureLabels())
        ExpectDrawingWithLabelPlacesBlank(id, labels);
}

// The places of 1738 are those of 1734 without the one at 554,320, so the picture of 1734 could
// pass as 1738 in the label check; this comparison tells them apart.
TEST_P(HolePreviewBitmaps, EachKindOfHoleHasItsOwnPicture)
{
    CLanguageBundleGuard bundle(GetParam());
    ASSERT_TRUE(bundle.loaded);
    ExpectDistinctPictures(PictureRange(1734, 1738));
}

INSTANTIATE_TEST_SUITE_P(Languages, HolePreviewBitmaps, testing::Values(1033, 1041));

} // namespace
