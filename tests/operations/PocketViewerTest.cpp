/*
 * Checks the labels that a pocket viewer writes over its picture: their text, their rectangles and
 * their order. A table maps the picture ids 1700 to 1715 to the labels expected for one set of
 * sample values, and a viewer loaded with those values is compared against it. Other tests set
 * points or sizes directly, paint on a recording canvas and read the recorded texts back by index,
 * so they too depend on the order of drawing. Lengths are in millimetres through the fixture's
 * unit guard unless a test creates its own guard.
 */
#include "operations/pocket/PocketViewer.h"
#include "tests/support/GuiApplication.h"
#include "tests/support/LanguageBundle.h"
#include "tests/support/RecordingCanvas.h"
#include "tests/support/UnitGuard.h"
#include "tests/support/ViewerPreview.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// The preview's place in the main window's client area.
constexpr QRect kPreviewRect(300, 85, 660, 390);

// Sample values, each different, so a label that shows the wrong value is seen.
const ViewerSample kSample;

// The labels of every picture for the sample values in millimetres.
const std::map<unsigned int, std::vector<ExpectedLabel>>& ExpectedLabels()
{
    // The sizes follow from the two corners: 60 - 10 gives the 50.00 width and 45 - 20 gives the
    // 25.00 height. Keep the entries in drawing order, because they are compared in that order.
    const std::vector<ExpectedLabel> rectangle = {
        {"5.00\nmm", 590, 105, 790, 155, 0},
        {"3.00\nmm", 745, 140, 945, 190, 0},
        {"(60.00,45.00)", 685, 200, 885, 250, 0},
        {"25.00\nmm", 725, 290, 925, 340, 0},
        {"50.00 mm", 584, 374, 784, 424, 0},
        {"(10.00,20.00)", 395, 405, 515, 455, 2},
    };
    // The centre is derived from the same corners: (10 + 60) / 2 = 35 and (20 + 45) / 2 = 32.5. It
    // is appended because the viewer writes it after the other labels.
    std::vector<ExpectedLabel> rectangleByCentre = rectangle;
    rectangleByCentre.push_back({"(35.00,32.50)", 500, 310, 700, 360, 1});
    const std::vector<ExpectedLabel> chamfer = {
        {"5.00\nmm", 750, 95, 950, 145, 0},
        {"0.50 mm", 675, 190, 875, 240, 0},
        {"1.50 mm", 515, 280, 715, 330, 0},
        {"(60.00,45.00)", 675, 215, 875, 265, 0},
        {"25.00\nmm", 720, 305, 920, 355, 0},
        {"50.00 mm", 574, 390, 774, 440, 0},
        {"(10.00,20.00)", 385, 410, 505, 460, 2},
    };
    std::vector<ExpectedLabel> chamferByCentre = chamfer;
    chamferByCentre.push_back({"(35.00,32.50)", 489, 320, 689, 370, 1});

    // Built on the first call from copies of the lists above. It is static so that the returned
    // reference stays valid after the function ends.
    static const std::map<unsigned int, std::vector<ExpectedLabel>> table = {
        {1700, rectangle},
        {1702, rectangle},
        {1703, rectangle},
        {1704, rectangle},
        {1706, rectangle},
        {1707, rectangle},
        {1708, rectangleByCentre},
        {1710, rectangleByCentre},
        {1711, rectangleByCentre},
        {1701, chamfer},
        {1705, chamfer},
        {1709, chamferByCentre},
        {1712,
         {{"5.00\nmm", 590, 105, 790, 155, 0},
          {"3.00\nmm", 745, 140, 945, 190, 0},
          {"(10.00,20.00)", 500, 310, 700, 360, 1},
          {"14.00\nmm", 315, 290, 515, 340, 2},
          {"7.00\nmm", 675, 260, 875, 310, 0}}},
        {1713,
         {{"5.00\nmm", 725, 95, 925, 145, 0},
          {"0.50 mm", 660, 190, 860, 240, 0},
          {"(10.00,20.00)", 500, 310, 700, 360, 1},
          {"14.00\nmm", 315, 290, 515, 340, 2},
          {"4.00\nmm", 675, 260, 875, 310, 0}}},
        {1714,
         {{"5.00\nmm", 590, 105, 790, 155, 0},
          {"3.00\nmm", 745, 140, 945, 190, 0},
          {"(10.00,20.00)", 500, 310, 700, 360, 1},
          {"14.00 mm", 590, 360, 790, 410, 0},
          {"8.00\nmm", 705, 287, 905, 337, 0}}},
        {1715,
         {{"5.00\nmm", 750, 95, 950, 145, 0},
          {"0.50 mm", 680, 190, 880, 240, 0},
          {"(10.00,20.00)", 500, 310, 700, 360, 1},
          {"14.00 mm", 595, 365, 795, 415, 0},
          {"8.00\nmm", 705, 285, 905, 335, 0}}},
    };
    return table;
}

class PocketViewerTest : public testing::Test
{
protected:
    void SetUp() override { EnsureGuiApplication(); }
    CUnitGuard m_mm{0};
};

TEST_F(PocketViewerTest, EveryPictureWritesItsLabelsInOrder)
{
    // A std::map silently drops a repeated key, so a mistyped id would leave one picture
    // unchecked. The count catches that before the loop runs.
    ASSERT_EQ(ExpectedLabels().size(), 16u);
    for (const auto& [id, expected] : ExpectedLabels()) {
        SCOPED_TRACE(id);
        CPocketViewer viewer;
        viewer.m_nBitmapID = id;
        kSample.PushTo(viewer);
        ExpectLabels(viewer, expected);
    }
}

TEST_F(PocketViewerTest, InchLabelsAreConvertedToFourDecimals)
{
    // Takes over from the fixture's millimetre guard for this test. As a local it is destroyed
    // before m_mm, so the two guards end in reverse order of creation.
    CUnitGuard inch(1);
    CPocketViewer viewer;
    viewer.SetStartPoint({10.0, 20.0});
    viewer.SetEndPoint({60.0, 45.0});
    CRecordingCanvas canvas;
    viewer.PaintLabels(canvas);
    // No picture id was set, so these are the six labels of the default picture 1700. The
    // assertion must stop the test on a smaller count, since the indexes below would run past the
    // end.
    ASSERT_EQ(canvas.texts.size(), 6u);
    EXPECT_EQ(canvas.texts[0].text, QStringLiteral("0.0000\ninch"));
    // Divided by 25.4 and rounded to four decimals: 60 / 25.4 = 2.3622 and 45 / 25.4 = 1.7717.
    EXPECT_EQ(canvas.texts[2].text, QStringLiteral("(2.3622,1.7717)"));
    EXPECT_EQ(canvas.texts[3].text, QStringLiteral("0.9843\ninch"));
    EXPECT_EQ(canvas.texts[4].text, QStringLiteral("1.9685 inch"));
    EXPECT_EQ(canvas.texts[5].text, QStringLiteral("(0.3937,0.7874)"));
}

TEST_F(PocketViewerTest, CircleShowsDiameterAndRadius)
{
    CPocketViewer viewer;
    viewer.m_nBitmapID = 1712;
    // For a circle the size is its radius, so 5 must give a diameter label of 10.00 and a radius
    // label of 5.00.
    viewer.SetSize({5.0, 5.0});
    CRecordingCanvas canvas;
    viewer.PaintLabels(canvas);
    ASSERT_EQ(canvas.texts.size(), 5u);
    EXPECT_EQ(canvas.texts[3].text, QStringLiteral("10.00\nmm"));
    EXPECT_EQ(canvas.texts[4].text, QStringLiteral("5.00\nmm"));
}

TEST_F(PocketViewerTest, OtherIdsDrawTheBitmapWithoutLabels)
{
    CLanguageBundleGuard bundle;
    ASSERT_TRUE(bundle.loaded);
    // 1699 and 1716 lie directly outside the range that has labels, so a bound that is off by one
    // shows up here.
    for (unsigned int id : {0u, 1699u, 1716u, 1741u}) {
        SCOPED_TRACE(id);
        CPocketViewer viewer;
        viewer.m_nBitmapID = id;
        kSample.PushTo(viewer);
        CRecordingCanvas canvas;
        viewer.Paint(canvas, kPreviewRect);
        viewer.PaintLabels(canvas);
        EXPECT_TRUE(canvas.texts.empty());
        EXPECT_EQ(canvas.fills.size(), 1u);
    }
}

TEST_F(PocketViewerTest, ANewViewerShowsPicture1700WithZerosEvenWithoutItsBitmap)
{
    // No language bundle registered: the bitmap is missing, the labels are still drawn.
    CPocketViewer viewer;
    EXPECT_EQ(viewer.m_nBitmapID, 1700u);
    CRecordingCanvas canvas;
    viewer.Paint(canvas, kPreviewRect);
    viewer.PaintLabels(canvas);
    // One fill and then six texts. The order matters because a fill made after the labels would
    // cover them.
    EXPECT_EQ(canvas.calls, "FTTTTTT");
    ASSERT_EQ(canvas.texts.size(), 6u);
    EXPECT_EQ(canvas.texts[0].text, QStringLiteral("0.00\nmm"));
    EXPECT_EQ(canvas.texts[2].text, QStringLiteral("(0.00,0.00)"));
    EXPECT_EQ(canvas.texts[4].text, QStringLiteral("0.00 mm"));
}

TEST_F(PocketViewerTest, RenderedLabelsPrintInsideTheirRectangles)
{
    // The directory macro must expand to a string literal, because it is joined to the folder name
    // at compile time.
    ExpectRenderedLabelsInTheirPlaces<CPocketViewer>(QStringLiteral(DRAVIK_PREVIEW_OUTPUT_DIR "/pocket"), PictureIds(1700, 1715), kSample);
}

} // namespace
