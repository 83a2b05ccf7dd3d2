#include "app/ChamferPage.h"
#include "app/CutOutPage.h"
#include "app/HolePage.h"
#include "app/LinePage.h"
#include "app/PocketPage.h"
#include "app/ShapeSpec.h"
#include "app/SurfacePage.h"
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
                Settle();
                SaveScreenshot(main, language, QStringLiteral("page-1-pocket-") + unitName);

                auto* cutOut = ShowPage<CCutOutPage>(main, CutOut);
                SetValues(cutOut, {{2300, 0}, {2301, 0}, {2302, 80}, {2303, 50}, {2304, 5}, {2305, 5}, {2311, 3}, {2312, 2}});
                Settle();
                SaveScreenshot(main, language, QStringLiteral("page-2-cutout-") + unitName);

                auto* chamfer = ShowPage<CChamferPage>(main, Chamfer);
                SetValues(chamfer, {{2700, 0}, {2701, 0}, {2702, 100}, {2703, 0}, {2704, 1}, {2705, 2}});
                Settle();
                SaveScreenshot(main, language, QStringLiteral("page-3-chamfer-") + unitName);

                auto* line = ShowPage<CLinePage>(main, Line);
                SetValues(line, {{2400, 10}, {2401, 10}, {2402, 90}, {2403, 30}, {2404, 2}, {2405, 3}, {2406, 1.5}, {2407, 2}});
                Settle();
                SaveScreenshot(main, language, QStringLiteral("page-4-line-") + unitName);

                auto* hole = ShowPage<CHolePage>(main, Hole);
                Click(hole, CHolePage::IDC_SLOT);
                SetValues(hole, {{2500, 40}, {2501, 25}, {2502, 6}, {2503, 20}, {2504, 30}, {2505, 4}, {2506, 2}});
                Settle();
                SaveScreenshot(main, language, QStringLiteral("page-5-hole-") + unitName);

                auto* surface = ShowPage<CSurfacePage>(main, Surface);
                SetValues(surface, {{2600, 0}, {2601, 0}, {2602, 120}, {2603, 80}, {2608, 0.5}, {2609, 2}});
                Settle();
                SaveScreenshot(main, language, QStringLiteral("page-6-surface-") + unitName);
            });
        }
    }
    EXPECT_TRUE(messages.messages.empty());
}

} // namespace
