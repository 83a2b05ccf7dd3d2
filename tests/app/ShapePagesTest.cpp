#include "app/pages/ChamferPage.h"
#include "app/pages/CutOutPage.h"
#include "app/pages/HolePage.h"
#include "app/pages/LinePage.h"
#include "app/pages/PocketPage.h"
#include "app/pages/ShapeSpec.h"
#include "app/pages/SurfacePage.h"
#include "tests/app/PageFixture.h"
#include "tests/support/UnitGuard.h"

namespace {

using ShapePagesTest = PageTest;

// Every page with sample values, in both languages and both units, for review.
TEST_F(ShapePagesTest, ScreenshotsOfEveryPage)
{
    for (const int language : {1033, 1041}) {
        CLanguageBundleGuard bundle(language);
        for (const int unit : {0, 1}) {
            CUnitGuard units(unit);
            const QString unitName = unit == 0 ? QStringLiteral("mm") : QStringLiteral("inch");
            WithMainWindow([&](CFenwaDlg& main) {
                auto* pocket = ShowPage<CPocketPage>(main, Pocket);
                Choose(pocket, CPocketPage::IDC_SHAPE_SPEC, ShapeSpec::CentreAndSides);
                SetValues(pocket, {{2204, 35}, {2205, 25}, {2207, 50}, {2208, 30}, {2209, 5}, {2210, 2}});
                ServePendingEvents();
                SaveScreenshot(main, language, QStringLiteral("page-1-pocket-") + unitName);

                auto* cutOut = ShowPage<CCutOutPage>(main, CutOut);
                SetValues(cutOut, {{2300, 0}, {2301, 0}, {2302, 80}, {2303, 50}, {2304, 5}, {2305, 5}, {2311, 3}, {2312, 2}});
                ServePendingEvents();
                SaveScreenshot(main, language, QStringLiteral("page-2-cutout-") + unitName);

                auto* chamfer = ShowPage<CChamferPage>(main, Chamfer);
                SetValues(chamfer, {{2700, 0}, {2701, 0}, {2702, 100}, {2703, 0}, {2704, 1}, {2705, 2}});
                ServePendingEvents();
                SaveScreenshot(main, language, QStringLiteral("page-3-chamfer-") + unitName);

                auto* line = ShowPage<CLinePage>(main, Line);
                SetValues(line, {{2400, 10}, {2401, 10}, {2402, 90}, {2403, 30}, {2404, 2}, {2405, 3}, {2406, 1.5}, {2407, 2}});
                ServePendingEvents();
                SaveScreenshot(main, language, QStringLiteral("page-4-line-") + unitName);

                auto* hole = ShowPage<CHolePage>(main, Hole);
                Click(hole, CHolePage::IDC_SLOT);
                SetValues(hole, {{2500, 40}, {2501, 25}, {2502, 6}, {2503, 20}, {2504, 30}, {2505, 4}, {2506, 2}});
                ServePendingEvents();
                SaveScreenshot(main, language, QStringLiteral("page-5-hole-") + unitName);

                auto* surface = ShowPage<CSurfacePage>(main, Surface);
                SetValues(surface, {{2600, 0}, {2601, 0}, {2602, 120}, {2603, 80}, {2608, 0.5}, {2609, 2}});
                ServePendingEvents();
                SaveScreenshot(main, language, QStringLiteral("page-6-surface-") + unitName);
            });
        }
    }
    EXPECT_TRUE(messages.messages.empty());
}

// Chooses a shape of a plan page: its kind by radio button (where the page has one) and its entry.
template <class TPage>
void ChooseShape(TPage* page, int spec)
{
    if constexpr (requires { TPage::IDC_CIRCLE; }) {
        const bool round = spec == ShapeSpec::Circle || spec == ShapeSpec::Ellipse;
        PageTest::Click(page, round ? TPage::IDC_CIRCLE : TPage::IDC_RECTANGLE);
    }
    PageTest::Choose(page, TPage::IDC_SHAPE_SPEC, spec);
}

TEST_F(ShapePagesTest, PocketGivesTheShapeOfEachChoice)
{
    CLanguageBundleGuard bundle;
    const struct
    {
        int spec, sizeSpec;
        CVector start, end, size, centre;
        int shapeType;
    } cases[] = {
        {ShapeSpec::TwoCorners, SizeSpec::Diameter, {1, 2}, {30, 20}, {}, {}, 2},
        {ShapeSpec::CornerAndSides, SizeSpec::Diameter, {1, 2}, {21, 8}, {}, {}, 2},
        {ShapeSpec::CentreAndSides, SizeSpec::Diameter, {0, 7}, {20, 13}, {}, {10, 10}, 2},
        {ShapeSpec::Circle, SizeSpec::Diameter, {10, 10}, {}, {2.5, 2.5}, {}, 4},
        {ShapeSpec::Circle, SizeSpec::Radius, {10, 10}, {}, {5, 5}, {}, 4},
        {ShapeSpec::Ellipse, SizeSpec::Radius, {10, 10}, {}, {10, 3}, {}, 5},
    };
    WithMainWindow([&](CFenwaDlg& main) {
        auto* pocket = ShowPage<CPocketPage>(main, Pocket);
        SetValues(pocket, {{2200, 1}, {2201, 2}, {2202, 30}, {2203, 20}, {2204, 10}, {2205, 10}, {2206, 5}, {2207, 20},
                           {2208, 6}, {2209, 3}, {2210, 4}, {2211, 0.5}, {2212, 1.5}});
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.spec << " " << c.sizeSpec);
            ChooseShape(pocket, c.spec);
            if (c.spec == ShapeSpec::Circle)
                Choose(pocket, CPocketPage::IDC_SIZE_SPEC, c.sizeSpec);
            const CAbstractParamManager record = Record(pocket);
            EXPECT_EQ(record.m_vStart, c.start);
            EXPECT_EQ(record.m_vEnd, c.end);
            EXPECT_EQ(record.m_vSize, c.size);
            EXPECT_EQ(record.m_nShapeType, c.shapeType);
            EXPECT_EQ(pocket->GetCenterPoint(c.spec), c.centre);
            EXPECT_EQ(record.m_dDepth, 3.0);
            EXPECT_EQ(record.m_dToolUpHeight, 4.0);
            EXPECT_EQ(record.m_dChamferWidth, 0.5);
            EXPECT_EQ(record.m_dCornerR, 1.5);
        }
        Click(pocket, CPocketPage::IDC_CHAMFER_EDGE);
        EXPECT_TRUE(Record(pocket).m_bChamferEdge);
    });
    EXPECT_TRUE(messages.messages.empty());
}

// A preview case: the shape chosen, the options clicked in order, and the picture then shown.
struct PreviewCase
{
    int spec;
    std::vector<int> clicks;
    int preview;
};

// Chooses each case's shape and options on a fresh page state and checks the picture the page
// chooses and the one the preview draws.
template <class TPage>
void CheckPreviews(CFenwaDlg& main, int index, const std::vector<PreviewCase>& cases, std::vector<int> resetChecks)
{
    auto* page = PageTest::ShowPage<TPage>(main, index);
    for (const PreviewCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "spec " << c.spec << " preview " << c.preview);
        for (const int check : resetChecks) {
            if (page->template GetDlgItemAs<QAbstractButton>(check)->isChecked())
                PageTest::Click(page, check);
        }
        if (c.spec != 0)
            ChooseShape(page, c.spec);
        for (const int click : c.clicks)
            PageTest::Click(page, click);
        EXPECT_EQ(page->UpdateControls(), c.preview);
        EXPECT_TRUE(PageTest::PreviewShows(main, c.preview)) << PageTest::PreviewPictureIds(main).toStdString();
    }
}

TEST_F(ShapePagesTest, PocketPreviewAndControlsFollowTheShapeAndOptions)
{
    CLanguageBundleGuard bundle;
    using P = CPocketPage;
    const std::vector<PreviewCase> cases = {
        {ShapeSpec::TwoCorners, {}, 1700},
        {ShapeSpec::TwoCorners, {P::IDC_CHAMFER_EDGE}, 1701},
        {ShapeSpec::TwoCorners, {P::IDC_CORNERS_ONLY}, 1702},
        {ShapeSpec::TwoCorners, {P::IDC_CORNER_SQUARING}, 1703},
        {ShapeSpec::CornerAndSides, {}, 1704},
        {ShapeSpec::CornerAndSides, {P::IDC_CHAMFER_EDGE}, 1705},
        {ShapeSpec::CornerAndSides, {P::IDC_CORNERS_ONLY}, 1706},
        {ShapeSpec::CornerAndSides, {P::IDC_CORNER_SQUARING}, 1707},
        {ShapeSpec::CentreAndSides, {}, 1708},
        {ShapeSpec::CentreAndSides, {P::IDC_CHAMFER_EDGE}, 1709},
        {ShapeSpec::CentreAndSides, {P::IDC_CORNERS_ONLY}, 1710},
        {ShapeSpec::CentreAndSides, {P::IDC_CORNER_SQUARING}, 1711},
        {ShapeSpec::Circle, {}, 1712},
        {ShapeSpec::Circle, {P::IDC_CHAMFER_EDGE}, 1713},
        {ShapeSpec::Ellipse, {}, 1714},
        {ShapeSpec::Ellipse, {P::IDC_CHAMFER_EDGE}, 1715},
    };
    WithMainWindow([&](CFenwaDlg& main) {
        CheckPreviews<P>(main, Pocket, cases, {P::IDC_CHAMFER_EDGE, P::IDC_CORNERS_ONLY, P::IDC_CORNER_SQUARING});
        auto* pocket = dynamic_cast<P*>(Sheet(main)->GetActivePage());

        // A corner option shuts out the other and the chamfered edge; the chamfered edge clears them
        // and takes the depth's place.
        Click(pocket, P::IDC_CHAMFER_EDGE);
        ASSERT_FALSE(pocket->IsChamferEdge());
        ChooseShape(pocket, ShapeSpec::TwoCorners);
        Click(pocket, P::IDC_CORNER_SQUARING);
        EXPECT_FALSE(Enabled(pocket, P::IDC_CORNERS_ONLY));
        EXPECT_FALSE(Enabled(pocket, P::IDC_CHAMFER_EDGE));
        EXPECT_TRUE(Enabled(pocket, P::IDC_DEPTH));
        EXPECT_TRUE(Enabled(pocket, P::IDC_UPPER_RIGHT_X));
        EXPECT_FALSE(Enabled(pocket, P::IDC_CENTRE_X));
        Click(pocket, P::IDC_CORNER_SQUARING);
        Click(pocket, P::IDC_CHAMFER_EDGE);
        EXPECT_FALSE(Enabled(pocket, P::IDC_DEPTH));
        EXPECT_TRUE(Enabled(pocket, P::IDC_CHAMFER_WIDTH));
        EXPECT_TRUE(Enabled(pocket, P::IDC_CORNER_R));
        EXPECT_FALSE(Enabled(pocket, P::IDC_CORNER_SQUARING));
        EXPECT_FALSE(Enabled(pocket, P::IDC_CORNERS_ONLY));

        // Circles have no corners: switching kind clears the corner options and offers circle and
        // ellipse; switching back offers the rectangle's choices from the first.
        Click(pocket, P::IDC_CHAMFER_EDGE);
        ChooseShape(pocket, ShapeSpec::CentreAndSides);
        Click(pocket, P::IDC_CORNERS_ONLY);
        Click(pocket, P::IDC_CIRCLE);
        EXPECT_FALSE(Record(pocket).m_bCornersOnly);
        EXPECT_EQ(pocket->template GetDlgItemAs<QComboBox>(P::IDC_SHAPE_SPEC)->count(), 2);
        EXPECT_EQ(pocket->ComboSelection(P::IDC_SHAPE_SPEC), ShapeSpec::Circle);
        EXPECT_TRUE(Enabled(pocket, P::IDC_CHAMFER_EDGE));
        EXPECT_TRUE(Enabled(pocket, P::IDC_SIZE));
        EXPECT_FALSE(Enabled(pocket, P::IDC_CORNERS_ONLY));
        Click(pocket, P::IDC_RECTANGLE);
        EXPECT_EQ(pocket->template GetDlgItemAs<QComboBox>(P::IDC_SHAPE_SPEC)->count(), 3);
        EXPECT_EQ(pocket->ComboSelection(P::IDC_SHAPE_SPEC), ShapeSpec::TwoCorners);
        EXPECT_TRUE(PreviewShows(main, 1700)) << PreviewPictureIds(main).toStdString();
    });
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(ShapePagesTest, CutOutCornerRoundingMakesTheRectangleRoundedBeyondTheTolerance)
{
    CLanguageBundleGuard bundle;
    const struct
    {
        double x, y;
        int shapeType;
    } cases[] = {{0, 0, 2}, {0, 0.00001, 2}, {0, 0.0001, 3}, {2, 2, 3}, {-1, 0, 3}};
    WithMainWindow([&](CFenwaDlg& main) {
        auto* cutOut = ShowPage<CCutOutPage>(main, CutOut);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
            cutOut->FieldValue(CCutOutPage::IDC_ROUNDING_X) = c.x;
            cutOut->FieldValue(CCutOutPage::IDC_ROUNDING_Y) = c.y;
            EXPECT_EQ(cutOut->GetShapeType(ShapeSpec::TwoCorners), c.shapeType);
            EXPECT_EQ(cutOut->GetSize(ShapeSpec::TwoCorners, SizeSpec::Diameter), CVector(c.x, c.y));
        }
        // Typed: the minus is kept, the operation's checks decide.
        Type(cutOut, CCutOutPage::IDC_ROUNDING_Y, QStringLiteral("-2"));
        cutOut->UpdateValues();
        EXPECT_EQ(cutOut->FieldValue(CCutOutPage::IDC_ROUNDING_Y), -2.0);

        // A circle does not use the rounding, and leaves it for a return to the rectangle.
        SetValues(cutOut, {{CCutOutPage::IDC_ROUNDING_X, 2}, {CCutOutPage::IDC_ROUNDING_Y, 2},
                           {CCutOutPage::IDC_CENTRE_X, 5}, {CCutOutPage::IDC_SIZE, 8}});
        ChooseShape(cutOut, ShapeSpec::Circle);
        EXPECT_FALSE(Enabled(cutOut, CCutOutPage::IDC_ROUNDING_X));
        const CAbstractParamManager circle = Record(cutOut);
        EXPECT_EQ(circle.m_nShapeType, 4);
        EXPECT_EQ(circle.m_vSize, CVector(4, 4));
        EXPECT_EQ(circle.m_vStart, CVector(5, 0));
        ChooseShape(cutOut, ShapeSpec::CentreAndSides);
        EXPECT_TRUE(Enabled(cutOut, CCutOutPage::IDC_ROUNDING_X));
        EXPECT_EQ(Record(cutOut).m_vSize, CVector(2, 2));
    });
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(ShapePagesTest, CutOutGivesTheRectangleOfEachChoice)
{
    CLanguageBundleGuard bundle;
    using P = CCutOutPage;
    // Width and length differ, so that fields taken the other way round show.
    const struct
    {
        int spec;
        CVector start, end, centre;
    } cases[] = {
        {ShapeSpec::TwoCorners, {1, 2}, {30, 20}, {}},
        {ShapeSpec::CornerAndSides, {1, 2}, {21, 8}, {}},
        {ShapeSpec::CentreAndSides, {0, 7}, {20, 13}, {10, 10}},
    };
    WithMainWindow([&](CFenwaDlg& main) {
        auto* cutOut = ShowPage<P>(main, CutOut);
        SetValues(cutOut, {{P::IDC_LOWER_LEFT_X, 1}, {P::IDC_LOWER_LEFT_Y, 2}, {P::IDC_UPPER_RIGHT_X, 30},
                           {P::IDC_UPPER_RIGHT_Y, 20}, {P::IDC_CENTRE_X, 10}, {P::IDC_CENTRE_Y, 10}});
        // Typed into the fields the user sees as width and length.
        ChooseShape(cutOut, ShapeSpec::CornerAndSides);
        Type(cutOut, P::IDC_WIDTH, QStringLiteral("20"));
        Type(cutOut, P::IDC_LENGTH, QStringLiteral("6"));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.spec);
            ChooseShape(cutOut, c.spec);
            const CAbstractParamManager record = Record(cutOut);
            EXPECT_EQ(record.m_vStart, c.start);
            EXPECT_EQ(record.m_vEnd, c.end);
            EXPECT_EQ(cutOut->GetCenterPoint(c.spec), c.centre);
            EXPECT_EQ(record.m_nShapeType, 2);
        }
        // The ellipse takes half of each side the same way.
        ChooseShape(cutOut, ShapeSpec::Ellipse);
        EXPECT_EQ(Record(cutOut).m_vSize, CVector(10, 3));
    });
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(ShapePagesTest, CutOutAndSurfacePutReversedCornersInOrder)
{
    CLanguageBundleGuard bundle;
    const struct
    {
        int page;
        int lowerLeftX, upperRightX; // each y edit follows its x
    } pages[] = {{CutOut, CCutOutPage::IDC_LOWER_LEFT_X, CCutOutPage::IDC_UPPER_RIGHT_X},
                 {Surface, CSurfacePage::IDC_LOWER_LEFT_X, CSurfacePage::IDC_UPPER_RIGHT_X}};
    // Corners entered the other way round in x, in y, or both; each pair is ordered on its own.
    const struct
    {
        CVector first, second;
    } corners[] = {{{50, 40}, {10, 10}}, {{50, 10}, {10, 40}}, {{10, 40}, {50, 10}}, {{10, 10}, {50, 40}}};
    WithMainWindow([&](CFenwaDlg& main) {
        for (const auto& p : pages) {
            auto* page = ShowPage<CShapePage>(main, p.page);
            for (const auto& c : corners) {
                SCOPED_TRACE(testing::Message() << p.page << " " << c.first.x << "," << c.first.y);
                SetValues(page, {{p.lowerLeftX, c.first.x}, {p.lowerLeftX + 1, c.first.y},
                                 {p.upperRightX, c.second.x}, {p.upperRightX + 1, c.second.y}});
                page->ReorderCorners();
                EXPECT_EQ(page->GetStartPoint(ShapeSpec::TwoCorners), CVector(10, 10));
                EXPECT_EQ(page->GetEndPoint(ShapeSpec::TwoCorners), CVector(50, 40));
                EXPECT_EQ(Text(page, p.lowerLeftX), QStringLiteral("10.00"));
                EXPECT_EQ(Text(page, p.upperRightX + 1), QStringLiteral("40.00"));
            }
        }
    });
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(ShapePagesTest, CutOutPreviewAndControlsFollowTheShapeAndChamfer)
{
    CLanguageBundleGuard bundle;
    using P = CCutOutPage;
    const std::vector<PreviewCase> cases = {
        {ShapeSpec::TwoCorners, {}, 1716},     {ShapeSpec::TwoCorners, {P::IDC_CHAMFER_EDGE}, 1717},
        {ShapeSpec::CornerAndSides, {}, 1718}, {ShapeSpec::CornerAndSides, {P::IDC_CHAMFER_EDGE}, 1719},
        {ShapeSpec::CentreAndSides, {}, 1720}, {ShapeSpec::CentreAndSides, {P::IDC_CHAMFER_EDGE}, 1721},
        {ShapeSpec::Circle, {}, 1722},         {ShapeSpec::Circle, {P::IDC_CHAMFER_EDGE}, 1723},
        {ShapeSpec::Ellipse, {}, 1724},        {ShapeSpec::Ellipse, {P::IDC_CHAMFER_EDGE}, 1725},
    };
    WithMainWindow([&](CFenwaDlg& main) {
        CheckPreviews<P>(main, CutOut, cases, {P::IDC_CHAMFER_EDGE});
        auto* cutOut = dynamic_cast<P*>(Sheet(main)->GetActivePage());
        // The last case: an ellipse with its edge chamfered.
        EXPECT_FALSE(Enabled(cutOut, P::IDC_DEPTH));
        EXPECT_TRUE(Enabled(cutOut, P::IDC_CHAMFER_WIDTH));
        EXPECT_TRUE(Enabled(cutOut, P::IDC_WIDTH));
        EXPECT_FALSE(Enabled(cutOut, P::IDC_SIZE));
        EXPECT_TRUE(Record(cutOut).m_bChamferEdge);
    });
}

TEST_F(ShapePagesTest, ChamferSideAndItsPreview)
{
    CLanguageBundleGuard bundle;
    WithMainWindow([&](CFenwaDlg& main) {
        auto* chamfer = ShowPage<CChamferPage>(main, Chamfer);
        // Start and end may be the same: the operation's checks say so at Cut.
        SetValues(chamfer, {{2700, 5}, {2701, 6}, {2702, 5}, {2703, 6}, {2704, 0.8}, {2705, 3}});
        CAbstractParamManager record = Record(chamfer);
        EXPECT_EQ(record.m_nChamferSide, 1);
        EXPECT_EQ(record.m_nShapeType, 1);
        EXPECT_TRUE(record.m_bChamferEdge);
        EXPECT_EQ(record.m_vStart, CVector(5, 6));
        EXPECT_EQ(record.m_vEnd, CVector(5, 6));
        EXPECT_EQ(record.m_dWidth, 0.8);
        EXPECT_EQ(record.m_dChamferWidth, 0.8);
        EXPECT_EQ(record.m_dToolUpHeight, 3.0);
        EXPECT_EQ(record.m_dDepth, 0.0);
        EXPECT_TRUE(PreviewShows(main, 1726)) << PreviewPictureIds(main).toStdString();
        Choose(chamfer, CChamferPage::IDC_SIDE, 1325);
        EXPECT_EQ(Record(chamfer).m_nChamferSide, 2);
        EXPECT_TRUE(PreviewShows(main, 1727)) << PreviewPictureIds(main).toStdString();
        Choose(chamfer, CChamferPage::IDC_SIDE, 1324);
        EXPECT_EQ(Record(chamfer).m_nChamferSide, 1);
        EXPECT_TRUE(PreviewShows(main, 1726)) << PreviewPictureIds(main).toStdString();
    });
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(ShapePagesTest, LineOffsetChamferAndTheirPreviews)
{
    CLanguageBundleGuard bundle;
    using P = CLinePage;
    WithMainWindow([&](CFenwaDlg& main) {
        auto* line = ShowPage<P>(main, Line);
        SetValues(line, {{2400, 1}, {2401, 2}, {2402, 3}, {2403, 4}, {2404, -1}, {2405, 2}, {2406, 1.5}, {2407, 5},
                         {2408, 0.3}, {2409, 4}});
        CAbstractParamManager record = Record(line);
        // Centred on the line until a side is chosen.
        EXPECT_EQ(record.m_dOffset, 0.0);
        EXPECT_EQ(record.m_vStart, CVector(1, 2));
        EXPECT_EQ(record.m_vEnd, CVector(3, 4));
        EXPECT_EQ(record.m_dStartExtension, -1.0);
        EXPECT_EQ(record.m_dEndExtension, 2.0);
        EXPECT_EQ(record.m_dDepth, 1.5);
        EXPECT_EQ(record.m_dToolUpHeight, 5.0);
        EXPECT_EQ(record.m_dChamferWidth, 0.3);
        EXPECT_EQ(record.m_dWidth, 4.0);
        EXPECT_EQ(line->GetGrooveWidth(), 4.0);
        EXPECT_EQ(record.m_nShapeType, 1);
        EXPECT_FALSE(Enabled(line, P::IDC_GROOVE_WIDTH));
        EXPECT_TRUE(Enabled(line, P::IDC_DEPTH));

        const struct
        {
            int offset;
            bool chamfer;
            double sign;
            int preview;
        } cases[] = {{1321, false, -1.0, 1730}, {1321, true, -1.0, 1731}, {1322, false, 1.0, 1728},
                     {1322, true, 1.0, 1729},   {1323, false, 0.0, 1732}, {1323, true, 0.0, 1733}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.preview);
            if (line->IsChamferEdge() != c.chamfer)
                Click(line, P::IDC_GROOVE_CHAMFER);
            Choose(line, P::IDC_OFFSET, c.offset);
            EXPECT_EQ(Record(line).m_dOffset, c.sign);
            EXPECT_EQ(Record(line).m_bChamferEdge, c.chamfer);
            EXPECT_TRUE(PreviewShows(main, c.preview)) << PreviewPictureIds(main).toStdString();
            // The chamfer takes the depth's place.
            EXPECT_EQ(Enabled(line, P::IDC_DEPTH), !c.chamfer);
            EXPECT_EQ(Enabled(line, P::IDC_CHAMFER_WIDTH), c.chamfer);
            EXPECT_EQ(Enabled(line, P::IDC_GROOVE_WIDTH), c.chamfer);
        }
    });
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(ShapePagesTest, HoleSlotAngleSizeAndOptions)
{
    CLanguageBundleGuard bundle;
    using P = CHolePage;
    WithMainWindow([&](CFenwaDlg& main) {
        auto* hole = ShowPage<P>(main, Hole);
        SetValues(hole, {{2500, 3}, {2501, 4}, {2502, 6}, {2503, 12}, {2504, -30}, {2505, 2}, {2506, 5}, {2507, 0.4}});
        // A round hole has no width or angle, whatever was typed for the slot.
        CAbstractParamManager record = Record(hole);
        EXPECT_EQ(record.m_nShapeType, 4);
        EXPECT_EQ(record.m_vSize, CVector(3, 3));
        EXPECT_EQ(record.m_dAngle, 0.0);
        EXPECT_EQ(record.m_dWidth, 0.0);
        EXPECT_EQ(record.m_vStart, CVector(3, 4));
        EXPECT_EQ(record.m_dDepth, 2.0);
        EXPECT_EQ(record.m_dToolUpHeight, 5.0);
        EXPECT_EQ(record.m_dChamferWidth, 0.4);

        Click(hole, P::IDC_SLOT);
        record = Record(hole);
        EXPECT_EQ(record.m_nShapeType, 6);
        EXPECT_EQ(record.m_dAngle, 330.0);
        EXPECT_EQ(record.m_dWidth, 12.0);
        EXPECT_EQ(record.m_vSize, CVector(0, 3));
        Choose(hole, P::IDC_SIZE_SPEC, SizeSpec::Radius);
        EXPECT_EQ(Record(hole).m_vSize, CVector(0, 6));
        hole->FieldValue(P::IDC_ANGLE) = 30;
        EXPECT_EQ(hole->GetAngle(), 30.0);
        {
            // An angle is degrees in inches too.
            CUnitGuard inch(1);
            Type(hole, P::IDC_ANGLE, QStringLiteral("45"));
            EXPECT_EQ(Record(hole).m_dAngle, 45.0);
        }

        // Drilling is for round holes: choosing the slot clears it, and it stays cleared.
        Click(hole, P::IDC_ROUND_HOLE);
        Click(hole, P::IDC_DRILL);
        EXPECT_TRUE(Record(hole).m_bDrillMode);
        EXPECT_FALSE(Enabled(hole, P::IDC_SIZE));
        EXPECT_FALSE(Enabled(hole, P::IDC_CHAMFER_EDGE));
        EXPECT_TRUE(PreviewShows(main, 1738)) << PreviewPictureIds(main).toStdString();
        Click(hole, P::IDC_SLOT);
        EXPECT_FALSE(Record(hole).m_bDrillMode);
        EXPECT_FALSE(Enabled(hole, P::IDC_DRILL));
        EXPECT_TRUE(PreviewShows(main, 1736)) << PreviewPictureIds(main).toStdString();
        Click(hole, P::IDC_ROUND_HOLE);
        EXPECT_FALSE(Record(hole).m_bDrillMode);
        EXPECT_TRUE(Enabled(hole, P::IDC_DRILL));
        EXPECT_TRUE(PreviewShows(main, 1734)) << PreviewPictureIds(main).toStdString();

        const struct
        {
            int kind;
            bool chamfer;
            int preview;
        } cases[] = {{P::IDC_ROUND_HOLE, true, 1735}, {P::IDC_SLOT, true, 1737}, {P::IDC_SLOT, false, 1736}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.preview);
            Click(hole, c.kind);
            if (hole->IsChamferEdge() != c.chamfer)
                Click(hole, P::IDC_CHAMFER_EDGE);
            EXPECT_TRUE(PreviewShows(main, c.preview)) << PreviewPictureIds(main).toStdString();
            EXPECT_EQ(Enabled(hole, P::IDC_DEPTH), !c.chamfer);
            EXPECT_EQ(Enabled(hole, P::IDC_CHAMFER_WIDTH), c.chamfer);
            EXPECT_EQ(Enabled(hole, P::IDC_DRILL), false);
        }
    });
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(ShapePagesTest, SurfaceShapeAndItsTwoPreviews)
{
    CLanguageBundleGuard bundle;
    using P = CSurfacePage;
    const std::vector<PreviewCase> cases = {
        {ShapeSpec::TwoCorners, {}, 1739}, {ShapeSpec::CornerAndSides, {}, 1739}, {ShapeSpec::CentreAndSides, {}, 1741}};
    WithMainWindow([&](CFenwaDlg& main) {
        CheckPreviews<P>(main, Surface, cases, {});
        auto* surface = dynamic_cast<P*>(Sheet(main)->GetActivePage());
        SetValues(surface, {{2600, 1}, {2601, 2}, {2602, 9}, {2603, 8}, {2604, 10}, {2605, 10}, {2606, 20}, {2607, 6},
                            {2608, 0.5}, {2609, 3}});
        CAbstractParamManager record = Record(surface);
        EXPECT_EQ(record.m_vStart, CVector(0, 7));
        EXPECT_EQ(record.m_vEnd, CVector(20, 13));
        EXPECT_EQ(surface->GetCenterPoint(ShapeSpec::CentreAndSides), CVector(10, 10));
        EXPECT_EQ(record.m_nShapeType, 2);
        EXPECT_EQ(record.m_dDepth, 0.5);
        EXPECT_EQ(record.m_dToolUpHeight, 3.0);
        EXPECT_FALSE(record.m_bResetZOrigin);
        ChooseShape(surface, ShapeSpec::CornerAndSides);
        record = Record(surface);
        EXPECT_EQ(record.m_vStart, CVector(1, 2));
        EXPECT_EQ(record.m_vEnd, CVector(21, 8));
        EXPECT_FALSE(Enabled(surface, P::IDC_UPPER_RIGHT_X));
        // The check draws nothing; the next read takes it.
        Click(surface, P::IDC_RESET_Z_ORIGIN);
        EXPECT_TRUE(Record(surface).m_bResetZOrigin);
    });
    EXPECT_TRUE(messages.messages.empty());
}

} // namespace
