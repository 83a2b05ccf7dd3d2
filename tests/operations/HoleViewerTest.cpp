/*
 * Checks the labels that CHoleViewer writes on pictures 1734 to 1738. A test sets the picture's
 * id, pushes the sample values into the viewer and compares the painted texts, and in the table
 * tests their rectangles, with what is expected. The expected texts depend on the unit in force,
 * so the fixture sets millimetres and the inch test puts its own guard on top.
 */
#include "operations/hole/HoleViewer.h"
#include "tests/support/GuiApplication.h"
#include "tests/support/RecordingCanvas.h"
#include "tests/support/UnitGuard.h"
#include "tests/support/ViewerPreview.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// Sample values, each different, so a label that shows the wrong value is seen.
const ViewerSample kSample{.size = {4.0, 2.5},
                           .end = {91.0, 92.0},
                           .centre = {93.0, 94.0},
                           .startExtension = 95.0,
                           .endExtension = 96.0,
                           .angle = 30.0,
                           .width = 18.0,
                           .offset = 97.0,
                           .cornerR = 98.0,
                           .grooveWidth = 99.0};

// The labels of every picture for the sample values in millimetres.
const std::map<unsigned int, std::vector<ExpectedLabel>>& ExpectedLabels()
{
    // Rows are in painting order, since labels are compared by position. The sample's values from
    // 91 to 99 occur in none of these texts, so a label that picks up one of them stands out.
    static const std::map<unsigned int, std::vector<ExpectedLabel>> table = {
        {1734,
         {{"5.00\nmm", 600, 105, 800, 155, 0},
          {"3.00\nmm", 665, 135, 865, 185, 0},
          {"(10.00,20.00)", 560, 235, 760, 285, 0},
          {"8.00\nmm", 554, 320, 754, 370, 0}}},
        {1735,
         {{"(10.00,20.00)", 560, 235, 760, 285, 0},
          {"8.00\nmm", 554, 320, 754, 370, 0},
          {"5.00\nmm", 665, 95, 865, 145, 0},
          {"0.50\nmm", 600, 185, 800, 235, 0}}},
        {1736,
         {{"18.00\nmm", 570, 332, 770, 382, 0},
          {"5.00\nmm", 415, 285, 535, 335, 2},
          {"30.00\ndeg", 644, 258, 844, 308, 0},
          {"(10.00,20.00)", 475, 230, 595, 280, 2},
          {"5.00\nmm", 600, 105, 800, 155, 0},
          {"3.00\nmm", 710, 135, 910, 185, 0}}},
        {1737,
         {{"18.00\nmm", 570, 332, 770, 382, 0},
          {"5.00\nmm", 415, 285, 535, 335, 2},
          {"30.00\ndeg", 644, 258, 844, 308, 0},
          {"(10.00,20.00)", 475, 230, 595, 280, 2},
          {"5.00\nmm", 715, 95, 915, 145, 0},
          {"0.50\nmm", 650, 185, 850, 235, 0}}},
        {1738,
         {{"5.00\nmm", 600, 105, 800, 155, 0},
          {"3.00\nmm", 665, 135, 865, 185, 0},
          {"(10.00,20.00)", 560, 235, 760, 285, 0}}},
    };
    return table;
}

class HoleViewerTest : public testing::Test
{
protected:
    // Qt needs a running GUI application before fonts can be used to draw text.
    void SetUp() override { EnsureGuiApplication(); }
    // Built anew with the fixture for each test, before SetUp; 0 selects millimetres.
    CUnitGuard m_mm{0};
};

TEST_F(HoleViewerTest, EveryPictureWritesItsLabelsInOrder)
{
    for (const auto& [id, expected] : ExpectedLabels()) {
        SCOPED_TRACE(id);
        // A new viewer for each picture, so nothing carries over from the one before.
        CHoleViewer viewer;
        viewer.m_nBitmapID = id;
        kSample.PushTo(viewer);
        ExpectLabels(viewer, expected);
    }
}

TEST_F(HoleViewerTest, InInchesLengthsAreConvertedButTheAngleStaysInDegrees)
{
    // Declared in the test body, so it is destroyed before the fixture's millimetre guard.
    CUnitGuard inch(1);
    CHoleViewer viewer;
    viewer.m_nBitmapID = 1736;
    kSample.PushTo(viewer);
    CRecordingCanvas canvas;
    viewer.PaintLabels(canvas);
    // Picture 1736 has six labels; the indices below follow its row in the table. Lengths are
    // divided by 25.4, so 18 mm becomes 0.7087 and 10 mm becomes 0.3937. The angle takes on the
    // four decimals but not the conversion.
    ASSERT_EQ(canvas.texts.size(), 6u);
    EXPECT_EQ(canvas.texts[0].text, QStringLiteral("0.7087\ninch"));
    EXPECT_EQ(canvas.texts[2].text, QStringLiteral("30.0000\ndeg"));
    EXPECT_EQ(canvas.texts[3].text, QStringLiteral("(0.3937,0.7874)"));
}

TEST_F(HoleViewerTest, ANewViewerShowsTheMilledHoleAndOtherIdsNoLabels)
{
    CHoleViewer fresh;
    EXPECT_EQ(fresh.m_nBitmapID, 1734u);
    CRecordingCanvas zeros;
    // No sample was pushed, so the last label shows the viewer's initial value of zero.
    fresh.PaintLabels(zeros);
    ASSERT_EQ(zeros.texts.size(), 4u);
    EXPECT_EQ(zeros.texts[3].text, QStringLiteral("0.00\nmm"));
    // 1733 and 1739 lie directly on either side of the valid ids.
    for (unsigned int id : {0u, 1700u, 1733u, 1739u}) {
        CHoleViewer viewer;
        viewer.m_nBitmapID = id;
        kSample.PushTo(viewer);
        CRecordingCanvas canvas;
        viewer.PaintLabels(canvas);
        EXPECT_TRUE(canvas.texts.empty()) << id;
    }
}

TEST_F(HoleViewerTest, RenderedLabelsPrintInsideTheirRectangles)
{
    // The folder macro has to expand to a string literal, because it is joined to "/hole" at
    // compile time.
    ExpectRenderedLabelsInTheirPlaces<CHoleViewer>(QStringLiteral(DRAVIK_PREVIEW_OUTPUT_DIR "/hole"), PictureIds(1734, 1738), kSample);
}

} // namespace
