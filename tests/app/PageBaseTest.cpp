/*
 * Drives the main window and its shape pages through the widgets a user touches, then checks the
 * values held in millimetres, the texts shown, the messages recorded and the dialogs opened. Most
 * tests go one way: load a language bundle, show a page in a main window, set or type field
 * values, cause a read by leaving the field, repainting, switching the unit or cutting, and
 * compare. Setting a value goes straight to what the page holds, while typing leaves text that
 * counts only once the page reads it, and many tests rest on that gap. The unit is shared state
 * that a guard covers for a scope, and the machine profiles have to be loaded before a cut can get
 * past its first check. The read is often made by a later repaint, so expectations that follow a
 * focus change wait or serve pending events first.
 */
#include "app/cut/CalcMillParamDlg.h"
#include "app/editors/PriferenceDlg.h"
#include "app/pages/ChamferPage.h"
#include "app/pages/CutOutPage.h"
#include "app/pages/DepushImageButton.h"
#include "app/pages/HolePage.h"
#include "app/pages/LinePage.h"
#include "app/pages/PocketPage.h"
#include "app/pages/ShapeSpec.h"
#include "app/pages/SurfacePage.h"
#include "app/shell/FenwaApp.h"
#include "common/MessageIds.h"
#include "common/Units.h"
#include "libraries/DataFolder.h"
#include "tests/app/PageFixture.h"
#include "tests/app/TestBundle.h"
#include "tests/support/UnitGuard.h"

#include <QDirIterator>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QImage>

#include <map>

namespace {

using PageBaseTest = PageTest;

// Each case types a raw text, has the page read it, and compares both the held value and the text
// written back. None of the texts counts as unreadable: whatever does not fit is cut off without a
// message, which the empty message list at the end confirms.
TEST_F(PageBaseTest, FieldsAreReadAndShownByTheRulesOfTheirUnitAndKind)
{
    CLanguageBundleGuard bundle;
    // A millimetre length takes four integer digits and two decimals, an inch length two and four.
    // A length in inches is held as millimetres: "1.234567" is cut, not rounded, to 1.2345 and
    // held as 31.3563. An integer part that is too long takes the fraction with it, so the angle
    // "1234.5" gives 123 and not 123.5. A minus where none is allowed ends the number at once:
    // "-5" as a size gives 0, not 5.
    const struct
    {
        int unit;
        int page;
        int edit;
        const char* typed;
        double stored; // mm, or degrees
        const char* shown;
    } cases[] = {
        {0, Hole, CHolePage::IDC_SIZE, "-5", 0.0, "0.00"},                 // no minus in a size
        {1, Hole, CHolePage::IDC_SIZE, "-1.5", 0.0, "0.0000"},
        {0, Pocket, CPocketPage::IDC_LOWER_LEFT_X, "-5", -5.0, "-5.00"},   // a point may be negative
        {0, Pocket, CPocketPage::IDC_LOWER_LEFT_X, "12345", 1234.0, "1234.00"},
        {0, Pocket, CPocketPage::IDC_DEPTH, "123.456", 123.45, "123.45"},
        {0, Pocket, CPocketPage::IDC_DEPTH, " 12.5\t", 12.5, "12.50"},
        {1, Pocket, CPocketPage::IDC_DEPTH, "1", 25.4, "1.0000"},
        {1, Pocket, CPocketPage::IDC_DEPTH, "1.234567", 1.2345 * 25.4, "1.2345"},
        {1, Pocket, CPocketPage::IDC_DEPTH, "123", 12 * 25.4, "12.0000"},
        {1, CutOut, CCutOutPage::IDC_ROUNDING_X, "-0.5", -12.7, "-0.5000"},
        {1, Line, CLinePage::IDC_START_EXTENSION, "-2", -50.8, "-2.0000"},
        // An angle is degrees in both units: in inches it takes three integer digits and four
        // decimals, as it shows.
        {1, Hole, CHolePage::IDC_ANGLE, "330", 330.0, "330.0000"},
        {1, Hole, CHolePage::IDC_ANGLE, "45.1234", 45.1234, "45.1234"},
        {1, Hole, CHolePage::IDC_ANGLE, "-359.99999", -359.9999, "-359.9999"},
        {1, Hole, CHolePage::IDC_ANGLE, "1234.5", 123.0, "123.0000"},
        {0, Hole, CHolePage::IDC_ANGLE, "45.1234", 45.12, "45.12"},
        {0, Hole, CHolePage::IDC_ANGLE, "-30", -30.0, "-30.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " on page " + std::to_string(c.page) + " unit " + std::to_string(c.unit));
        // The guard is set before the window exists, so the page is built and first shown in the
        // unit of the case.
        CUnitGuard unit(c.unit);
        WithMainWindow([&](CFenwaDlg& main) {
            auto* page = ShowPage<CShapePage>(main, c.page);
            // The angle can be typed only while the hole is a slot, so the option is chosen first.
            // Comparing the id without the page is enough because the pages' field ids do not
            // overlap: 2200s for the pocket, 2500s for the hole.
            if (c.edit == CHolePage::IDC_ANGLE)
                Click(page, CHolePage::IDC_SLOT);
            ASSERT_TRUE(Enabled(page, c.edit));
            Type(page, c.edit, QString::fromLatin1(c.typed));
            page->UpdateValues();
            // The tolerance covers the rounding of the inch conversion only. It is far below the
            // smallest step a field can show, so a value cut at the wrong digit still fails.
            EXPECT_NEAR(page->FieldValue(c.edit), c.stored, 1e-9);
            EXPECT_EQ(Text(page, c.edit), QString::fromLatin1(c.shown));
        });
    }
    EXPECT_TRUE(messages.messages.empty());
}

// Typing alone changes nothing the page holds: the depth stays 0 until the field is left. Tab does
// not read the field on the spot either, so the test waits for the value to turn up after the
// redraw.
TEST_F(PageBaseTest, LeavingAFieldRedrawsThePreviewWhichReadsIt)
{
    CLanguageBundleGuard bundle;
    WithMainWindow([&](CFenwaDlg& main) {
        auto* pocket = ShowPage<CPocketPage>(main, Pocket);
        Type(pocket, CPocketPage::IDC_DEPTH, QStringLiteral("7.5"));
        EXPECT_EQ(pocket->FieldValue(CPocketPage::IDC_DEPTH), 0.0);
        QTest::keyClick(Edit(pocket, CPocketPage::IDC_DEPTH), Qt::Key_Tab);
        // An exact comparison works here because 7.5 has an exact binary form and millimetres are
        // held without conversion.
        EXPECT_TRUE(WaitUntil([&] { return pocket->FieldValue(CPocketPage::IDC_DEPTH) == 7.5; }));
        EXPECT_EQ(Text(pocket, CPocketPage::IDC_DEPTH), QStringLiteral("7.50"));
    });
    EXPECT_TRUE(messages.messages.empty());
}

// Builds a bundle that lacks one form, loads it, and starts the main window on it. The window has
// to give up by itself: DoModal is called with nothing prepared to close it, so a start that did
// not end would never return.
TEST_F(PageBaseTest, WithoutAPagesFormTheWindowSays1305AndEnds)
{
    // The English bundle without the Chamfer page's form.
    std::vector<std::pair<QString, QByteArray>> files;
    {
        // The guard lives in an inner block, so the English resources are read into memory while
        // it is active and the reduced bundle is loaded only after its scope has ended. The other
        // order would let the guard's end interfere with the bundle under test.
        CLanguageBundleGuard english;
        const QString root = CResourceModule::ResourcePath(QString());
        for (QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // Just the one form is left out. The remaining paths are stored relative to the
            // resource root, so that the new bundle has the same layout under its own folder.
            if (!path.endsWith(QStringLiteral("dialogs/1003.ui")))
                files.emplace_back(path.mid(root.size()), file.readAll());
        }
    }
    ASSERT_TRUE(CResourceModule::Load(MakeTestBundle(dir.path(), files)));
    CFenwaDlg main;
    EXPECT_EQ(main.DoModal(), CFormDialog::IDCANCEL);
    // The cancel result alone could also come from a user closing the window; this flag tells that
    // it ended while starting.
    EXPECT_TRUE(main.EndedAtStart());
    EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::RequiredFileMissing});
    // No guard covers the bundle loaded by hand, so it is unloaded by hand as well.
    CResourceModule::Unload();
}

// Remembers whether the preview area was being painted when a message came.
class CPaintWatchingMessages : public CRecordingMessageService
{
public:
    // The paint state is noted before the base class records the message, so the entry describes
    // the moment the message arrived. A message shown while the preview has an active painter
    // would run its own event loop inside the paint event.
    int ShowMessage(int id, const QString& text, unsigned type) override
    {
        duringPaint.push_back(preview && preview->paintingActive());
        return CRecordingMessageService::ShowMessage(id, text, type);
    }
    // Not owned. It is set once the window exists; a message that comes while it is null is noted
    // as outside a paint.
    QWidget* preview = nullptr;
    // One entry for each message, in the same order as the recorded messages, so the two lists can
    // be compared by index.
    std::vector<bool> duringPaint;
};

// Follows two unreadable fields and one good one through a single preview read, then through
// repeated focus changes. The expected total is three messages: one for each bad field, and one
// more when the first is changed to another bad text.
TEST_F(PageBaseTest, AFieldThatIsNoNumberIsReportedOnceAfterThePaintAndKeepsItsTextAndFocus)
{
    CLanguageBundleGuard bundle;
    CPaintWatchingMessages watching;
    WithMainWindow([&](CFenwaDlg& main) {
        watching.preview = main.GetDlgItem(CFenwaDlg::IDC_PREVIEW);
        auto* pocket = ShowPage<CPocketPage>(main, Pocket);
        SetValues(pocket, {{CPocketPage::IDC_LOWER_LEFT_X, 20}, {CPocketPage::IDC_LOWER_LEFT_Y, 6}});
        // Changed in place, no field left: the preview's read finds them.
        for (const auto& [id, text] : {std::pair{CPocketPage::IDC_LOWER_LEFT_X, "2x"},
                                       std::pair{CPocketPage::IDC_LOWER_LEFT_Y, "abc"},
                                       std::pair{CPocketPage::IDC_DEPTH, "3"}}) {
            // Selecting everything first makes the insert replace the old number. Otherwise "2x"
            // would be put into the text that shows 20.
            Edit(pocket, id)->selectAll();
            Edit(pocket, id)->insert(QString::fromLatin1(text));
        }
        // The focus is moved away before the repaint, so finding it in the first bad field
        // afterwards proves that the report put it there.
        main.GetDlgItem(CFenwaDlg::IDC_CUT)->setFocus();
        main.InvalidatePreview();
        EXPECT_TRUE(WaitUntil([&] { return !watching.messages.empty(); }));
        // Waiting stops at the first message. Serving what is still queued gives a wrong second
        // message the chance to appear before the count is checked.
        ServePendingEvents();
        // Two fields that are no number: one message, and the first of them has the focus.
        ASSERT_EQ(watching.Ids(), std::vector<int>{MessageId::EnterNumber});
        EXPECT_EQ(watching.messages[0].text, CResourceModule::LoadString(MessageId::EnterNumber));
        EXPECT_EQ(watching.duringPaint, std::vector<bool>{false});
        EXPECT_TRUE(Edit(pocket, CPocketPage::IDC_LOWER_LEFT_X)->hasFocus());
        EXPECT_EQ(Text(pocket, CPocketPage::IDC_LOWER_LEFT_X), QStringLiteral("2x"));
        EXPECT_EQ(Text(pocket, CPocketPage::IDC_LOWER_LEFT_Y), QStringLiteral("abc"));
        // The values set before are still held: a text that cannot be read replaces neither of
        // them, not even the 2 at the start of "2x".
        EXPECT_EQ(pocket->FieldValue(CPocketPage::IDC_LOWER_LEFT_X), 20.0);
        EXPECT_EQ(pocket->FieldValue(CPocketPage::IDC_LOWER_LEFT_Y), 6.0);
        // The good fields of the same read are taken.
        EXPECT_EQ(pocket->FieldValue(CPocketPage::IDC_DEPTH), 3.0);
        // The error noted during the paint is cleared once it has been said. If it stayed, the
        // next repaint would say it again.
        EXPECT_EQ(pocket->PendingError(), 0);

        // Leaving it reads the other edited fields: the second one is said in its turn, once.
        main.GetDlgItem(CFenwaDlg::IDC_CUT)->setFocus();
        EXPECT_TRUE(WaitUntil([&] { return watching.messages.size() == 2; }));
        EXPECT_TRUE(Edit(pocket, CPocketPage::IDC_LOWER_LEFT_Y)->hasFocus());
        // Each said once: leaving them and the next redraws leave them unread without a word; once
        // the user changes one, leaving it says it again.
        main.GetDlgItem(CFenwaDlg::IDC_CUT)->setFocus();
        for (int i = 0; i < 3; ++i) {
            // Three repaints with events served between them, since a repeat could come from any
            // later read and not just from the first one.
            main.InvalidatePreview();
            ServePendingEvents();
        }
        EXPECT_EQ(watching.messages.size(), 2u);
        // Silence does not mean the fields were accepted: the page still knows that it holds text
        // it could not read.
        EXPECT_TRUE(pocket->HasUnreadField());
        EXPECT_TRUE(main.GetDlgItem(CFenwaDlg::IDC_CUT)->hasFocus());
        // Only this field was changed, so only this one is said again. The other still holds "abc"
        // and adds no fourth message.
        Type(pocket, CPocketPage::IDC_LOWER_LEFT_X, QStringLiteral("2y"));
        main.GetDlgItem(CFenwaDlg::IDC_CUT)->setFocus();
        main.InvalidatePreview();
        EXPECT_TRUE(WaitUntil([&] { return watching.messages.size() == 3; }));
        EXPECT_EQ(watching.duringPaint, (std::vector<bool>{false, false, false}));
    });
}

// Uses real message boxes, which take the focus and give it back, because the focus change is what
// could cause a second report. The helper leaves the field by Tab for each unreadable text; after
// that the test makes sure no trace of the error affects the fields that follow.
TEST_F(PageBaseTest, AnEmptiedFieldAfterAnUnreadableOneIsReportedOnceAndTheNextFieldIsJudgedOnItsOwn)
{
    CLanguageBundleGuard bundle;
    CClosingMessageBoxes boxes;
    WithMainWindow([&](CFenwaDlg& main) {
        auto* pocket = ShowPage<CPocketPage>(main, Pocket);
        SetValues(pocket, {{CPocketPage::IDC_LOWER_LEFT_X, 20}});
        QLineEdit* x = Edit(pocket, CPocketPage::IDC_LOWER_LEFT_X);
        // Each unreadable text: one message, the field has the focus with its text selected, and
        // keeps its value.
        ExpectEachUnreadableTextSaidOnce(pocket, x, boxes, [&] { QTest::keyClick(x, Qt::Key_Tab); });
        EXPECT_EQ(pocket->FieldValue(CPocketPage::IDC_LOWER_LEFT_X), 20.0);
        // Once it reads, every other field is judged on its own: no message comes back.
        const size_t reported = boxes.messages.size();
        // No selection is made here: the field still has its whole text selected from the last
        // report, so the 5 replaces it. The value 5 checked at the end depends on that.
        QTest::keyClicks(x, QStringLiteral("5"));
        QTest::keyClick(x, Qt::Key_Tab);
        for (const int id : {CPocketPage::IDC_LOWER_LEFT_Y, CPocketPage::IDC_UPPER_RIGHT_X, CPocketPage::IDC_DEPTH}) {
            QLineEdit* edit = Edit(pocket, id);
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("7"));
            QTest::keyClick(edit, Qt::Key_Tab);
            ServePendingEvents();
            // Tab selects the text of the field it reaches, so one selected field is normal. A
            // second would mean that an earlier field was given its report selection again. The
            // texts are printed on failure to show which.
            EXPECT_LE(SelectedEdits(pocket).size(), 1) << SelectedEdits(pocket).join(u' ').toStdString();
        }
        ServePendingEvents();
        EXPECT_EQ(boxes.messages.size(), reported);
        // The value of the repaired field is checked last, after the three others were read, so a
        // later read that undid it would be noticed.
        EXPECT_EQ(pocket->FieldValue(CPocketPage::IDC_LOWER_LEFT_X), 5.0);
        EXPECT_EQ(pocket->FieldValue(CPocketPage::IDC_DEPTH), 7.0);
    });
}

// A lone minus is the start of a number but not one, so the page may not be left. The refusal is
// immediate, as the index is compared straight after the change, whereas the message comes later
// and has to be waited for.
TEST_F(PageBaseTest, APageWithAFieldThatIsNoNumberStaysShown)
{
    CLanguageBundleGuard bundle;
    WithMainWindow([&](CFenwaDlg& main) {
        auto* pocket = ShowPage<CPocketPage>(main, Pocket);
        Type(pocket, CPocketPage::IDC_DEPTH, QStringLiteral("-"));
        Sheet(main)->setCurrentIndex(CutOut);
        EXPECT_EQ(Sheet(main)->GetActivePage(), pocket);
        EXPECT_EQ(Sheet(main)->currentIndex(), Pocket);
        EXPECT_TRUE(WaitUntil([&] { return !messages.messages.empty(); }));
        EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::EnterNumber});
        EXPECT_TRUE(Edit(pocket, CPocketPage::IDC_DEPTH)->hasFocus());
        // Once it reads, the page can be left; what was typed is kept.
        Type(pocket, CPocketPage::IDC_DEPTH, QStringLiteral("4"));
        Sheet(main)->setCurrentIndex(CutOut);

        EXPECT_EQ(Sheet(main)->currentIndex(), CutOut);
        EXPECT_EQ(pocket->FieldValue(CPocketPage::IDC_DEPTH), 4.0);
        Sheet(main)->setCurrentIndex(Pocket);
        // What was typed as "4" comes back formatted, which shows that the page was filled again
        // from the held value and not just left with its old text.
        EXPECT_EQ(Text(pocket, CPocketPage::IDC_DEPTH), QStringLiteral("4.00"));
    });
    // Still the one message from the refused change: leaving with a readable field and coming back
    // add none.
    EXPECT_EQ(messages.messages.size(), 1u);
}

// Covers both kinds of page at the time of the switch: the pocket, whose widgets exist and must be
// rewritten, and the others, which get their widgets only when shown later.
TEST_F(PageBaseTest, AfterAUnitChangeEveryPageShowsTheNewUnitAlsoThoseNotShownYet)
{
    CLanguageBundleGuard bundle;
    CUnitGuard unit(0);
    WithMainWindow([&](CFenwaDlg& main) {
        auto* pocket = ShowPage<CPocketPage>(main, Pocket);
        SetValues(pocket, {{CPocketPage::IDC_WIDTH, 25.4}});
        auto* hole = dynamic_cast<CHolePage*>(Sheet(main)->GetPage(Hole));
        // The hole page must not have its widgets yet, or the case of a page first shown after the
        // switch would not be tested. Its values can be set all the same, because the page holds
        // them apart from its fields.
        ASSERT_FALSE(hole->IsCreated());
        hole->FieldValue(CHolePage::IDC_SIZE) = 50.8;
        hole->FieldValue(CHolePage::IDC_ANGLE) = 45;
        EXPECT_EQ(Text(pocket, CPocketPage::IDC_WIDTH), QStringLiteral("25.40"));
        EXPECT_EQ(Text(pocket, 2104), QStringLiteral("mm"));

        // Setting the preference changes no page by itself; the refresh after it rewrites them. In
        // the other order the pages would be refreshed in the old unit.
        CPreferenceInfo::GetInstance()->Unit = 1;
        main.RefreshPages();
        EXPECT_EQ(Text(pocket, CPocketPage::IDC_WIDTH), QStringLiteral("1.0000"));
        EXPECT_EQ(Text(pocket, 2104), QStringLiteral("inch"));
        // Relies on the page indexes running without a gap from the cut-out to the surface, right
        // after the pocket. Showing each page in turn creates it if needed.
        for (int index = CutOut; index <= Surface; ++index) {
            CShapePage* page = ShowPage<CShapePage>(main, index);
            SCOPED_TRACE(index);
            EXPECT_EQ(Text(page, 2100), QStringLiteral("inch"));
        }
        // 50.8 mm is 2 inches, so the length is converted, while the angle keeps its number and
        // only gains decimals.
        EXPECT_EQ(Text(hole, CHolePage::IDC_SIZE), QStringLiteral("2.0000"));
        EXPECT_EQ(Text(hole, CHolePage::IDC_ANGLE), QStringLiteral("45.0000"));
        EXPECT_EQ(Text(hole, 2559), QStringLiteral("deg"));
        // The values themselves stay millimetres.
        hole->UpdateValues();
        EXPECT_DOUBLE_EQ(hole->FieldValue(CHolePage::IDC_SIZE), 50.8);
        EXPECT_DOUBLE_EQ(hole->FieldValue(CHolePage::IDC_ANGLE), 45.0);
    });
    EXPECT_TRUE(messages.messages.empty());
}

// The numeric fields of each page: ids first to last, all of them fields.
struct PageFields
{
    int page;
    int first;
    int last;
};
// Both ends belong to the range, and each id between them is used as a field, so a page's ids have
// to stay without gaps. A new field outside its range would go untested by the round trip below.
constexpr PageFields kPageFields[] = {{PageTest::Pocket, 2200, 2212}, {PageTest::CutOut, 2300, 2313},
                                      {PageTest::Chamfer, 2700, 2705}, {PageTest::Line, 2400, 2409},
                                      {PageTest::Hole, 2500, 2507},    {PageTest::Surface, 2600, 2609}};

// Switches the unit as the preferences do (the page read in the old unit first, every page shown
// again in the new one), then lets the preview repaint, which reads the active page.
void SwitchUnit(CFenwaDlg& main, CShapePage* page, int unit)
{
    // The text on the page is in the old unit, so it has to be read before the unit changes. A
    // typed "5" read one step later would become 127 mm instead of 5.
    page->UpdateValues();
    CPreferenceInfo::GetInstance()->Unit = unit;
    main.RefreshPages();
    // A direct repaint is done before the call returns, unlike an update that waits in the event
    // queue, so the preview has certainly had its read when the page is read once more.
    main.GetDlgItem(CFenwaDlg::IDC_PREVIEW)->repaint();
    // Reads the page again in the new unit. If fields the user did not edit were read back from
    // their text, this is where the rounded number would replace the exact one.
    page->UpdateValues();
}

// Checks that showing a value is one-way: the page may round what it displays but not what it
// holds. Values are assigned directly, so lengths that could never be typed, and negative sizes
// too, take part.
TEST_F(PageBaseTest, EveryFieldKeepsItsValueExactlyThroughUnitChangesAndRepaints)
{
    CLanguageBundleGuard bundle;
    CUnitGuard unit(0);
    // Beyond the inch input length (three integer characters), at the millimetre one (four integer
    // digits, two decimals), values that show as zero in one unit, and some that neither unit shows
    // exactly.
    const double values[] = {-300.0, -12.5, 3000.0, -2514.6, -0.00254, 10.0, 9999.99, -9999.999, 0.0001,
                             1234.5678, -0.004, 2.0 / 3.0};
    const int count = static_cast<int>(std::size(values));
    WithMainWindow([&](CFenwaDlg& main) {
        for (const PageFields& fields : kPageFields) {
            auto* page = ShowPage<CShapePage>(main, fields.page);
            // Each field takes each value once.
            for (int shift = 0; shift < count; ++shift) {
                // Keeps what each field was given in this round, to compare with after both
                // switches.
                std::map<int, double> set;
                for (int id = fields.first; id <= fields.last; ++id) {
                    // The shift moves the list along by one field in each round. With shift 0 the
                    // first field gets -300, with shift 1 it gets -12.5, and after twelve rounds
                    // it has held all twelve values.
                    set[id] = values[(id - fields.first + shift) % count];
                    page->FieldValue(id) = set[id];
                }
                page->UpdateDisplay();
                main.GetDlgItem(CFenwaDlg::IDC_PREVIEW)->repaint();
                SwitchUnit(main, page, 1);
                for (int id = fields.first; id <= fields.last; ++id) {
                    SCOPED_TRACE(testing::Message() << id << " = " << set[id]);
                    // Whole, and a number the fields read.
                    const QString shown = Text(page, id);
                    // Parsing the text guards against a display cut to the input length or filled
                    // with something that is no number. 9999.99 mm, for instance, is 393.7004
                    // inches, one digit more than can be typed.
                    double number = 0.0;
                    EXPECT_TRUE(ParseDouble(shown, number)) << shown.toStdString();
                    // An angle is not converted, so multiplying it by 25.4 would make no sense.
                    if (id != CHolePage::IDC_ANGLE) {
                        // The allowance is one step of the last inch decimal, expressed in
                        // millimetres. -300 mm shows as -11.8110, which is off by about 0.00002
                        // inch and passes; a text that lost a digit does not.
                        EXPECT_NEAR(number * 25.4, set[id], 0.0001 * 25.4) << shown.toStdString();
                    }
                }
                SwitchUnit(main, page, 0);
                // This comparison is exact on purpose. Two thirds of a millimetre shows as 0.67 or
                // as 0.0262 inch, and reading either text back would leave 0.67 or 0.66548, close
                // enough to slip through a tolerance.
                for (int id = fields.first; id <= fields.last; ++id)
                    EXPECT_EQ(page->FieldValue(id), set[id]) << id;
            }
        }
    });
    EXPECT_TRUE(messages.messages.empty());
}

// Fixed examples of the round trip, with the texts spelled out. They show that a long value is
// displayed whole and that a tiny negative one loses its minus when it rounds to zero.
TEST_F(PageBaseTest, TheFirstFaultyCasesShowWholeValuesAndNoNegativeZero)
{
    CLanguageBundleGuard bundle;
    CUnitGuard unit(0);
    WithMainWindow([&](CFenwaDlg& main) {
        auto* pocket = ShowPage<CPocketPage>(main, Pocket);
        // The upper right Y is one ten-thousandth of an inch below zero: visible as -0.0001 in
        // inches, but -0.00254 mm has to show as 0.00 and not -0.00.
        SetValues(pocket, {{CPocketPage::IDC_LOWER_LEFT_X, -300}, {CPocketPage::IDC_LOWER_LEFT_Y, -12.5},
                           {CPocketPage::IDC_UPPER_RIGHT_X, 3000}, {CPocketPage::IDC_UPPER_RIGHT_Y, -0.0001 * 25.4},
                           {CPocketPage::IDC_DEPTH, 10}});
        SwitchUnit(main, pocket, 1);
        EXPECT_EQ(Text(pocket, CPocketPage::IDC_LOWER_LEFT_X), QStringLiteral("-11.8110"));
        EXPECT_EQ(Text(pocket, CPocketPage::IDC_LOWER_LEFT_Y), QStringLiteral("-0.4921"));
        EXPECT_EQ(Text(pocket, CPocketPage::IDC_UPPER_RIGHT_X), QStringLiteral("118.1102"));
        EXPECT_EQ(Text(pocket, CPocketPage::IDC_UPPER_RIGHT_Y), QStringLiteral("-0.0001"));
        EXPECT_EQ(Text(pocket, CPocketPage::IDC_DEPTH), QStringLiteral("0.3937"));
        // Had the page taken its own display "0.3937" back, the depth would now be 9.99998.
        EXPECT_EQ(pocket->FieldValue(CPocketPage::IDC_DEPTH), 10.0);
        ServePendingEvents();
        SaveScreenshot(main, 1033, QStringLiteral("page-1-pocket-after-unit-switch"));
        SwitchUnit(main, pocket, 0);
        EXPECT_EQ(Text(pocket, CPocketPage::IDC_UPPER_RIGHT_Y), QStringLiteral("0.00"));
        // The minus is missing from the display only; the held value is the same number as at the
        // start, to the last bit.
        EXPECT_EQ(pocket->FieldValue(CPocketPage::IDC_UPPER_RIGHT_Y), -0.0001 * 25.4);

        // -99 typed in inches stays -2514.6 mm in millimetres.
        SwitchUnit(main, pocket, 1);
        Type(pocket, CPocketPage::IDC_LOWER_LEFT_X, QStringLiteral("-99"));
        SwitchUnit(main, pocket, 0);
        EXPECT_EQ(Text(pocket, CPocketPage::IDC_LOWER_LEFT_X), QStringLiteral("-2514.60"));
        // Here the value comes from text multiplied by 25.4, so the comparison allows for rounding
        // in the last bits, unlike the untouched values above.
        EXPECT_DOUBLE_EQ(pocket->FieldValue(CPocketPage::IDC_LOWER_LEFT_X), -2514.6);
        // What the user types is still cut to the unit's input length.
        Type(pocket, CPocketPage::IDC_LOWER_LEFT_X, QStringLiteral("-2514.6"));
        pocket->UpdateValues();
        // The minus takes one of the four integer places, which leaves -251, and the fraction is
        // dropped with the cut digit. The same number was shown in full just before, because the
        // length limit applies to typed text and not to what the page displays.
        EXPECT_EQ(pocket->FieldValue(CPocketPage::IDC_LOWER_LEFT_X), -251.0);
    });
    EXPECT_TRUE(messages.messages.empty());
}

// The job each page's shape gives, written through its factory into path.
QByteArray JobOf(CFenwaDlg& main, CShapePage* page, const QString& path)
{
    // The factory is taken from the window and not from the page, so the caller shows the page
    // first.
    CMillingFactory* factory = main.m_pFactory;
    factory->GetParamFromPage(page);
    factory->SetMachineInfo(60 * 60, 30 * 60, 6);
    tagMILLPARAM conditions;
    // The conditions are the same for each call, so two jobs of one page can differ only through
    // the page's values.
    conditions.Rough = {8000, 600, 300, 0.5, 1.0, 0.2, 0};
    conditions.Finish = {9000, 400, 200, 1.5, 0.8, 0, 0};
    factory->SetMillParam(conditions);
    // A chamfer takes a V tool.
    if (dynamic_cast<CChamferPage*>(page))
        factory->SetToolInfo(3, 10, 45);
    else
        factory->SetToolInfo(1.5, 10, 0);
    factory->SetOrigin(CVector());
    // Expectations are used instead of assertions because a fatal assertion cannot stand in a
    // function that returns a value. After a failure the function still returns whatever could be
    // read.
    EXPECT_TRUE(factory->Output(true, QString(), path));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Takes the exactness of the held values one step further, to the written job: the bytes have to
// be the same after a change to inches and back. A single coordinate moved by rounding would show.
TEST_F(PageBaseTest, AJobAfterUnitChangesIsTheJobBefore)
{
    CLanguageBundleGuard bundle;
    CUnitGuard unit(0);
    // A small shape of each page far from the origin, where the inch fields need more than their
    // input length.
    const struct
    {
        int page;
        std::vector<std::pair<int, double>> values;
    } cases[] = {
        {Pocket, {{2200, -300}, {2201, -12.5}, {2202, -290}, {2203, -2.5}, {2209, 1.25}, {2210, 2}}},
        {CutOut, {{2300, -300}, {2301, -12.5}, {2302, -290}, {2303, -2.5}, {2311, 1.25}, {2312, 2}}},
        {Chamfer, {{2700, -300}, {2701, -12.5}, {2702, -250}, {2703, -12.5}, {2704, 0.5}, {2705, 2}}},
        {Line, {{2400, -300}, {2401, -0.00254}, {2402, -250}, {2403, -12.5}, {2406, 1.25}, {2407, 2}}},
        {Hole, {{2500, -300}, {2501, -12.5}, {2502, 6}, {2505, 1.25}, {2506, 2}}},
        {Surface, {{2600, -300}, {2601, -12.5}, {2602, -290}, {2603, -2.5}, {2608, 0.5}, {2609, 2}}},
    };
    WithMainWindow([&](CFenwaDlg& main) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.page);
            auto* page = ShowPage<CShapePage>(main, c.page);
            for (const auto& [id, value] : c.values)
                page->FieldValue(id) = value;
            page->UpdateDisplay();
            const QByteArray before = JobOf(main, page, dir.filePath(QStringLiteral("before.prn")));
            // Two empty files would compare equal, so the first job must be seen to have some
            // content before the comparison means anything.
            ASSERT_GT(before.count('\n'), 5);
            SwitchUnit(main, page, 1);
            SwitchUnit(main, page, 0);
            EXPECT_EQ(JobOf(main, page, dir.filePath(QStringLiteral("after.prn"))), before);
        }
    });
    EXPECT_TRUE(messages.messages.empty());
}

// Picks on a Halvo machine whose fake library answers with the position it is given.
class PickTest : public PageTest
{
protected:
    // Sets up a machine the pages can ask for a position. The base set-up comes first because it
    // provides the preferences used here; then the queue is added before it is selected, and the
    // model is chosen before its library is loaded.
    void SetUp() override
    {
        PageTest::SetUp();
        AddQueue(QStringLiteral("Halvo"), DEVICE_NAME_HALVO);
        prefs->SetSelectDevice(QStringLiteral("Halvo"));
        CRemoteControlDLLMap* map = CRemoteControlDLLMap::GetInstance();
        map->SetCurrentModel(DEVICE_NAME_HALVO);
        int error = 0;
        ASSERT_TRUE(map->Load(&error));
        // The state is looked up by the path of the loaded library, so this works only after the
        // load. It is then reset, which starts the read counter at zero and clears a failure or
        // position an earlier test had set.
        state = LoadedFakeState(dynamic_cast<CControlLibraryBinding*>(map->GetCurrentBinding())->LibraryPath());
        ASSERT_NE(state, nullptr);
        *state = FakeControlState{};
    }

    // The machine is at x, y, z micrometres from its origin.
    void MachineAt(int x, int y, int z)
    {
        state->current[0] = x;
        state->current[1] = y;
        state->current[2] = z;
    }

    // Points to the state of the fake library and is not owned by the test. What is written here
    // is what the next position read answers.
    FakeControlState* state = nullptr;
};

// The position is rounded to 0.01 mm whichever unit is shown: 12346 micrometres become 12.35 mm
// and 6789 become 6.79. In inches the same held values appear as 0.4862 and 0.2673.
TEST_F(PickTest, APickFillsThePointRoundedToHundredthsOfAMillimetre)
{
    CLanguageBundleGuard bundle;
    MachineAt(12346, 6789, 3000);
    for (const int unit : {0, 1}) {
        SCOPED_TRACE(unit);
        CUnitGuard units(unit);
        // The list belongs to the fixture and outlives the window, so it is emptied for each unit.
        messages.messages.clear();
        WithMainWindow([&](CFenwaDlg& main) {
            auto* pocket = ShowPage<CPocketPage>(main, Pocket);
            // What is typed elsewhere is kept.
            Type(pocket, CPocketPage::IDC_DEPTH, QStringLiteral("2"));
            Click(pocket, CPocketPage::IDC_PICK_LOWER_LEFT);
            EXPECT_EQ(pocket->FieldValue(CPocketPage::IDC_LOWER_LEFT_X), 12.35);
            EXPECT_EQ(pocket->FieldValue(CPocketPage::IDC_LOWER_LEFT_Y), 6.79);
            EXPECT_EQ(Text(pocket, CPocketPage::IDC_LOWER_LEFT_X), unit == 0 ? QStringLiteral("12.35") : QStringLiteral("0.4862"));
            EXPECT_EQ(Text(pocket, CPocketPage::IDC_LOWER_LEFT_Y), unit == 0 ? QStringLiteral("6.79") : QStringLiteral("0.2673"));
            // The machine's height of 3 mm does not enter the point: a pick fills X and Y and
            // leaves Z at 0.
            EXPECT_EQ(pocket->GetStartPoint(ShapeSpec::TwoCorners), CVector(12.35, 6.79, 0.0));
            // The depth was typed before the pick and is read only here. It still gives 2 mm, or
            // 50.8 mm for 2 inches, so filling the corner did not overwrite the text of other
            // fields.
            pocket->UpdateValues();
            EXPECT_DOUBLE_EQ(pocket->GetDepth(), unit == 0 ? 2.0 : 50.8);
        });
        EXPECT_TRUE(messages.messages.empty());
    }
    // One read of the position for each of the two picks: X and Y come from the same answer and
    // cannot belong to two moments.
    EXPECT_EQ(state->currentReads, 2);
}

TEST_F(PickTest, AFailedPickSays4038AndChangesNothing)
{
    CLanguageBundleGuard bundle;
    MachineAt(12346, 6789, 3000);
    // The position stays set while the read reports failure, so a page that ignored the result
    // would take over 12.35 and 6.79 and fail the checks below.
    state->currentResult = false;
    WithMainWindow([&](CFenwaDlg& main) {
        auto* surface = ShowPage<CSurfacePage>(main, Surface);
        // Values that are neither zero nor the machine's position, so that any overwriting can be
        // told from leaving the point alone.
        SetValues(surface, {{CSurfacePage::IDC_UPPER_RIGHT_X, 1}, {CSurfacePage::IDC_UPPER_RIGHT_Y, 2}});
        Click(surface, CSurfacePage::IDC_PICK_UPPER_RIGHT);
        ServePendingEvents();
        EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::NoDeviceResponse});
        // Not the (0, 0) of the failed read.
        EXPECT_EQ(surface->GetEndPoint(ShapeSpec::TwoCorners), CVector(1.0, 2.0));
        EXPECT_EQ(Text(surface, CSurfacePage::IDC_UPPER_RIGHT_X), QStringLiteral("1.00"));
        EXPECT_EQ(Text(surface, CSurfacePage::IDC_UPPER_RIGHT_Y), QStringLiteral("2.00"));
    });
}

// Renders both buttons and looks at pixels. The enabled button and the disabled one are compared
// at the same point, six pixels above the middle, where the picture has its dark bar.
TEST_F(PageBaseTest, PickButtonsShowTheirPictureAndGreyItWhenDisabled)
{
    CLanguageBundleGuard bundle;
    WithMainWindow([&](CFenwaDlg& main) {
        auto* pocket = ShowPage<CPocketPage>(main, Pocket);
        // Two corners: lower left can be picked, the centre cannot.
        auto* enabled = pocket->GetDlgItemAs<CDepushImageButton>(CPocketPage::IDC_PICK_LOWER_LEFT);
        auto* disabled = pocket->GetDlgItemAs<CDepushImageButton>(CPocketPage::IDC_PICK_CENTRE);
        // The page's options decide which buttons are enabled. If that changed, the two images
        // would no longer show the two states, so the test stops here.
        ASSERT_TRUE(enabled->isEnabled());
        ASSERT_FALSE(disabled->isEnabled());
        ASSERT_EQ(enabled->ImageIndex(), 0);
        EXPECT_EQ(enabled->Image().size(), QSize(16, 16));
        const QImage on = enabled->grab().toImage();
        const QImage off = disabled->grab().toImage();
        // The cross-hair's dark bar through the middle, greyed when disabled; no magenta anywhere.
        const QPoint bar(on.width() / 2, on.height() / 2 - 6);
        // Grey levels run from 0 to 255: below 80 is clearly dark, and 0xC0, which is 192, or more
        // is clearly light. The wide gap leaves room for differences in drawing between styles.
        EXPECT_LT(qGray(on.pixel(bar)), 80);
        EXPECT_GE(qGray(off.pixel(bar)), 0xC0);
        for (const QImage* image : {&on, &off}) {
            for (int y = 0; y < image->height(); ++y) {
                // The mask removes the alpha byte, so an opaque magenta pixel 0xFFFF00FF is
                // recognised as 0xFF00FF.
                for (int x = 0; x < image->width(); ++x)
                    ASSERT_NE(image->pixel(x, y) & 0xFFFFFF, 0xFF00FFu) << x << "," << y;
            }
        }
    });
}

// Cut on the shipped profiles of the Tobrin machine.
class CutTest : public PageTest
{
protected:
    // The pocket page with a rectangle from (10, 0) to (40, 30), 2 deep, that the cut dialog takes.
    static CPocketPage* ShowCuttablePocket(CFenwaDlg& main)
    {
        auto* pocket = ShowPage<CPocketPage>(main, Pocket);
        // The lower left Y is not set and stays at 0. The tool-up height is needed although it is
        // no part of the rectangle: at zero the shape's check would stop the cut before the
        // dialog.
        SetValues(pocket, {{CPocketPage::IDC_LOWER_LEFT_X, 10}, {CPocketPage::IDC_UPPER_RIGHT_X, 40},
                           {CPocketPage::IDC_UPPER_RIGHT_Y, 30}, {CPocketPage::IDC_DEPTH, 2},
                           {CPocketPage::IDC_TOOL_UP_HEIGHT, 2}});
        return pocket;
    }

    // Has to run before the window cuts. The application object is needed just for loading; the
    // current machine is then found through the library manager, which the tests go on using after
    // this object is gone. A failed assertion here ends this helper, not the test that called it.
    void LoadProfiles()
    {
        QString folder;
        ASSERT_TRUE(CDataFolder().GetPath(QStringLiteral("Dravik"), folder));
        CFenwaApp app;
        ASSERT_TRUE(app.LoadLibraries(folder));
        ASSERT_NE(CLibraryManager::GetInstance()->GetCurrentMachine(), nullptr);
    }
};

// The first cut reports the corners and reorders them on the page, (50, 40) and (10, 10) becoming
// (10, 10) and (50, 40). It goes no further; a second cut is needed to reach the dialog.
TEST_F(CutTest, ReversedCornersAreReportedAndPutInOrderThenTheShapePasses)
{
    CLanguageBundleGuard bundle;
    LoadProfiles();
    WithMainWindow([&](CFenwaDlg& main) {
        auto* pocket = ShowPage<CPocketPage>(main, Pocket);
        SetValues(pocket, {{CPocketPage::IDC_LOWER_LEFT_X, 50},
                           {CPocketPage::IDC_LOWER_LEFT_Y, 40},
                           {CPocketPage::IDC_UPPER_RIGHT_X, 10},
                           {CPocketPage::IDC_UPPER_RIGHT_Y, 10},
                           {CPocketPage::IDC_DEPTH, 2},
                           {CPocketPage::IDC_TOOL_UP_HEIGHT, 2}});
        main.MenuCommand(CFenwaDlg::ID_FILE_CUT)->trigger();
        // An assertion and not an expectation, since the next check takes the first message out of
        // the list.
        ASSERT_EQ(messages.Ids(), std::vector<int>{MessageId::ReorderRectangleCorners});
        EXPECT_EQ(messages.messages[0].text, CResourceModule::LoadString(MessageId::ReorderRectangleCorners));
        EXPECT_EQ(Text(pocket, CPocketPage::IDC_LOWER_LEFT_X), QStringLiteral("10.00"));
        EXPECT_EQ(Text(pocket, CPocketPage::IDC_LOWER_LEFT_Y), QStringLiteral("10.00"));
        EXPECT_EQ(Text(pocket, CPocketPage::IDC_UPPER_RIGHT_X), QStringLiteral("50.00"));
        EXPECT_EQ(Text(pocket, CPocketPage::IDC_UPPER_RIGHT_Y), QStringLiteral("40.00"));
        // The shape passes: the cut dialog opens.
        const TWhenShown<CCalcMillParamDlg> cutDialog([](CCalcMillParamDlg& dialog) { dialog.EndDialog(CFormDialog::IDCANCEL); });
        // The click does not return until the dialog is closed, so the handler that cancels it has
        // to be in place before.
        QTest::mouseClick(main.GetDlgItem(CFenwaDlg::IDC_CUT), Qt::LeftButton);
        EXPECT_TRUE(cutDialog.Happened());
        EXPECT_EQ(messages.messages.size(), 1u);
    });
}

// The tool-up height is left out of the values and is therefore 0, while size and depth are fine.
// The message can only come from that one fault.
TEST_F(CutTest, TheShapesCheckIsShownWithItsText)
{
    CLanguageBundleGuard bundle;
    LoadProfiles();
    WithMainWindow([&](CFenwaDlg& main) {
        auto* hole = ShowPage<CHolePage>(main, Hole);
        SetValues(hole, {{CHolePage::IDC_SIZE, 6}, {CHolePage::IDC_DEPTH, 2}});
        main.OnCut();
        ASSERT_EQ(messages.Ids(), std::vector<int>{MessageId::UpHeightNotPositive});
        EXPECT_EQ(messages.messages[0].text, CResourceModule::LoadString(MessageId::UpHeightNotPositive));
        EXPECT_EQ(messages.messages[0].type, MessageBoxType::Ok);
    });
}

// A value no job can hold (its commands count hundredths of a millimetre in ints) is refused by
// the shape's check, naming its field and the range, before the cut dialog asks anything.
TEST_F(CutTest, AValueNoJobCanHoldIsRefusedByItsFieldBeforeTheCutDialogOpens)
{
    CLanguageBundleGuard bundle;
    LoadProfiles();
    // 1e9 mm would be 1e11 hundredths, far above the largest int of 2147483647. The exponent is
    // what gets such a number past the input length: "1e9" has three characters and no fraction to
    // cut.
    const struct
    {
        int page;
        int edit;
        int inch;
        const char* typed;
        const char* name;
    } cases[] = {
        {Pocket, CPocketPage::IDC_LOWER_LEFT_Y, 0, "1e9", "Lower left Y"},
        // Two integer digits in inches, but the point first keeps the exponent.
        {Pocket, CPocketPage::IDC_LOWER_LEFT_Y, 1, "9.e9", "Lower left Y"},
        {Hole, CHolePage::IDC_SIZE, 0, "1e9", "Diameter"},
        {Line, CLinePage::IDC_START_EXTENSION, 0, "-1e9", "Before the start"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.messages.clear();
        CUnitGuard unit(c.inch);
        WithMainWindow([&](CFenwaDlg& main) {
            CShapePage* page = nullptr;
            // Each page first gets a shape that would pass, so the typed value is the only thing
            // left to refuse.
            if (c.page == Pocket) {
                page = ShowPage<CPocketPage>(main, Pocket);
                SetValues(page, {{CPocketPage::IDC_UPPER_RIGHT_X, 40}, {CPocketPage::IDC_UPPER_RIGHT_Y, 30},
                                 {CPocketPage::IDC_DEPTH, 2}, {CPocketPage::IDC_TOOL_UP_HEIGHT, 2}});
            } else if (c.page == Hole) {
                page = ShowPage<CHolePage>(main, Hole);
                SetValues(page, {{CHolePage::IDC_SIZE, 6}, {CHolePage::IDC_DEPTH, 2}, {CHolePage::IDC_TOOL_UP_HEIGHT, 2}});
            } else {
                page = ShowPage<CLinePage>(main, Line);
                SetValues(page, {{CLinePage::IDC_END_X, 10}, {CLinePage::IDC_DEPTH, 1}, {CLinePage::IDC_TOOL_UP_HEIGHT, 2}});
            }
            Type(page, c.edit, QString::fromLatin1(c.typed));
            // No dialog is expected, yet a handler is ready to cancel it. Should one open, the
            // test fails at the next check instead of waiting inside the dialog.
            const TWhenShown<CCalcMillParamDlg> cutDialog(
                [](CCalcMillParamDlg& dialog) { dialog.EndDialog(CFormDialog::IDCANCEL); }, STATE_WAIT_MS, false);
            main.OnCut();
            EXPECT_FALSE(cutDialog.Happened());
            ASSERT_EQ(messages.Ids(), std::vector<int>{MessageId::ValueBeyondJobRange});
            // The limit is 5000000 mm in either unit, which is 196850.3937 inches. The two bounds
            // are kept in one string and split at the bar when the expected text is filled in.
            const QString range = c.inch ? QStringLiteral("-196850.3937|196850.3937inch")
                                         : QStringLiteral("-5000000.00|5000000.00mm");
            EXPECT_EQ(messages.messages[0].text, CResourceModule::LoadString(MessageId::ValueBeyondJobRange)
                                                     .replace(QStringLiteral("%s"), QString::fromLatin1(c.name))
                                                     .replace(QStringLiteral("%1"), range.section(u'|', 0, 0))
                                                     .replace(QStringLiteral("%2"), range.section(u'|', 1, 1)));
            EXPECT_TRUE(Edit(page, c.edit)->hasFocus());
            if (c.page == Pocket && c.inch == 0) {
                ServePendingEvents();
                SaveScreenshot(main, 1033, QStringLiteral("page-1-value-beyond-the-job"));
            }
        });
    }
    // A field the shape chosen does not use holds what it likes.
    messages.messages.clear();
    WithMainWindow([&](CFenwaDlg& main) {
        auto* pocket = ShowPage<CPocketPage>(main, Pocket);
        // The value is set and not typed, because a disabled field cannot be typed into. With two
        // corners chosen the centre is not used, so the same 1e9 that was refused above does not
        // stop the cut.
        SetValues(pocket, {{CPocketPage::IDC_UPPER_RIGHT_X, 40}, {CPocketPage::IDC_UPPER_RIGHT_Y, 30},
                           {CPocketPage::IDC_DEPTH, 2}, {CPocketPage::IDC_TOOL_UP_HEIGHT, 2}, {CPocketPage::IDC_CENTRE_X, 1e9}});
        ASSERT_FALSE(Enabled(pocket, CPocketPage::IDC_CENTRE_X));
        const TWhenShown<CCalcMillParamDlg> cutDialog(
            [](CCalcMillParamDlg& dialog) { dialog.EndDialog(CFormDialog::IDCANCEL); });
        main.OnCut();
        EXPECT_TRUE(cutDialog.Happened());
        EXPECT_TRUE(messages.messages.empty());
    });
}

// The bound a shape's message gives is a number its field takes and the check accepts: typed back
// into the field, the shape passes that check. Tobrin: a 6 mm shank, a largest tool of 6 mm.
TEST_F(CutTest, TheBoundOfAShapesMessageTypedBackIsAccepted)
{
    CLanguageBundleGuard bundle;
    LoadProfiles();
    // A lower bound has to be rounded up for display and an upper bound down, or the number in the
    // message would itself be refused. 6 mm is 0.23622 inch and is given as 0.2363, which is 6.002
    // mm. Half of 0.1181 inch is 0.05905 and is given as 0.0590. The third case needs the check to
    // forgive the tiny error of the subtraction, as 1.50 is above the computed half.
    const struct
    {
        const char* name;
        int inch;
        bool chamfer;                    // the corner R of a chamfered edge, else corners only
        const char* lowerX;              // the rectangle from (lowerX, 0) to (upperX, 10)
        const char* upperX;
        const char* refused;             // typed into the field checked
        int field;
        int id;
        const char* bound;               // as the message shows it
    } cases[] = {
        {"shank, lower bound, mm", 0, false, "0", "10", "5.99", CPocketPage::IDC_UPPER_RIGHT_Y, MessageId::SideTooShort, "6.00mm"},
        // 0.2362 inch is 5.99948 mm, refused against the 6 mm shank.
        {"shank, lower bound, inch", 1, false, "0", "1", "0.2362", CPocketPage::IDC_UPPER_RIGHT_Y, MessageId::SideTooShort, "0.2363inch"},
        // Half of 4.1 - 1.1 is 1.4999999999999998.
        {"corner R, upper bound, mm", 0, true, "1.1", "4.1", "1.51", CPocketPage::IDC_CORNER_R, MessageId::CornerRadiusTooLarge, "1.50mm"},
        // From 0.0433 to 0.1614 inch is 2.99974 mm: 0.0591 inch would be 1.50114 mm.
        {"corner R, upper bound, inch", 1, true, "0.0433", "0.1614", "0.0591", CPocketPage::IDC_CORNER_R, MessageId::CornerRadiusTooLarge, "0.0590inch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CUnitGuard unit(c.inch);
        messages.messages.clear();
        WithMainWindow([&](CFenwaDlg& main) {
            auto* pocket = ShowPage<CPocketPage>(main, Pocket);
            Click(pocket, c.chamfer ? CPocketPage::IDC_CHAMFER_EDGE : CPocketPage::IDC_CORNERS_ONLY);
            // The other side is 10 mm here, longer than the 3 mm between the two X values of the
            // corner R cases, so the X side sets the radius limit there.
            SetValues(pocket, {{CPocketPage::IDC_UPPER_RIGHT_Y, 10}, {CPocketPage::IDC_DEPTH, 2},
                               {CPocketPage::IDC_TOOL_UP_HEIGHT, 2}, {CPocketPage::IDC_CHAMFER_WIDTH, 1}});
            // The X values are typed, so they are taken in the unit of the case: "1" is 25.4 mm in
            // inches.
            Type(pocket, CPocketPage::IDC_LOWER_LEFT_X, QString::fromLatin1(c.lowerX));
            Type(pocket, CPocketPage::IDC_UPPER_RIGHT_X, QString::fromLatin1(c.upperX));
            Type(pocket, c.field, QString::fromLatin1(c.refused));
            main.OnCut();
            ASSERT_EQ(messages.Ids(), std::vector<int>{c.id});
            EXPECT_EQ(messages.messages[0].text,
                      CResourceModule::LoadString(c.id).replace(QStringLiteral("%s"), QString::fromLatin1(c.bound)));
            // The bound without its unit, typed back.
            QString bound = QString::fromLatin1(c.bound);
            // Removes "inch" or "mm" from the end, which leaves the bare number a user would copy
            // from the message.
            bound.chop(c.inch ? 4 : 2);
            Type(pocket, c.field, bound);
            messages.messages.clear();
            const TWhenShown<CCalcMillParamDlg> cutDialog(
                [](CCalcMillParamDlg& dialog) { dialog.EndDialog(CFormDialog::IDCANCEL); });
            main.OnCut();
            EXPECT_TRUE(cutDialog.Happened());
            // The text after the check is evaluated only on failure, so the first message is not
            // touched when the list is empty.
            EXPECT_TRUE(messages.messages.empty()) << messages.messages[0].text.toStdString();
        });
    }
}

// Clearing the corners a larger tool left needs both sides at least as long as the machine's shank
// is wide (6 mm on the Tobrin), and its message says so in both languages, with a bound the field
// takes in either unit.
TEST_F(CutTest, CornersOnlyNeedsBothSidesAsLongAsTheShankIsWide)
{
    const struct
    {
        int language;
        int unit;
        const char* text;
    } texts[] = {
        {1033, 0, "Make both the width and the length at least 6.00mm."},
        {1033, 1, "Make both the width and the length at least 0.2363inch."},
        {1041, 0, "幅と長さをどちらも 6.00mm 以上にしてください。"},
        {1041, 1, "幅と長さをどちらも 0.2363inch 以上にしてください。"},
    };
    // The limit itself is allowed: 6 by 6 passes and 5.99 by 20 does not. Pairs with the short
    // side first and second show that neither side alone is enough. The sizes are in millimetres
    // for both units.
    const struct
    {
        double width;
        double length;
        bool refused;
    } sides[] = {{6, 3, true}, {20, 3, true}, {3, 20, true}, {5.99, 20, true}, {20, 6, false}, {6, 6, false}};
    for (const auto& t : texts) {
        SCOPED_TRACE(testing::Message() << t.language << (t.unit ? " inch" : " mm"));
        CLanguageBundleGuard bundle(t.language);
        // The manager outlives a pass of this loop, so it is reset before the profiles are loaded
        // again under the next language.
        CLibraryManager::ResetInstance();
        LoadProfiles();
        CUnitGuard unit(t.unit);
        WithMainWindow([&](CFenwaDlg& main) {
            auto* pocket = ShowPage<CPocketPage>(main, Pocket);
            Click(pocket, CPocketPage::IDC_CORNERS_ONLY);
            for (const auto& c : sides) {
                SCOPED_TRACE(testing::Message() << c.width << " x " << c.length);
                messages.messages.clear();
                // The lower left corner is put at the origin, so the upper right coordinates are
                // the width and the length themselves.
                SetValues(pocket, {{CPocketPage::IDC_LOWER_LEFT_X, 0}, {CPocketPage::IDC_LOWER_LEFT_Y, 0},
                                   {CPocketPage::IDC_UPPER_RIGHT_X, c.width}, {CPocketPage::IDC_UPPER_RIGHT_Y, c.length},
                                   {CPocketPage::IDC_DEPTH, 2}, {CPocketPage::IDC_TOOL_UP_HEIGHT, 2}});
                const TWhenShown<CCalcMillParamDlg> cutDialog(
                    [](CCalcMillParamDlg& dialog) { dialog.EndDialog(CFormDialog::IDCANCEL); }, STATE_WAIT_MS, false);
                main.OnCut();
                EXPECT_EQ(cutDialog.Happened(), !c.refused);
                if (c.refused) {
                    ASSERT_EQ(messages.Ids(), std::vector<int>{MessageId::SideTooShort});
                    // The expected texts include Japanese, so they are decoded as UTF-8 and not as
                    // Latin-1 like the plain ones elsewhere.
                    EXPECT_EQ(messages.messages[0].text, QString::fromUtf8(t.text));
                } else {
                    EXPECT_TRUE(messages.messages.empty());
                }
            }
        });
    }
}

// The line has a valid depth of 1 before "one" is typed. A cut that went on with the old value
// would therefore pass the check and open the dialog, so the single message shows that it stopped
// at the read.
TEST_F(CutTest, AFieldThatIsNoNumberEndsTheCutBeforeTheCheck)
{
    CLanguageBundleGuard bundle;
    LoadProfiles();
    WithMainWindow([&](CFenwaDlg& main) {
        auto* line = ShowPage<CLinePage>(main, Line);
        SetValues(line, {{CLinePage::IDC_END_X, 10}, {CLinePage::IDC_DEPTH, 1}, {CLinePage::IDC_TOOL_UP_HEIGHT, 2}});
        Type(line, CLinePage::IDC_DEPTH, QStringLiteral("one"));
        main.OnCut();
        // Only the field's message: the shape with its old depth is not checked, let alone cut.
        EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::EnterNumber});
        EXPECT_TRUE(Edit(line, CLinePage::IDC_DEPTH)->hasFocus());
    });
}

// A value typed and read by a command, not by leaving its field, is drawn as well: by Cut, whose
// dialog is cancelled, and by the preferences, cancelled.
TEST_F(CutTest, AValueReadByCutOrThePreferencesIsWhatThePreviewShows)
{
    CLanguageBundleGuard bundle;
    LoadProfiles();
    // Has the factory draw its labels onto a canvas that records texts, which tells what the
    // preview would write without looking at pixels.
    const auto labels = [](CFenwaDlg& main) {
        CRecordingCanvas canvas;
        main.m_pFactory->DrawLabels(canvas);
        QStringList texts;
        for (const auto& text : canvas.texts)
            texts.append(text.text);
        return texts.join(QLatin1Char(' '));
    };
    // Each entry performs one command from start to cancel, including the handler for its dialog.
    // The handler has to live as long as the command runs, so it is created inside the entry.
    const std::vector<std::pair<const char*, std::function<void(CFenwaDlg&)>>> roads = {
        {"Cut", [](CFenwaDlg& main) {
             // Open until what showing it started has happened: the field's own read waits out the
             // dialog.
             const TWhenShown<CCalcMillParamDlg> cutDialog(
                 [](CCalcMillParamDlg& dialog) {
                     ServePendingEvents();
                     dialog.EndDialog(CFormDialog::IDCANCEL);
                 });
             QTest::mouseClick(main.GetDlgItem(CFenwaDlg::IDC_CUT), Qt::LeftButton);
             EXPECT_TRUE(cutDialog.Happened());
         }},
        {"Preferences", [](CFenwaDlg& main) {
             const TWhenShown<CPriferenceDlg> preferences(
                 [](CPriferenceDlg& dialog) { dialog.EndDialog(CFormDialog::IDCANCEL); });
             main.MenuCommand(CFenwaDlg::ID_PREFERENCE)->trigger();
             EXPECT_TRUE(preferences.Happened());
         }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.first);
        WithMainWindow([&](CFenwaDlg& main) {
            auto* pocket = ShowPage<CPocketPage>(main, Pocket);
            SetValues(pocket, {{CPocketPage::IDC_LOWER_LEFT_X, 10},
                               {CPocketPage::IDC_LOWER_LEFT_Y, 10},
                               {CPocketPage::IDC_UPPER_RIGHT_X, 50},
                               {CPocketPage::IDC_UPPER_RIGHT_Y, 40},
                               {CPocketPage::IDC_DEPTH, 2},
                               {CPocketPage::IDC_TOOL_UP_HEIGHT, 2}});
            main.InvalidatePreview();
            // Waits until the old corner is drawn, so that the new label found later must come
            // from a redraw after the command.
            ASSERT_TRUE(WaitUntil([&] { return labels(main).contains(QStringLiteral("(50.00,40.00)")); }));
            // The field is typed into but not left, so the command is what has to read it.
            Type(pocket, CPocketPage::IDC_UPPER_RIGHT_Y, QStringLiteral("37"));
            road.second(main);
            EXPECT_DOUBLE_EQ(pocket->FieldValue(CPocketPage::IDC_UPPER_RIGHT_Y), 37.0);
            // Holding 37 is not enough: a page that reads the value without asking for a redraw
            // would still show (50.00,40.00) here.
            EXPECT_TRUE(WaitUntil([&] { return labels(main).contains(QStringLiteral("(50.00,37.00)")); }))
                << labels(main).toStdString();
        });
    }
    EXPECT_TRUE(messages.messages.empty());
}

// Two unreadable fields, each said once when left, however often the user moves between them and
// the preview repaints; Cut says the first again. The boxes are real ones, taking the focus and
// giving it back, and each is closed.
TEST_F(CutTest, TwoUnreadableFieldsAreEachSaidOnceAndCutSaysTheFirstAgain)
{
    CLanguageBundleGuard bundle;
    LoadProfiles();
    CClosingMessageBoxes boxes;
    WithMainWindow([&](CFenwaDlg& main) {
        auto* pocket = ShowPage<CPocketPage>(main, Pocket);
        SetValues(pocket, {{CPocketPage::IDC_LOWER_LEFT_X, 20}, {CPocketPage::IDC_LOWER_LEFT_Y, 6}});
        QLineEdit* x = Edit(pocket, CPocketPage::IDC_LOWER_LEFT_X);
        QLineEdit* y = Edit(pocket, CPocketPage::IDC_LOWER_LEFT_Y);
        // Events are served after the click because the field is read, and its box shown and
        // closed, only when the queue is worked off.
        const auto click = [](QWidget* widget) {
            QTest::mouseClick(widget, Qt::LeftButton);
            ServePendingEvents();
        };
        Type(pocket, CPocketPage::IDC_LOWER_LEFT_X, QStringLiteral("abc"));
        click(y);
        // The first click on Y is answered with a box and the focus returns to X. The second
        // click, with X already said, gets through.
        EXPECT_EQ(boxes.messages.size(), 1u);
        EXPECT_TRUE(x->hasFocus());
        // Said: the user may go on.
        click(y);
        EXPECT_TRUE(y->hasFocus());
        // Selects the old text first, so that the typed letters replace it.
        QTest::keyClick(y, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(y, QStringLiteral("xyz"));
        // The first of these clicks leaves Y and brings the second box. The three others bring
        // none, so the total stays at two.
        for (QLineEdit* field : {x, y, x, y})
            click(field);
        EXPECT_EQ(boxes.messages.size(), 2u);
        click(main.GetDlgItem(CFenwaDlg::IDC_CUT));
        EXPECT_TRUE(WaitUntil([&] { return x->hasFocus(); }));
        ServePendingEvents();
        // Written with parentheses, this is a list of three equal ids: one for X, one for Y, and
        // the one Cut adds for X.
        EXPECT_EQ(boxes.Ids(), std::vector<int>(3, MessageId::EnterNumber));
        EXPECT_EQ(Text(pocket, CPocketPage::IDC_LOWER_LEFT_X), QStringLiteral("abc"));
        EXPECT_EQ(Text(pocket, CPocketPage::IDC_LOWER_LEFT_Y), QStringLiteral("xyz"));
        EXPECT_EQ(pocket->FieldValue(CPocketPage::IDC_LOWER_LEFT_X), 20.0);
        EXPECT_EQ(pocket->FieldValue(CPocketPage::IDC_LOWER_LEFT_Y), 6.0);
        // The main window is itself modal, so finding it on top means that no message box was left
        // open over it.
        EXPECT_EQ(QApplication::activeModalWidget(), &main);
    });
}

// The profiles are not loaded here, so there is no current machine and the cut ends at once. The
// page's shape, which is empty, is not what gets reported.
TEST_F(CutTest, WithoutACurrentMachineCutSays1305)
{
    CLanguageBundleGuard bundle;
    WithMainWindow([&](CFenwaDlg& main) {
        main.OnCut();
        EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::RequiredFileMissing});
    });
}

// Separates what a field shows from what it holds. In each case the text is "5.00", but without an
// edit the page keeps 5.00126 mm and the cut is refused, while an edit ending in the same text
// makes it 5 mm, which is the limit and allowed.
TEST_F(CutTest, AFieldIsReadWhenTheUserEditedItWhateverItShowsAndARefusedValueShowsInFull)
{
    CLanguageBundleGuard bundle;
    LoadProfiles();
    CUnitGuard unit(0);
    // 0.1969 inch is 5.00126 mm, shown 5.00 in millimetres: above the chamfer width's 5 mm.
    const double typedInInches = 0.1969 * 25.4;
    const struct
    {
        UserEdit edit;
        double held;
    } cases[] = {
        {UserEdit::None, typedInInches},
        {UserEdit::Retyped, 5.0},
        // An undo is an edit too: the text it leaves is read, as shown.
        {UserEdit::TypedThenUndone, 5.0},
        {UserEdit::Pasted, 5.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(EditName(c.edit));
        messages.messages.clear();
        WithMainWindow([&](CFenwaDlg& main) {
            auto* chamfer = ShowPage<CChamferPage>(main, Chamfer);
            SetValues(chamfer, {{CChamferPage::IDC_END_X, 20}, {CChamferPage::IDC_TOOL_UP_HEIGHT, 2}});
            // The value is typed in inches and the unit then switched back. That is how the field
            // comes to show a rounded number it does not hold.
            SwitchUnit(main, chamfer, 1);
            Type(chamfer, CChamferPage::IDC_CHAMFER_WIDTH, QStringLiteral("0.1969"));
            SwitchUnit(main, chamfer, 0);
            QLineEdit* width = Edit(chamfer, CChamferPage::IDC_CHAMFER_WIDTH);
            // The difference between shown and held value is what the cases rest on, so the
            // starting text is made certain first.
            ASSERT_EQ(width->text(), QStringLiteral("5.00"));
            EditAsUser(width, c.edit, QStringLiteral("5.00"));
            QTest::keyClick(width, Qt::Key_Tab);
            chamfer->UpdateValues();
            EXPECT_DOUBLE_EQ(chamfer->FieldValue(CChamferPage::IDC_CHAMFER_WIDTH), c.held);

            const TWhenShown<CCalcMillParamDlg> cutDialog(
                [](CCalcMillParamDlg& dialog) { dialog.EndDialog(CFormDialog::IDCANCEL); }, STATE_WAIT_MS, false);
            main.OnCut();
            // For the edited cases it is enough that the width is not refused; the return leaves
            // the window's body, not the loop. What follows applies to the one case where the
            // width is above the limit.
            if (c.held == 5.0) {
                EXPECT_TRUE(messages.messages.empty() || messages.Ids()[0] != MessageId::ChamferWidthRangeMm);
                return;
            }
            ASSERT_EQ(messages.Ids(), std::vector<int>{MessageId::ChamferWidthRangeMm});
            // The field shows what is refused, not a number inside "0.01 - 5 mm"; it still holds
            // the value exactly.
            EXPECT_EQ(width->text(), QStringLiteral("5.00126"));
            // The longer text is only displayed. Reading the page again must not cut it to two
            // decimals and turn the refused value into an accepted 5.00.
            chamfer->UpdateValues();
            EXPECT_DOUBLE_EQ(chamfer->FieldValue(CChamferPage::IDC_CHAMFER_WIDTH), c.held);
            if (c.edit == UserEdit::None) {
                ServePendingEvents();
                SaveScreenshot(main, 1033, QStringLiteral("page-3-chamfer-width-refused"));
            }
        });
    }
}

// Clearing a field, or leaving "-", "1e" or "abc" in it, to look a number up in another program says
// nothing while the user is there, whatever repaints; back in the window, Cut says it once and the
// cut is dropped with the text as typed.
TEST_F(CutTest, NothingIsSaidWhileTheUserIsInAnotherWindowAndCutSaysItOnce)
{
    CLanguageBundleGuard bundle;
    LoadProfiles();
    // Each text gets its own message boxes and window, so the single message expected at the end
    // belongs to this text alone.
    for (const char* typed : {"", "-", "1e", "abc"}) {
        SCOPED_TRACE(typed);
        CClosingMessageBoxes boxes;
        WithMainWindow([&](CFenwaDlg& main) {
            CPocketPage* pocket = ShowCuttablePocket(main);
            QLineEdit* x = Edit(pocket, CPocketPage::IDC_LOWER_LEFT_X);
            Type(pocket, CPocketPage::IDC_LOWER_LEFT_X, QString::fromLatin1(typed));
            if (!*typed)
                QTest::keyClick(x, Qt::Key_Backspace);
            VisitAnotherWindow(&main, [&] {
                main.InvalidatePreview();
                ServePendingEvents();
                EXPECT_TRUE(boxes.messages.empty());
            });
            // Coming back to the window leaves the user in the same field, so another repaint is
            // still no reason to speak. Only the click on Cut below is.
            main.InvalidatePreview();
            ServePendingEvents();
            EXPECT_TRUE(boxes.messages.empty());
            EXPECT_EQ(x->text(), QString::fromLatin1(typed));

            const TWhenShown<CCalcMillParamDlg> cutDialog(
                [](CCalcMillParamDlg& dialog) { dialog.EndDialog(CFormDialog::IDCANCEL); }, STATE_WAIT_MS, false);
            QTest::mouseClick(main.GetDlgItem(CFenwaDlg::IDC_CUT), Qt::LeftButton);
            ServePendingEvents();
            EXPECT_FALSE(cutDialog.Happened());
            EXPECT_EQ(boxes.Ids(), std::vector<int>{MessageId::EnterNumber});
            EXPECT_TRUE(x->hasFocus());
            EXPECT_EQ(x->text(), QString::fromLatin1(typed));
            // The value from before the typing survives the dropped cut, even for the cleared
            // field, which is not taken as zero.
            EXPECT_EQ(pocket->FieldValue(CPocketPage::IDC_LOWER_LEFT_X), 10.0);
        });
    }
}

// The commands that take the page's values (Cut from its button or the menu, another page, the
// preferences with their unit switch) say an unreadable field once and are dropped, the text kept.
// Opening a menu is no command: it opens and says nothing.
TEST_F(CutTest, EveryCommandWithAnUnreadableFieldSaysItOnceAndIsDropped)
{
    CLanguageBundleGuard bundle;
    LoadProfiles();
    // Opens the File menu as the user does, from the keyboard in the field or with the mouse.
    const auto openFileMenu = [](CFenwaDlg& main, QLineEdit* field, bool byKey) -> QMenu* {
        // Returns the open menu, or null if none came up. The result of the wait is not checked
        // here, so callers test the pointer before they use it.
        if (byKey) {
            QTest::keyClick(field, Qt::Key_F, Qt::AltModifier);
        } else {
            QMenuBar* bar = main.MenuBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions().at(0)).center());
        }
        WaitUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; });
        // The menu stays open until what opening it started has happened.
        ServePendingEvents();
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    };
    const auto chooseFromFileMenu = [openFileMenu](CFenwaDlg& main, QLineEdit* field, int command) {
        // The menu is opened from the keyboard, so the focus is still in the unreadable field when
        // the entry is clicked. The click point comes from the action's place in the menu, which
        // is known once the menu is shown.
        QMenu* menu = openFileMenu(main, field, true);
        ASSERT_NE(menu, nullptr);
        QAction* action = main.MenuCommand(command);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    };
    const struct
    {
        const char* name;
        std::function<void(CFenwaDlg&, QLineEdit*)> act;
        // True if the action takes the page's values and so must report the field; false for
        // merely opening the menu, where no message may come.
        bool command;
    } cases[] = {
        {"Cut button", [](CFenwaDlg& main, QLineEdit*) { QTest::mouseClick(main.GetDlgItem(CFenwaDlg::IDC_CUT), Qt::LeftButton); }, true},
        {"File > Cut", [&](CFenwaDlg& main, QLineEdit* field) { chooseFromFileMenu(main, field, CFenwaDlg::ID_FILE_CUT); }, true},
        {"another page",
         [](CFenwaDlg& main, QLineEdit*) {
             QTabBar* tabs = Sheet(main)->tabBar();
             // Uses the page index as the tab index, so the tabs have to stand in the order of the
             // pages.
             QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(CutOut).center());
         },
         true},
        {"File > Preferences", [&](CFenwaDlg& main, QLineEdit* field) { chooseFromFileMenu(main, field, CFenwaDlg::ID_PREFERENCE); }, true},
        {"Alt+F",
         [&](CFenwaDlg& main, QLineEdit* field) {
             QMenu* menu = openFileMenu(main, field, true);
             ASSERT_NE(menu, nullptr);
             EXPECT_TRUE(menu->isVisible());
             // The menu has to be closed again, since the common checks below expect no popup to
             // be left.
             QTest::keyClick(menu, Qt::Key_Escape);
         },
         false},
        {"a click on the menu bar",
         [&](CFenwaDlg& main, QLineEdit* field) {
             QMenu* menu = openFileMenu(main, field, false);
             ASSERT_NE(menu, nullptr);
             EXPECT_TRUE(menu->isVisible());
             menu->close();
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each action, so the message count starts from nothing.
        CClosingMessageBoxes boxes;
        WithMainWindow([&](CFenwaDlg& main) {
            CPocketPage* pocket = ShowCuttablePocket(main);
            QLineEdit* x = Edit(pocket, CPocketPage::IDC_LOWER_LEFT_X);
            Type(pocket, CPocketPage::IDC_LOWER_LEFT_X, QStringLiteral("abc"));
            // Nothing the command would open may show.
            const TWhenShown<CCalcMillParamDlg> cutDialog(
                [](CCalcMillParamDlg& dialog) { dialog.EndDialog(CFormDialog::IDCANCEL); }, STATE_WAIT_MS, false);
            const TWhenShown<CPriferenceDlg> preferences(
                [](CPriferenceDlg& dialog) { dialog.EndDialog(CFormDialog::IDCANCEL); }, STATE_WAIT_MS, false);
            c.act(main, x);
            ServePendingEvents();
            EXPECT_FALSE(cutDialog.Happened());
            EXPECT_FALSE(preferences.Happened());
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
            EXPECT_EQ(boxes.Ids(), c.command ? std::vector<int>{MessageId::EnterNumber} : std::vector<int>{});
            // Checked after each action, not only the change of page: a dropped command must leave
            // the pocket in front as well.
            EXPECT_EQ(Sheet(main)->GetActivePage(), pocket);
            EXPECT_EQ(Sheet(main)->currentIndex(), Pocket);
            EXPECT_EQ(x->text(), QStringLiteral("abc"));
            EXPECT_EQ(pocket->FieldValue(CPocketPage::IDC_LOWER_LEFT_X), 10.0);
        });
    }
}

// A field that is disabled while it holds what cannot be read is neither read nor said: it shows
// the value it holds, and Cut goes on. On every page whose options disable fields.
TEST_F(CutTest, AFieldDisabledWhileUnreadableShowsItsHeldValueAndCutGoesOn)
{
    CLanguageBundleGuard bundle;
    LoadProfiles();
    // Each set of values has to give a shape that passes once the option is chosen. The pocket
    // defined by corner and sides therefore has a width and a length besides the upper right X,
    // which that option stops using, and the chamfer cases carry a chamfer width.
    const struct
    {
        const char* name;
        int page;
        std::vector<std::pair<int, double>> values;
        int field;
        // Used twice: as the text the disabled field must show, and, turned back into a number, as
        // the value the page must hold at the end.
        const char* held;
        std::function<void(CShapePage*)> disable;
    } cases[] = {
        {"pocket, chamfer the edge", Pocket,
         {{CPocketPage::IDC_LOWER_LEFT_X, 10}, {CPocketPage::IDC_LOWER_LEFT_Y, 10}, {CPocketPage::IDC_UPPER_RIGHT_X, 40},
          {CPocketPage::IDC_UPPER_RIGHT_Y, 30}, {CPocketPage::IDC_DEPTH, 1}, {CPocketPage::IDC_TOOL_UP_HEIGHT, 2},
          {CPocketPage::IDC_CHAMFER_WIDTH, 0.5}},
         CPocketPage::IDC_DEPTH, "1.00", [](CShapePage* page) { Click(page, CPocketPage::IDC_CHAMFER_EDGE); }},
        {"pocket, lower left and sides", Pocket,
         {{CPocketPage::IDC_LOWER_LEFT_X, 10}, {CPocketPage::IDC_LOWER_LEFT_Y, 10}, {CPocketPage::IDC_UPPER_RIGHT_X, 40},
          {CPocketPage::IDC_WIDTH, 30}, {CPocketPage::IDC_LENGTH, 20}, {CPocketPage::IDC_DEPTH, 1},
          {CPocketPage::IDC_TOOL_UP_HEIGHT, 2}},
         CPocketPage::IDC_UPPER_RIGHT_X, "40.00",
         [](CShapePage* page) { Choose(page, CPocketPage::IDC_SHAPE_SPEC, ShapeSpec::CornerAndSides); }},
        {"cut-out, chamfer the edge", CutOut,
         {{CCutOutPage::IDC_LOWER_LEFT_X, 10}, {CCutOutPage::IDC_LOWER_LEFT_Y, 10}, {CCutOutPage::IDC_UPPER_RIGHT_X, 40},
          {CCutOutPage::IDC_UPPER_RIGHT_Y, 30}, {CCutOutPage::IDC_DEPTH, 2}, {CCutOutPage::IDC_TOOL_UP_HEIGHT, 2},
          {CCutOutPage::IDC_CHAMFER_WIDTH, 0.5}},
         CCutOutPage::IDC_DEPTH, "2.00", [](CShapePage* page) { Click(page, CCutOutPage::IDC_CHAMFER_EDGE); }},
        {"groove, chamfer both sides", Line,
         {{CLinePage::IDC_END_X, 20}, {CLinePage::IDC_DEPTH, 1}, {CLinePage::IDC_TOOL_UP_HEIGHT, 2},
          {CLinePage::IDC_CHAMFER_WIDTH, 0.5}, {CLinePage::IDC_GROOVE_WIDTH, 3}},
         CLinePage::IDC_DEPTH, "1.00", [](CShapePage* page) { Click(page, CLinePage::IDC_GROOVE_CHAMFER); }},
        {"hole, chamfer the edge", Hole,
         {{CHolePage::IDC_SIZE, 6}, {CHolePage::IDC_DEPTH, 2}, {CHolePage::IDC_TOOL_UP_HEIGHT, 2},
          {CHolePage::IDC_CHAMFER_WIDTH, 0.5}},
         CHolePage::IDC_DEPTH, "2.00", [](CShapePage* page) { Click(page, CHolePage::IDC_CHAMFER_EDGE); }},
        {"hole, drilled", Hole,
         {{CHolePage::IDC_SIZE, 6}, {CHolePage::IDC_DEPTH, 2}, {CHolePage::IDC_TOOL_UP_HEIGHT, 2}},
         CHolePage::IDC_SIZE, "6.00", [](CShapePage* page) { Click(page, CHolePage::IDC_DRILL); }},
        {"surface, lower left and sides", Surface,
         {{CSurfacePage::IDC_LOWER_LEFT_X, 10}, {CSurfacePage::IDC_LOWER_LEFT_Y, 10}, {CSurfacePage::IDC_UPPER_RIGHT_X, 40},
          {CSurfacePage::IDC_WIDTH, 30}, {CSurfacePage::IDC_LENGTH, 20}, {CSurfacePage::IDC_DEPTH, 1},
          {CSurfacePage::IDC_TOOL_UP_HEIGHT, 2}},
         CSurfacePage::IDC_UPPER_RIGHT_X, "40.00",
         [](CShapePage* page) { Choose(page, CSurfacePage::IDC_SHAPE_SPEC, ShapeSpec::CornerAndSides); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.messages.clear();
        WithMainWindow([&](CFenwaDlg& main) {
            Sheet(main)->SetActivePage(c.page);
            CShapePage* page = Sheet(main)->GetActivePage();
            for (const auto& [id, value] : c.values)
                page->FieldValue(id) = value;
            page->UpdateDisplay();
            QLineEdit* field = Edit(page, c.field);
            Type(page, c.field, QStringLiteral("abc"));
            QTest::keyClick(field, Qt::Key_Tab);
            // The field is reported once while it is still enabled. That is the one message the
            // final count allows.
            ASSERT_TRUE(WaitUntil([&] { return messages.messages.size() == 1; }));
            c.disable(page);
            // The option's effect on the fields may need queued events, so they are served before
            // the field is looked at.
            ServePendingEvents();
            EXPECT_FALSE(field->isEnabled());
            EXPECT_EQ(field->text(), QString::fromLatin1(c.held));
            // The edited mark has to go together with the text. If it stayed, the next read would
            // still treat the field as something the user typed.
            EXPECT_FALSE(field->isModified());
            if (c.page == CutOut)
                SaveScreenshot(main, 1033, QStringLiteral("page-2-disabled-field-shows-its-value"));

            const TWhenShown<CCalcMillParamDlg> cutDialog(
                [](CCalcMillParamDlg& dialog) { dialog.EndDialog(CFormDialog::IDCANCEL); });
            QTest::mouseClick(main.GetDlgItem(CFenwaDlg::IDC_CUT), Qt::LeftButton);
            EXPECT_TRUE(WaitUntil([&] { return cutDialog.Happened(); }));
            // Still only the message from before the field was disabled: Cut added none and opened
            // its dialog.
            EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::EnterNumber});
            EXPECT_DOUBLE_EQ(page->FieldValue(c.field), QString::fromLatin1(c.held).toDouble());
        });
    }
}

} // namespace
