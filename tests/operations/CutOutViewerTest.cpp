/*
 * Checks the text, place and order of the labels that the cut-out viewer paints on its pictures.
 * The picture id selects a list of expected labels, the shared sample supplies the values, and a
 * recording canvas catches what is painted where a test looks at single texts. The fixture
 * prepares the GUI application and sets millimetres; the inch test puts a unit guard of its own on
 * top.
 */
#include "operations/cutout/CutOutViewer.h"
#include "tests/support/GuiApplication.h"
#include "tests/support/RecordingCanvas.h"
#include "tests/support/UnitGuard.h"
#include "tests/support/ViewerPreview.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// Sample values, each different, so a label that shows the wrong value is seen.
const ViewerSample kSample;

// The labels of every picture for the sample values in millimetres.
const std::map<unsigned int, std::vector<ExpectedLabel>>& ExpectedLabels()
{
    // After the text come the left, top, right and bottom of the rectangle, so 585, 105, 785, 155
    // is 200 wide and 50 high. The position in the list counts as well: the inch test reads the
    // depth at index 1 and the start point at index 5.
    const std::vector<ExpectedLabel> cut = {
        {"5.00\nmm", 585, 105, 785, 155, 0},   {"3.00\nmm", 745, 140, 945, 190, 0},
        {"(60.00,45.00)", 690, 195, 890, 245, 0}, {"25.00\nmm", 730, 290, 930, 340, 0},
        {"50.00\nmm", 584, 382, 784, 432, 0},  {"(10.00,20.00)", 390, 405, 510, 455, 2},
        {"7.00\nmm", 506, 230, 706, 280, 0},   {"4.00\nmm", 366, 257, 486, 307, 2},
    };
    // Pictures by centre add one label at the end, the middle of the two corners: (10 + 60) / 2 is
    // 35 and (20 + 45) / 2 is 32.5.
    std::vector<ExpectedLabel> cutByCentre = cut;
    cutByCentre.push_back({"(35.00,32.50)", 575, 310, 775, 360, 0});
    // The second label is the chamfer's 0.50 in place of the depth 3.00, and the rectangles are
    // placed differently.
    const std::vector<ExpectedLabel> chamfer = {
        {"5.00\nmm", 437, 100, 637, 150, 2},   {"0.50\nmm", 675, 185, 875, 235, 0},
        {"(60.00,45.00)", 685, 215, 885, 265, 0}, {"25.00\nmm", 730, 310, 930, 360, 0},
        {"50.00\nmm", 584, 400, 784, 450, 0},  {"(10.00,20.00)", 395, 423, 515, 473, 2},
        {"7.00\nmm", 506, 245, 706, 295, 0},   {"4.00\nmm", 366, 275, 486, 325, 2},
    };
    std::vector<ExpectedLabel> chamferByCentre = chamfer;
    chamferByCentre.push_back({"(35.00,32.50)", 570, 330, 770, 380, 0});

    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const std::map<unsigned int, std::vector<ExpectedLabel>> table = {
        {1716, cut},
        {1718, cut},
        {1720, cutByCentre},
        {1717, chamfer},
        {1719, chamfer},
        {1721, chamferByCentre},
        {1722,
         {{"(10.00,20.00)", 500, 310, 700, 360, 1},
          {"14.00\nmm", 313, 290, 513, 340, 2},
          {"7.00\nmm", 680, 260, 880, 310, 0},
          {"5.00\nmm", 590, 105, 790, 155, 0},
          {"3.00\nmm", 745, 138, 945, 188, 0}}},
        {1723,
         {{"(10.00,20.00)", 500, 310, 700, 360, 1},
          {"14.00\nmm", 313, 290, 513, 340, 2},
          {"7.00\nmm", 680, 260, 880, 310, 0},
          {"5.00\nmm", 400, 95, 600, 145, 2},
          {"0.50\nmm", 640, 185, 840, 235, 0}}},
        {1724,
         {{"5.00\nmm", 590, 105, 790, 155, 0},
          {"3.00\nmm", 745, 138, 945, 188, 0},
          {"(10.00,20.00)", 500, 305, 700, 355, 1},
          {"14.00\nmm", 590, 365, 790, 415, 0},
          {"8.00\nmm", 705, 290, 905, 340, 0}}},
        {1725,
         {{"(10.00,20.00)", 500, 305, 700, 355, 1},
          {"14.00\nmm", 590, 365, 790, 415, 0},
          {"8.00\nmm", 705, 290, 905, 340, 0},
          {"5.00\nmm", 420, 95, 620, 145, 2},
          {"0.50\nmm", 660, 185, 860, 235, 0}}},
    };
    return table;
}

class CutOutViewerTest : public testing::Test
{
protected:
    void SetUp() override { EnsureGuiApplication(); }
    // googletest makes a new fixture object for each test, so each one starts in millimetres.
    CUnitGuard m_mm{0};
};

TEST_F(CutOutViewerTest, EveryPictureWritesItsLabelsInOrder)
{
    for (const auto& [id, expected] : ExpectedLabels()) {
        SCOPED_TRACE(id);
        CCutOutViewer viewer;
        viewer.m_nBitmapID = id;
        kSample.PushTo(viewer);
        ExpectLabels(viewer, expected);
    }
}

TEST_F(CutOutViewerTest, InchLabelsAreConvertedToFourDecimals)
{
    // Must be in force before the labels are painted. The values are still set in millimetres:
    // 25.4 becomes 1.0000, and 10 and 5 become 0.3937 and 0.1969.
    CUnitGuard inch(1);
    CCutOutViewer viewer;
    viewer.SetDepth(25.4);
    viewer.SetStartPoint({10.0, 5.0});
    CRecordingCanvas canvas;
    viewer.PaintLabels(canvas);
    // An ASSERT, because the lines below would index past the end of a shorter list.
    ASSERT_EQ(canvas.texts.size(), 8u);
    EXPECT_EQ(canvas.texts[1].text, QStringLiteral("1.0000\ninch"));
    EXPECT_EQ(canvas.texts[5].text, QStringLiteral("(0.3937,0.1969)"));
}

TEST_F(CutOutViewerTest, OtherIdsDrawTheBitmapWithoutLabels)
{
    // 1715 and 1726 are the direct neighbours of the labelled ids 1716 to 1725, so a range that is
    // off by one at either end shows up. The sample values are set as well, so the id alone
    // accounts for the missing labels.
    for (unsigned int id : {0u, 1700u, 1715u, 1726u}) {
        SCOPED_TRACE(id);
        CCutOutViewer viewer;
        viewer.m_nBitmapID = id;
        kSample.PushTo(viewer);
        CRecordingCanvas canvas;
        viewer.PaintLabels(canvas);
        EXPECT_TRUE(canvas.texts.empty());
    }
}

TEST_F(CutOutViewerTest, ANewViewerShowsPicture1716WithZeros)
{
    CCutOutViewer viewer;
    EXPECT_EQ(viewer.m_nBitmapID, 1716u);
    CRecordingCanvas canvas;
    viewer.PaintLabels(canvas);
    ASSERT_EQ(canvas.texts.size(), 8u);
    EXPECT_EQ(canvas.texts[0].text, QStringLiteral("0.00\nmm"));
    EXPECT_EQ(canvas.texts[2].text, QStringLiteral("(0.00,0.00)"));
}

TEST_F(CutOutViewerTest, RenderedLabelsPrintInsideTheirRectangles)
{
    // The directory macro must expand to a string literal, since it is joined to the subfolder at
    // compile time.
    ExpectRenderedLabelsInTheirPlaces<CCutOutViewer>(QStringLiteral(DRAVIK_PREVIEW_OUTPUT_DIR "/cutout"), PictureIds(1716, 1725), kSample);
}

} // namespace
