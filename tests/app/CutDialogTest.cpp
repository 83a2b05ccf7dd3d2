/*
 * Drives the cut dialog as a user does and checks what it shows, refuses, saves and hands to the
 * cut. A typical test loads a language bundle, sets up a machine and runs the dialog with a
 * callback that types, clicks and reads; whatever is needed after the run is copied to locals
 * inside that callback. Expected condition texts come from the shape's own calculator through the
 * helpers at the top, so they follow the profiles instead of fixed numbers. Messages, file
 * questions and depth questions land in recorders that the tests read and clear, so the place of a
 * clear among the clicks matters.
 */
#include "app/cut/ChamferDepthConfirmation.h"
#include "app/cut/ChamferDepthMessageDlg.h"
#include "app/cut/CutConditionFields.h"
#include "app/cut/SpeedUnit.h"
#include "app/cut/FileChooser.h"
#include "common/LengthUnit.h"
#include "common/MessageIds.h"
#include "common/ResourceModule.h"
#include "libraries/MachineLib.h"
#include "libraries/MaterialLib.h"
#include "libraries/MillParamLib.h"
#include "libraries/ToolLib.h"
#include "operations/AbstractCalcurationMillParam.h"
#include "operations/AbstractParamManager.h"
#include "tests/app/CutFixture.h"
#include "tests/support/UnitGuard.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QLabel>

#include <map>

namespace {

// The conditions the shape's calculator gives for the current tool and material.
tagMILLPARAM Calculated(CMillingFactory* factory, const QString& material)
{
    // The tool is not passed in: it is the one currently chosen in the program. A caller must
    // therefore have made its choice of tool first, as the tests do by calling this after Choose
    // or PickWithMouse.
    tagMILLPARAM p;
    const auto calculator = factory->CreateCalcMillParam();
    calculator->SetMaterialName(material);
    // EXPECT and not ASSERT, because a failing ASSERT returns without a value and does not compile
    // in a function that returns one. After a failure the caller still gets p, and its own
    // comparison goes on.
    EXPECT_TRUE(calculator->Calculate(p));
    return p;
}

// What the twelve fields show, in id order.
QStringList Fields(CCalcMillParamDlg& dialog)
{
    // The ids run in pairs, roughing on the even id and finishing on the odd one: 3200 and 3201
    // are the two feeds, 3202 and 3203 the two spindle speeds. Shown builds its list in the same
    // order, so the two lists can be compared whole.
    QStringList texts;
    for (int id = 3200; id <= 3211; ++id)
        texts << dialog.GetDlgItemText(id);
    return texts;
}

// The texts a record shows as in millimetres per minute.
QStringList Shown(const tagMILLPARAM& p)
{
    // One row for each pair of ids, in id order, with the decimals its fields show: one for feed
    // and dwell, two for lengths, none for the spindle. ZSpeed has no row because no field shows
    // it; other tests check that it follows the feed field.
    const std::function<QString(const tagMILLCONDITION&)> rows[] = {
        [](const tagMILLCONDITION& c) { return QString::asprintf("%.1f", c.XYSpeed); },
        [](const tagMILLCONDITION& c) { return QString::asprintf("%d", c.Spindle); },
        [](const tagMILLCONDITION& c) { return QString::asprintf("%.2f", c.ZPitch); },
        [](const tagMILLCONDITION& c) { return QString::asprintf("%.2f", c.XYPitch); },
        [](const tagMILLCONDITION& c) { return QString::asprintf("%.2f", c.Allowance); },
        [](const tagMILLCONDITION& c) { return QString::asprintf("%.1f", c.DwellTime); },
    };
    QStringList texts;
    // Roughing goes first in each pair to match the even id. Swapping the two would compare each
    // roughing field with a finishing value.
    for (const auto& row : rows)
        texts << row(p.Rough) << row(p.Finish);
    return texts;
}

QString RangeText(const char* lower, const char* upper)
{
    // The wording comes from the loaded language bundle, so a bundle must be in place before this
    // is called. The bounds are passed as text so that a test also pins their decimals: a feed
    // bound reads "6.00" although the feed field shows one decimal.
    return CResourceModule::LoadString(MessageId::EnterNumberInRange)
        .replace(QStringLiteral("%1"), QLatin1String(lower))
        .replace(QStringLiteral("%2"), QLatin1String(upper));
}

QStringList ToolNames(int type)
{
    // Keeps the library's own order, so a comparison with the combo box checks the order of the
    // entries as well as their presence. Tools that the user has hidden are left out by ToolShow.
    QStringList names;
    for (const CToolLib* tool : CLibraryManager::GetInstance()->ToolLibs()) {
        if (tool->m_Spec.ToolShow != 0 && tool->m_Spec.ToolType == type)
            names << tool->m_Spec.ToolName;
    }
    return names;
}

TEST_F(CutDialogTest, OffersTheToolsAndMaterialsThatFitWithTheirConditionsPrinterAndStocker)
{
    CLanguageBundleGuard bundle;
    UseMachine(QStringLiteral("Halvo"), DEVICE_NAME_HALVO);
    // Set before the dialog opens, because the stocker entry is checked as the dialog first shows
    // it. A value other than 1 tells the remembered place from the first one.
    prefs->StockerNo = 4;
    const int result = RunCutDialog(Pocket(), [&](Dlg& dialog) {
        // A pocket takes straight tools; the current one is chosen.
        EXPECT_EQ(Items(dialog, Dlg::IDC_TOOL), ToolNames(TOOL_TYPE_STRAIGHT));
        EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_TOOL), QStringLiteral("Flat 3.0mm"));
        // The entry's data carries the tool's id, here 11, the same id with which other tests make
        // "Flat 3.0mm" the current tool.
        EXPECT_EQ(Combo(dialog, Dlg::IDC_TOOL)->currentData().toInt(), 11);
        const CMaterialMap materials = CLibraryManager::GetInstance()->GetCurrentMaterialLib()->GetMaterialMap();
        ASSERT_EQ(Combo(dialog, Dlg::IDC_MATERIAL)->count(), static_cast<int>(materials.size()));
        EXPECT_EQ(Combo(dialog, Dlg::IDC_MATERIAL)->currentIndex(), 0);
        const QString material = dialog.GetDlgItemText(Dlg::IDC_MATERIAL);
        // The material's id travels as the entry's data too, so the entry is tied to its record
        // and not just to a name that changes with the language.
        EXPECT_EQ(Combo(dialog, Dlg::IDC_MATERIAL)->currentData().toInt(), materials.at(material).MaterialID);

        // The calculator runs again for the tool and material that the dialog shows. Fields filled
        // for some other choice, or before the choice was made, would differ here.
        EXPECT_EQ(Fields(dialog), Shown(Calculated(Pocket(), material)));
        EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_FEED_UNIT), QStringLiteral("mm/min"));
        // The pocket needs no dwell and no finishing interval; the finishing margin and dwell are
        // never shown; the machine's spindle speed can change.
        for (const int id : {3200, 3201, 3202, 3203, 3204, 3205, 3206, 3208})
            EXPECT_TRUE(dialog.GetDlgItem(id)->isEnabled()) << id;
        for (const int id : {3207, 3210})
            EXPECT_FALSE(dialog.GetDlgItem(id)->isEnabled()) << id;
        for (const int id : {3209, 3211})
            EXPECT_TRUE(dialog.GetDlgItem(id)->isHidden()) << id;
        // Nothing has been saved for this tool and material in this test's own data folder, so
        // there is nothing to load.
        EXPECT_FALSE(dialog.GetDlgItem(Dlg::IDC_LOAD)->isEnabled());

        EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_DRIVER), DEVICE_NAME_HALVO);
        EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_STATUS), CResourceModule::LoadString(1301));
        EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_PORT), scheduler.CaptureUri());
        EXPECT_FALSE(dialog.m_bPortIsFile);

        EXPECT_TRUE(Combo(dialog, Dlg::IDC_STOCKER)->isEnabled());
        EXPECT_EQ(Items(dialog, Dlg::IDC_STOCKER), QStringList({"1", "2", "3", "4", "5", "6"}));
        EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_STOCKER), QStringLiteral("4"));
        EXPECT_EQ(dialog.m_nStockerNo, 4);
    });
    EXPECT_TRUE(m_dialogShown);
    // The callback leaves the dialog open on purpose; a run that nobody confirmed counts as
    // cancelled. The shown flag above proves that the callback and its checks ran at all.
    EXPECT_EQ(result, Dlg::IDCANCEL);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(CutDialogTest, SpindleFieldsTakeInputOnlyWhenTheSpeedCanChangeAndTheShapeUsesThem)
{
    CLanguageBundleGuard bundle;
    UseMachine(QStringLiteral("Mill"), DEVICE_NAME_TOBRIN);
    // The record is changed in place, so a setting made for one case would last into the next.
    // That is why every case below sets the minimum spindle speed again, also when it wants the
    // usual one.
    CMachineLib* machine = CLibraryManager::GetInstance()->GetCurrentMachine();
    const struct
    {
        bool fixedSpeed;
        bool cornersOnly;
        bool rough;
        bool finish;
    } cases[] = {
        {false, false, true, true},
        // Corners only: the finishing pass does all the cutting.
        {false, true, false, true},
        {true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fixedSpeed << c.cornersOnly);
        // A minimum equal to the maximum leaves no speed to choose, which is how a machine with a
        // fixed spindle looks to the dialog. Otherwise 3000 stands against this machine's maximum
        // of 7000.
        machine->m_Spec.MinimumSpindle = c.fixedSpeed ? machine->m_Spec.MaximumSpindle : 3000;
        RunCutDialog(Pocket(false, c.cornersOnly), [&](Dlg& dialog) {
            // Also after a change of tool.
            for (const char* tool : {"Flat 2.0mm", "Flat 1.0mm"}) {
                // The checks come before the choice: the first round judges the dialog as it
                // opened, and the second judges it after "Flat 2.0mm" was chosen. A state set just
                // once at opening and undone by a change of tool would fail in the second round.
                EXPECT_EQ(dialog.GetDlgItem(Dlg::IDC_ROUGH_SPINDLE)->isEnabled(), c.rough);
                EXPECT_EQ(dialog.GetDlgItem(Dlg::IDC_FINISH_SPINDLE)->isEnabled(), c.finish);
                Choose(dialog, Dlg::IDC_TOOL, QLatin1String(tool));
            }
        });
    }
}

TEST_F(CutDialogTest, WithoutTheMachineOrTheShapesCalculatorTheCutEndsWith1305)
{
    CLanguageBundleGuard bundle;
    // A plain factory offers no calculator for its shape, which is the second way to end before
    // the dialog is shown. It outlives the table below, which holds its address.
    CMillingFactory bare;
    const struct
    {
        const char* name;
        bool loaded;
        CMillingFactory* factory;
    } cases[] = {
        {"no profiles", false, Pocket()},
        {"no calculator", true, &bare},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.messages.clear();
        // Drops the libraries that an earlier case may have loaded. Without it "no profiles" would
        // depend on the order of the cases.
        CLibraryManager::ResetInstance();
        if (c.loaded)
            UseMachine(QStringLiteral("Mill"), DEVICE_NAME_TOBRIN);
        EXPECT_EQ(RunCutDialog(c.factory, [](Dlg&) {}), Dlg::IDCANCEL);
        // IDCANCEL alone would not tell a refused dialog from one that opened and was cancelled.
        // The flag shows that the callback never ran.
        EXPECT_FALSE(m_dialogShown);
        EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::RequiredFileMissing});
    }
}

TEST_F(CutDialogTest, CutReadsTheFieldsBackAndSaveKeepsTheHiddenDwell)
{
    CLanguageBundleGuard bundle;
    UseMachine(QStringLiteral("Mill"), DEVICE_NAME_TOBRIN);
    // Feeds are now shown per second while the records keep millimetres per minute, so a shown
    // feed is the stored one divided by 60 and a typed one is multiplied by 60.
    prefs->SpeedUnit = 1;
    files.answer = dir.filePath(QStringLiteral("job.prn"));
    tagMILLPARAM cut;
    const int result = RunCutDialog(Pocket(), [&](Dlg& dialog) {
        const tagMILLPARAM calculated = Calculated(Pocket(), dialog.GetDlgItemText(Dlg::IDC_MATERIAL));
        EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_FEED_UNIT), QStringLiteral("mm/sec"));
        EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_ROUGH_FEED), QString::asprintf("%.1f", calculated.Rough.XYSpeed / 60));

        Type(dialog, Dlg::IDC_ROUGH_FEED, QStringLiteral("2.1"));
        // The fraction is there to be cut off: the spindle speed is kept as a whole number, so
        // 6500.9 must reach the cut as 6500 and not as 6501.
        Type(dialog, Dlg::IDC_ROUGH_SPINDLE, QStringLiteral("6500.9"));
        Type(dialog, Dlg::IDC_ROUGH_ZPITCH, QStringLiteral("0.75"));
        // Moves the focus out of the last field typed in, so that its text is checked and read
        // before Save is clicked.
        Leave(dialog);
        // The finishing dwell field is hidden, so no user could type here. Its text is set
        // directly to give the save something that the cut must leave out.
        Overwrite(dialog, Dlg::IDC_FINISH_DWELL, QStringLiteral("1.5"));
        Click(dialog, Dlg::IDC_SAVE);
        EXPECT_EQ(messages.Ids(), std::vector<int>{Dlg::IDS_SAVED});
        // Now that conditions exist for this tool and material, loading them is offered without
        // reopening the dialog.
        EXPECT_TRUE(dialog.GetDlgItem(Dlg::IDC_LOAD)->isEnabled());

        Click(dialog, Dlg::IDC_TO_FILE);
        Click(dialog, Dlg::IDOK);
        // Copied here because the checks below run after the dialog has finished.
        cut = dialog.m_MillParam;
        EXPECT_EQ(dialog.GetOutputFile(), files.answer);
    });
    EXPECT_EQ(result, Dlg::IDOK);
    // 2.1 mm/s typed times 60 gives 126 mm/min. The plunge feed takes the same number, as one
    // field serves both.
    EXPECT_DOUBLE_EQ(cut.Rough.XYSpeed, 126.0);
    EXPECT_DOUBLE_EQ(cut.Rough.ZSpeed, 126.0);
    EXPECT_EQ(cut.Rough.Spindle, 6500);
    EXPECT_DOUBLE_EQ(cut.Rough.ZPitch, 0.75);
    // A pocket takes no finishing dwell, so the cut gets 0 although the hidden field holds 1.5.
    // The saved record below keeps the 1.5: the two ways out of the dialog differ on this value.
    EXPECT_EQ(cut.Finish.DwellTime, 0.0);

    // Saved as shown, the hidden finishing dwell included, under the tool and the material.
    const CMillParamLib* saved = CLibraryManager::GetInstance()->GetCurrentMillParamLib();
    ASSERT_NE(saved, nullptr);
    const CParamMap map = saved->GetParamMap();
    ASSERT_EQ(map.size(), 1u);
    // The key starts with the tool's name and a comma, and the material follows. The check stops
    // at the comma because the material depends on the library.
    EXPECT_TRUE(map.begin()->first.startsWith(QStringLiteral("Flat 3.0mm,")));
    EXPECT_DOUBLE_EQ(map.begin()->second.Rough.XYSpeed, 126.0);
    EXPECT_EQ(map.begin()->second.Finish.DwellTime, 1.5);
    EXPECT_TRUE(QFile::exists(UserFolder() + QStringLiteral("/mpr_tobrin.xml")));
    prefs->SpeedUnit = 0;
}

TEST_F(CutDialogTest, AFieldIsReadWhenTheUserEditedItWhateverItShows)
{
    CLanguageBundleGuard bundle;
    UseMachine(QStringLiteral("Halvo"), DEVICE_NAME_HALVO);
    prefs->SpeedUnit = 1;
    prefs->UseSavedSetting = 1;
    // The conditions must be saved for the material with which the dialog opens, or they would not
    // be shown. The first key of the material map is taken for that; the texts asserted in the
    // loop fail if it is another one.
    const QString material = CLibraryManager::GetInstance()->GetCurrentMaterialLib()->GetMaterialMap().begin()->first;
    // Feeds that per second need more than one decimal, lengths more than two, a dwell more than one
    // (a pocket takes no dwell: its field is off).
    tagMILLPARAM saved;
    // The order is spindle, the two feeds, path interval, depth of cut, allowance and dwell. 250
    // mm/min is 4.1666... mm/s and shows as 4.2, while 0.3333 shows as 0.33: each value loses
    // something when it is read back from its text.
    saved.Rough = {9000, 250, 250, 1.125, 0.3333, 0.125, 0.25};
    saved.Finish = {10000, 130, 130, 0.9, 0.4, 0, 0};
    ASSERT_TRUE(CLibraryManager::GetInstance()->SaveMillParam(QStringLiteral("Flat 3.0mm"), material, saved));
    // The save holds what its file keeps (1.13, 0.33, ...); held more exactly than that, the values
    // are more exact than any field shows them.
    CLibraryManager::GetInstance()->GetCurrentMillParamLib()->AddParam(QStringLiteral("Flat 3.0mm"), material, saved);
    // The tool is made current before the dialog opens, so that together with UseSavedSetting the
    // exact saved values are what the fields start from.
    CLibraryManager::GetInstance()->SetCurrentTool(11, QStringLiteral("Flat 3.0mm"));
    files.answer = dir.filePath(QStringLiteral("job.prn"));
    // Each field that a pocket uses, changed to the text it shows.
    const struct
    {
        int id;
        const char* shown;
    } fields[] = {
        {Dlg::IDC_ROUGH_FEED, "4.2"}, {Dlg::IDC_ROUGH_ZPITCH, "0.33"}, {Dlg::IDC_ROUGH_XYPITCH, "1.13"},
        {Dlg::IDC_ROUGH_ALLOWANCE, "0.13"}};
    tagMILLPARAM typed = saved;
    // What reading the shown texts gives: 4.2 mm/s times 60 is 252 mm/min for both feeds instead
    // of 250, and the lengths become 1.13, 0.33 and 0.13. The spindle speed is not edited, and the
    // dwell of 0.25 stays because its field is off.
    typed.Rough = {9000, 252, 252, 1.13, 0.33, 0.13, 0.25};
    for (const UserEdit edit : {UserEdit::None, UserEdit::Retyped, UserEdit::TypedThenUndone, UserEdit::Pasted}) {
        SCOPED_TRACE(EditName(edit));
        tagMILLPARAM cut;
        const int result = RunCutDialog(Pocket(), [&](Dlg& dialog) {
            for (const auto& f : fields) {
                // The typed text must equal the shown one, or the test would prove nothing: the
                // point is an edit that leaves no visible change. Checking it in every round also
                // shows that no earlier cut altered the saved values.
                ASSERT_EQ(dialog.GetDlgItemText(f.id), QString::fromLatin1(f.shown));
                EditAsUser(Edit(dialog, f.id), edit, QString::fromLatin1(f.shown));
                Leave(dialog);
            }
            Click(dialog, Dlg::IDC_TO_FILE);
            Click(dialog, Dlg::IDOK);
            cut = dialog.m_MillParam;
        });
        EXPECT_EQ(result, Dlg::IDOK);
        // An untouched field hands over the exact value behind it, 0.3333 and not 0.33. Any edit
        // makes the text count, even one undone back to the start, so comparing the text before
        // and after would not be enough to decide.
        tagMILLPARAM expected = edit == UserEdit::None ? saved : typed;
        expected.Finish.DwellTime = 0.0;
        EXPECT_EQ(cut.Rough, expected.Rough);
        EXPECT_EQ(cut.Finish, expected.Finish);
    }
    EXPECT_TRUE(messages.messages.empty());
    prefs->SpeedUnit = 0;
}

TEST_F(CutDialogTest, ARefusalShowsTheValueAndTheBoundsAsHeld)
{
    CLanguageBundleGuard bundle;
    UseMachine(QStringLiteral("Mill"), DEVICE_NAME_TOBRIN);
    CLibraryManager* libraries = CLibraryManager::GetInstance();
    // A tool of 0.1181 inch, shown 3.00 mm wide; a saved depth of cut just beyond its 10 mm edge.
    CToolLib* tool = libraries->ToolLibs().FindFirst([](const CToolLib& t) { return t.GetToolName() == QStringLiteral("Flat 3.0mm"); });
    ASSERT_NE(tool, nullptr);
    // 0.1181 times 25.4 is 2.99974 mm, which two decimals show as 3.00. The tool is thus a little
    // narrower than it looks. The spec is changed in place, before the dialog reads its range from
    // it.
    tool->m_Spec.Diameter = 0.1181 * 25.4;
    const QString material = libraries->GetCurrentMaterialLib()->GetMaterialMap().begin()->first;
    tagMILLPARAM saved;
    // The depth of cut, 10.004, lies past the 10 mm edge yet shows as "10.00", the very text of
    // the limit. The other values are within range, so this is the one that OK must stop at.
    saved.Rough = {5000, 300, 300, 1.0, 10.004, 0.1, 0};
    saved.Finish = {5000, 300, 300, 1.0, 1.0, 0, 0};
    ASSERT_TRUE(libraries->SaveMillParam(QStringLiteral("Flat 3.0mm"), material, saved));
    // The save holds what its file keeps (10.00); held more exactly, as calculated values are.
    libraries->GetCurrentMillParamLib()->AddParam(QStringLiteral("Flat 3.0mm"), material, saved);
    prefs->UseSavedSetting = 1;
    libraries->SetCurrentTool(tool->m_Spec.ToolID, QStringLiteral("Flat 3.0mm"));
    RunCutDialog(Pocket(), [&](Dlg& dialog) {
        // A path interval typed as the tool's width shows: beyond the tool as held. The bound is
        // the tool's width rounded down, a number the check takes.
        Type(dialog, Dlg::IDC_ROUGH_XYPITCH, QStringLiteral("3.00"));
        Leave(dialog);
        ASSERT_EQ(messages.Ids(), std::vector<int>{MessageId::EnterNumberInRange});
        // Rounded to the nearest, the bound would read 3.00, the number just refused. Rounded
        // down, 2.99 is one that the user can type, as the next step does.
        EXPECT_EQ(messages.messages[0].text, RangeText("0.01", "2.99"));
        Type(dialog, Dlg::IDC_ROUGH_XYPITCH, QStringLiteral("2.99"));
        Leave(dialog);
        EXPECT_EQ(messages.messages.size(), 1u);
        // A saved value that shows inside its range, 10.00 to "10.00", shows as held when refused.
        messages.messages.clear();
        ASSERT_EQ(dialog.GetDlgItemText(Dlg::IDC_ROUGH_ZPITCH), QStringLiteral("10.00"));
        // The depth field was never edited in this run. OK checks the values behind untouched
        // fields too, and 10.004 is more than 10.
        Click(dialog, Dlg::IDOK);
        ASSERT_EQ(messages.Ids(), std::vector<int>{MessageId::EnterNumberInRange});
        EXPECT_EQ(messages.messages[0].text, RangeText("0.01", "10.00"));
        // The field changes from "10.00" to "10.004" on refusal. Otherwise the message would ask
        // for a number up to 10.00 above a field that seems to hold exactly that.
        EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_ROUGH_ZPITCH), QStringLiteral("10.004"));
        EXPECT_TRUE(Edit(dialog, Dlg::IDC_ROUGH_ZPITCH)->hasFocus());
        SaveScreenshot(dialog, 1033, QStringLiteral("cut-refused-depth-of-cut"));
        EXPECT_FALSE(dialog.IsEnded());
        // The refused OK left the dialog running, so the test has to end it itself.
        dialog.EndDialog(Dlg::IDCANCEL);
    });
}

TEST_F(CutDialogTest, AnUnreadableFieldEmptiedOrNotIsReportedOnceWithItsTextSelected)
{
    CLanguageBundleGuard bundle;
    UseMachine(QStringLiteral("Mill"), DEVICE_NAME_TOBRIN);
    // Real boxes are used here because a box takes the focus from the dialog and gives it back.
    // Each of these moves is a chance to check the field again, which a recorder without windows
    // would never bring about.
    CClosingMessageBoxes boxes;
    RunCutDialog(Pocket(), [&](Dlg& dialog) {
        QLineEdit* depth = Edit(dialog, Dlg::IDC_ROUGH_ZPITCH);
        // Leaving by way of the fixture's Leave, first with "abc" in the field and then with
        // nothing in it. The field ends up empty and focused.
        ExpectEachUnreadableTextSaidOnce(&dialog, depth, boxes, [&] { Leave(dialog); });
        // Typed right, the next fields are judged on their own.
        const size_t reported = boxes.messages.size();
        // The field is empty after the last unreadable text, so the key alone makes the whole text
        // "1"; nothing has to be selected first.
        QTest::keyClicks(depth, QStringLiteral("1"));
        Leave(dialog);
        for (const int id : {Dlg::IDC_ROUGH_XYPITCH, Dlg::IDC_ROUGH_ALLOWANCE}) {
            Type(dialog, id, QStringLiteral("0.5"));
            Leave(dialog);
            // A selection left behind in a field that was refused earlier would show as a second
            // one here, and the user could not tell which field is meant.
            EXPECT_LE(SelectedEdits(&dialog).size(), 1) << SelectedEdits(&dialog).join(u' ').toStdString();
        }
        // The count was taken after the two refusals, so an equal count means that none of the
        // corrected fields brought up another box.
        EXPECT_EQ(boxes.messages.size(), reported);
        dialog.EndDialog(Dlg::IDCANCEL);
    });
}

TEST_F(CutDialogTest, TwoUnreadableFieldsAreEachSaidOnceAndOkSaysTheFirstAgain)
{
    CLanguageBundleGuard bundle;
    UseMachine(QStringLiteral("Mill"), DEVICE_NAME_TOBRIN);
    CClosingMessageBoxes boxes;
    RunCutDialog(Pocket(), [&](Dlg& dialog) {
        // Clicks near the left edge at half height, inside the edit, and then serves the events,
        // so that a check started by the change of focus has run before the next step.
        const auto click = [&](int id) {
            QLineEdit* edit = Edit(dialog, id);
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
            ServePendingEvents();
        };
        Type(dialog, Dlg::IDC_ROUGH_ZPITCH, QStringLiteral("abc"));
        click(Dlg::IDC_ROUGH_XYPITCH);
        // Leaving "abc" gives the first box, and the focus returns to the depth field although the
        // user clicked the path interval. The count is asserted because the later ones build on
        // it.
        ASSERT_EQ(boxes.messages.size(), 1u);
        EXPECT_EQ(QApplication::focusWidget(), Edit(dialog, Dlg::IDC_ROUGH_ZPITCH));
        Type(dialog, Dlg::IDC_ROUGH_XYPITCH, QStringLiteral("xyz"));
        // Back and forth: each field was said when it was first left, and neither again.
        for (const int id : {Dlg::IDC_ROUGH_ZPITCH, Dlg::IDC_ROUGH_XYPITCH, Dlg::IDC_ROUGH_ZPITCH,
                             Dlg::IDC_ROUGH_XYPITCH, Dlg::IDC_FINISH_FEED})
            click(id);
        // The first of the five clicks leaves "xyz" and brings the second box. The other four
        // cross both refused fields again and add nothing, so the count goes from 1 to 2 and stays
        // there.
        EXPECT_EQ(boxes.messages.size(), 2u);
        // OK cannot take either: it says the first again and the dialog stays.
        Click(dialog, Dlg::IDOK);
        // Being said before does not silence a value at OK, and just one of the two bad fields is
        // named for each click: 2 boxes become 3, not 4.
        ASSERT_EQ(boxes.messages.size(), 3u);
        for (const auto& message : boxes.messages)
            EXPECT_EQ(message.id, MessageId::EnterNumber);
        EXPECT_FALSE(dialog.IsEnded());
        // The focus shows which field the third box was about: the depth of cut, although the path
        // interval was the later one to be typed and refused.
        EXPECT_EQ(QApplication::focusWidget(), Edit(dialog, Dlg::IDC_ROUGH_ZPITCH));
        // A corrected field is read again like any other.
        Type(dialog, Dlg::IDC_ROUGH_ZPITCH, QStringLiteral("0.5"));
        Type(dialog, Dlg::IDC_ROUGH_XYPITCH, QStringLiteral("1"));
        Leave(dialog);
        // Both fields now hold numbers within range, so leaving them adds no box to the three.
        EXPECT_EQ(boxes.messages.size(), 3u);
        dialog.EndDialog(Dlg::IDCANCEL);
    });
}

TEST_F(CutDialogTest, LeavingAFieldChecksItsRange)
{
    CLanguageBundleGuard bundle;
    // Tobrin: feeds 0.1 to min(15, 7) mm/s, spindle 3000 to 7000; the tool has a 10 mm edge, 3 mm across.
    UseMachine(QStringLiteral("Mill"), DEVICE_NAME_TOBRIN);
    // A message of 0 means that the text is taken. The feed bounds are the per-second limits times
    // 60: 0.1 becomes 6.00 and 7 becomes 420.00. Cases come in pairs around a bound, such as 420
    // taken and 420.01 refused, so a bound that moves or turns exclusive fails one of the two.
    const struct
    {
        int id;
        const char* text;
        int message;
        QString shown;
    } cases[] = {
        {3200, "420", 0, {}},
        {3200, "420.01", MessageId::EnterNumberInRange, RangeText("6.00", "420.00")},
        {3201, "6", 0, {}},
        {3201, "5.99", MessageId::EnterNumberInRange, RangeText("6.00", "420.00")},
        {3202, "7000", 0, {}},
        {3203, "2999.9", MessageId::EnterNumberInRange, RangeText("3000", "7000")},
        // Stored truncated, it would be 2999 rpm: a spindle speed takes no tolerance.
        {3203, "2999.99999", MessageId::EnterNumberInRange, RangeText("3000", "7000")},
        // A length does: a path interval of the tool's width within it passes.
        {3206, "3.00001", 0, {}},
        {3206, "3.00003", MessageId::EnterNumberInRange, RangeText("0.01", "3.00")},
        {3204, "10", 0, {}},
        {3205, "0", MessageId::EnterNumberInRange, RangeText("0.01", "10.00")},
        {3206, "3.01", MessageId::EnterNumberInRange, RangeText("0.01", "3.00")},
        {3208, "0", 0, {}},
        {3208, "-0.01", MessageId::EnterNumberInRange, RangeText("0.00", "3.00")},
        {3205, "12x", MessageId::EnterNumber, CResourceModule::LoadString(MessageId::EnterNumber)},
        {3204, "abc", MessageId::EnterNumber, CResourceModule::LoadString(MessageId::EnterNumber)},
    };
    RunCutDialog(Pocket(), [&](Dlg& dialog) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            // Remembered so that each case can leave the dialog as it found it. A refused text
            // left standing could bring its message into a later case.
            const QString before = dialog.GetDlgItemText(c.id);
            // Cleared before typing, so that whatever is recorded afterwards belongs to this case.
            messages.messages.clear();
            Type(dialog, c.id, QString::fromLatin1(c.text));
            Leave(dialog);
            QLineEdit* edit = Edit(dialog, c.id);
            if (c.message == 0) {
                EXPECT_TRUE(messages.messages.empty());
                // An accepted value lets the focus go where the user moved it; a refused one pulls
                // it back, as the other branch checks.
                EXPECT_FALSE(edit->hasFocus());
            } else {
                ASSERT_EQ(messages.Ids(), std::vector<int>{c.message});
                EXPECT_EQ(messages.messages[0].text, c.shown);
                // Back in the field, with its text kept and selected.
                EXPECT_TRUE(edit->hasFocus());
                EXPECT_EQ(edit->text(), QString::fromLatin1(c.text));
                EXPECT_EQ(edit->selectedText(), QString::fromLatin1(c.text));
            }
            // Put back by the program and not by keys. Qt does not signal textEdited for setText,
            // so to the dialog this is no edit by the user.
            edit->setText(before);
        }
    });
}

TEST_F(CutDialogTest, OnlyLeavingForCancelSkipsTheCheck)
{
    CLanguageBundleGuard bundle;
    UseMachine(QStringLiteral("Mill"), DEVICE_NAME_TOBRIN);
    const int result = RunCutDialog(Pocket(), [&](Dlg& dialog) {
        auto* cancel = dialog.GetDlgItemAs<QAbstractButton>(Dlg::IDCANCEL);
        // Pressed on Cancel and released elsewhere: no check, no cancel.
        Type(dialog, Dlg::IDC_ROUGH_FEED, QStringLiteral("9999"));
        // Pressing the button already takes the focus from the feed field, before it is known
        // whether a click will follow. The field's check must see that the focus went to Cancel
        // and hold back.
        QTest::mousePress(cancel, Qt::LeftButton);
        ServePendingEvents();
        // The point (-30, -30) lies outside the button, so Qt takes the release for no click and
        // the dialog stays open.
        QTest::mouseRelease(cancel, Qt::LeftButton, {}, QPoint(-30, -30));
        ServePendingEvents();
        EXPECT_TRUE(messages.messages.empty());
        EXPECT_FALSE(dialog.IsEnded());
        // The next field left elsewhere is checked again.
        Type(dialog, Dlg::IDC_ROUGH_SPINDLE, QStringLiteral("99"));
        Leave(dialog);
        // Just one message, although 9999 still stands in the feed field: the leave for Cancel
        // excused that one move, and checking is on again afterwards.
        EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::EnterNumberInRange});
        // A click on Cancel with a value out of range closes without a word.
        Click(dialog, Dlg::IDCANCEL);
        EXPECT_TRUE(dialog.IsEnded());
    });
    EXPECT_EQ(result, Dlg::IDCANCEL);
    // The same single message as inside the callback, so the closing click on Cancel added none
    // while values out of range were still in the fields.
    EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::EnterNumberInRange});
}

TEST_F(CutDialogTest, CutAndSaveCheckEveryFieldFirst)
{
    CLanguageBundleGuard bundle;
    UseMachine(QStringLiteral("Mill"), DEVICE_NAME_TOBRIN);
    files.answer = dir.filePath(QStringLiteral("job.prn"));
    const int result = RunCutDialog(Pocket(), [&](Dlg& dialog) {
        // Chosen up front so that an OK that got past the checks would ask for a file. That makes
        // the empty list of requests after the loop a real proof.
        Click(dialog, Dlg::IDC_TO_FILE);
        // Values that were never left (set, loaded, kept) are checked too.
        for (const int button : {Dlg::IDC_SAVE, Dlg::IDOK}) {
            SCOPED_TRACE(button);
            // Each round starts with a good path interval and the focus on the tool list. The
            // second round would otherwise begin in the field that the first one had refused, and
            // that could add a message of its own.
            Overwrite(dialog, Dlg::IDC_ROUGH_XYPITCH, QStringLiteral("1.5"));
            Combo(dialog, Dlg::IDC_TOOL)->setFocus();
            ServePendingEvents();
            messages.messages.clear();
            // Two fields are wrong at once: 50 is beyond the 3 mm tool, and "12x" is no number.
            // The checks below expect one message for each click, first for "12x" and then, once
            // that is corrected, for 50.
            Overwrite(dialog, Dlg::IDC_ROUGH_XYPITCH, QStringLiteral("50"));
            Overwrite(dialog, Dlg::IDC_FINISH_ZPITCH, QStringLiteral("12x"));
            Click(dialog, button);
            ASSERT_EQ(messages.Ids(), std::vector<int>{MessageId::EnterNumber});
            EXPECT_TRUE(Edit(dialog, Dlg::IDC_FINISH_ZPITCH)->hasFocus());
            Overwrite(dialog, Dlg::IDC_FINISH_ZPITCH, QStringLiteral("0.5"));
            Click(dialog, button);
            EXPECT_EQ(messages.Ids(), (std::vector<int>{MessageId::EnterNumber, MessageId::EnterNumberInRange}));
            EXPECT_EQ(messages.messages[1].text, RangeText("0.01", "3.00"));
            EXPECT_TRUE(Edit(dialog, Dlg::IDC_ROUGH_XYPITCH)->hasFocus());
            EXPECT_FALSE(dialog.IsEnded());
        }
        // Neither button did any part of its work while a field was wrong: no file was asked for,
        // and the library of saved conditions was not even created.
        EXPECT_TRUE(files.requests.empty());
        EXPECT_EQ(CLibraryManager::GetInstance()->GetCurrentMillParamLib(), nullptr);
        Overwrite(dialog, Dlg::IDC_ROUGH_XYPITCH, QStringLiteral("1.5"));
        // With the last wrong value corrected the same button goes through, which shows that the
        // refusals left nothing behind that blocks the cut.
        Click(dialog, Dlg::IDOK);
    });
    EXPECT_EQ(result, Dlg::IDOK);
}

// Opens the list of combo box id with a click on its arrow and clicks entry text in it, as the user
// does. The list takes no release for a moment after the press that opened it, unless the pointer
// has moved away from that press since: the pointer goes to the entry first, as the user's does,
// so the click is taken however slowly the machine runs.
void PickWithMouse(CCalcMillParamDlg& dialog, int id, const QString& text)
{
    auto* combo = dialog.GetDlgItemAs<QComboBox>(id);
    const int index = combo->findText(text);
    // Without this a missing entry would give index -1, and the click would go to a place that
    // belongs to no entry. The assertion ends this helper alone, not the test that called it.
    ASSERT_GE(index, 0) << text.toStdString();
    // Six pixels in from the right edge, at half height: on the arrow of the combo box. The same
    // point serves below to measure how far the pointer has to move.
    const QPoint arrow(combo->width() - 6, combo->height() / 2);
    QTest::mouseClick(combo, Qt::LeftButton, {}, arrow);
    QAbstractItemView* view = combo->view();
    ASSERT_TRUE(WaitUntil([&] { return view->isVisible(); }));
    // On the entry's text, well to the left of the arrow where the list was opened.
    const QRect entry = view->visualRect(view->model()->index(index, 0));
    // visualRect answers in coordinates of the view's viewport, so the move and the click below
    // are sent to the viewport and not to the view itself.
    const QPoint at(entry.left() + 6, entry.center().y());
    // Both points are turned into screen coordinates before they are compared. The distance is the
    // sum of the two offsets, and it must exceed 20 pixels to count as moved away from the opening
    // press.
    ASSERT_GT((view->viewport()->mapToGlobal(at) - combo->mapToGlobal(arrow)).manhattanLength(), 20);
    // Qt reports moves without a pressed button just to widgets that track the mouse. Without
    // tracking the move below could have no effect, and the click might be ignored on a fast
    // machine.
    ASSERT_TRUE(view->viewport()->hasMouseTracking()) << "the list would not see the pointer move";
    MoveMouse(view->viewport(), at);
    // The list's current row follows the pointer, so this proves that the move arrived and hit the
    // wanted entry before the click is spent on it.
    ASSERT_EQ(view->currentIndex().row(), index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(WaitUntil([&] { return !view->isVisible(); }));
    // The list is hidden before all that the choice started has happened. Serving the events here
    // lets a caller read the fields right after this returns.
    ServePendingEvents();
}

// Opens the list of combo box id from the keyboard and takes the entry it shows with Enter.
void TakeShownEntryByKeyboard(CCalcMillParamDlg& dialog, int id)
{
    auto* combo = dialog.GetDlgItemAs<QComboBox>(id);
    combo->setFocus();
    // F4 opens the list of a Qt combo box with the present entry current, so Enter takes the same
    // entry again. That is a choice by the user without any change of index.
    QTest::keyClick(combo, Qt::Key_F4);
    QAbstractItemView* view = combo->view();
    // The key goes to the list and not to the combo box, so the list must be on screen before
    // Enter is sent.
    ASSERT_TRUE(WaitUntil([&] { return view->isVisible(); }));
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return !view->isVisible(); }));
    ServePendingEvents();
}

// The tool or the material already chosen, picked again from its list, changes nothing the user
// typed: every field the pocket takes reaches the cut as typed. Another tool or material is
// calculated for afresh.
TEST_F(CutDialogTest, TheToolOrMaterialChosenAgainKeepsWhatWasTypedAndAnotherIsCalculatedFor)
{
    CLanguageBundleGuard bundle;
    UseMachine(QStringLiteral("Mill"), DEVICE_NAME_TOBRIN);
    files.answer = dir.filePath(QStringLiteral("job.prn"));
    // Within the Tobrin's ranges and the 3 mm tool's.
    const std::map<int, QString> typed = {
        {3200, QStringLiteral("300")}, {3201, QStringLiteral("200")}, {3202, QStringLiteral("5000")},
        {3203, QStringLiteral("6000")}, {3204, QStringLiteral("0.7")}, {3205, QStringLiteral("0.3")},
        {3206, QStringLiteral("1.2")}, {3207, QStringLiteral("0.8")}, {3208, QStringLiteral("0.15")},
        {3210, QStringLiteral("1.5")},
    };
    // Records which fields really took input. The table above has a text for some fields that a
    // pocket leaves off, and the exact set is checked after the run.
    std::vector<int> typedIds;
    tagMILLPARAM cut;
    const int result = RunCutDialog(Pocket(), [&](Dlg& dialog) {
        const QString tool = dialog.GetDlgItemText(Dlg::IDC_TOOL);
        const QString material = dialog.GetDlgItemText(Dlg::IDC_MATERIAL);
        for (const auto& [id, text] : typed) {
            // The table also covers 3207 and 3210, the finishing interval and the dwell, which are
            // off for a pocket. Typing into them would test nothing.
            if (!Edit(dialog, id)->isEnabled())
                continue;
            Type(dialog, id, text);
            typedIds.push_back(id);
        }
        // The same entries are taken again by mouse and by keyboard. Qt signals such a choice as
        // activated although the index has not changed, so a dialog that calculates at every
        // activation would overwrite the typed values.
        PickWithMouse(dialog, Dlg::IDC_TOOL, tool);
        TakeShownEntryByKeyboard(dialog, Dlg::IDC_MATERIAL);
        PickWithMouse(dialog, Dlg::IDC_MATERIAL, material);
        EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_TOOL), tool);
        EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_MATERIAL), material);
        for (const int id : typedIds)
            EXPECT_EQ(dialog.GetDlgItemText(id), typed.at(id)) << id;
        SaveScreenshot(dialog, 1033, QStringLiteral("cut-dialog-tool-and-material-chosen-again"));
        Click(dialog, Dlg::IDC_TO_FILE);
        Click(dialog, Dlg::IDOK);
        cut = dialog.m_MillParam;
    });
    ASSERT_EQ(result, Dlg::IDOK);
    EXPECT_TRUE(messages.messages.empty());
    // Those the pocket takes: the feeds, spindle speeds and depths of cut, the roughing path
    // interval and the allowance.
    EXPECT_EQ(typedIds, (std::vector<int>{3200, 3201, 3202, 3203, 3204, 3205, 3206, 3208}));
    for (const int id : typedIds) {
        const CutConditionFields::Field* field = CutConditionFields::Find(id);
        // The value is taken from the cut's record by way of the field table and compared as a
        // number, so "0.7" typed and 0.70 shown count as the same.
        EXPECT_DOUBLE_EQ(CutConditionFields::Value(*field, cut, CSpeedUnit()), typed.at(id).toDouble()) << id;
    }
    // No field shows this value, so it is checked by itself: the roughing feed of 300 typed above
    // must have reached both feeds.
    EXPECT_DOUBLE_EQ(cut.Rough.ZSpeed, 300.0);

    // A real change is calculated for, whatever was typed.
    RunCutDialog(Pocket(), [&](Dlg& dialog) {
        Type(dialog, Dlg::IDC_ROUGH_FEED, QStringLiteral("300"));
        PickWithMouse(dialog, Dlg::IDC_TOOL, QStringLiteral("Flat 2.0mm"));
        // The typed 300 must be gone: a different tool replaces all the fields with values
        // calculated for it, the edited ones included.
        EXPECT_EQ(Fields(dialog), Shown(Calculated(Pocket(), dialog.GetDlgItemText(Dlg::IDC_MATERIAL))));
        Type(dialog, Dlg::IDC_ROUGH_FEED, QStringLiteral("300"));
        PickWithMouse(dialog, Dlg::IDC_MATERIAL, QStringLiteral("Wood"));
        EXPECT_EQ(Fields(dialog), Shown(Calculated(Pocket(), QStringLiteral("Wood"))));
        // Guards the comparison above it. If the calculated feed for wood happened to be 300.0, a
        // typed value that was wrongly kept would pass unseen.
        EXPECT_NE(dialog.GetDlgItemText(Dlg::IDC_ROUGH_FEED), QStringLiteral("300.0"));
    });
    EXPECT_TRUE(messages.messages.empty());
}

// A refused value, out of range or no number, is said once until its text changes, whatever the
// user does elsewhere in the dialog, and again at Cut; nothing is said while the user is in
// another window, and the refusal comes at the first act back in the dialog.
TEST_F(CutDialogTest, ARefusedFieldIsSaidOnceAndNeverWhileTheUserIsAway)
{
    CLanguageBundleGuard bundle;
    UseMachine(QStringLiteral("Mill"), DEVICE_NAME_TOBRIN);
    const struct
    {
        const char* typed;
        int message;
        QString text;
    } cases[] = {
        {"99999", MessageId::EnterNumberInRange, QStringLiteral("Enter a number from 6.00 to 420.00.")},
        {"abc", MessageId::EnterNumber, CResourceModule::LoadString(MessageId::EnterNumber)},
        {"", MessageId::EnterNumber, CResourceModule::LoadString(MessageId::EnterNumber)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Made anew for each case, so the counts below start from zero. It is also declared before
        // the run, so it outlasts the dialog that reports to it.
        CClosingMessageBoxes boxes;
        RunCutDialog(Pocket(), [&](Dlg& dialog) {
            QLineEdit* feed = Edit(dialog, Dlg::IDC_ROUGH_FEED);
            const auto click = [&](QWidget* widget) {
                QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(4, widget->height() / 2));
                ServePendingEvents();
            };
            Type(dialog, Dlg::IDC_ROUGH_FEED, QString::fromLatin1(c.typed));
            // An empty text has no keys to type, so Backspace is what empties the field.
            if (!*c.typed)
                QTest::keyClick(feed, Qt::Key_Backspace);
            // Away from the field being typed in: not a word, the text as typed.
            VisitAnotherWindow(&dialog, [&] { EXPECT_TRUE(boxes.messages.empty()); });
            EXPECT_TRUE(boxes.messages.empty());
            EXPECT_EQ(feed->text(), QString::fromLatin1(c.typed));
            // The first act back says it, and the focus goes back to it.
            click(Edit(dialog, Dlg::IDC_ROUGH_SPINDLE));
            ASSERT_EQ(boxes.Ids(), std::vector<int>{c.message});
            EXPECT_EQ(boxes.messages[0].text, c.text);
            EXPECT_TRUE(feed->hasFocus());
            // Said: clicks, other windows, the wheel, a check box say nothing more.
            click(Edit(dialog, Dlg::IDC_ROUGH_SPINDLE));
            click(Edit(dialog, Dlg::IDC_ROUGH_SPINDLE));
            VisitAnotherWindow(&dialog);
            VisitAnotherWindow(&dialog);
            click(dialog.GetDlgItem(Dlg::IDC_DRIVER));
            Wheel(dialog.GetDlgItem(Dlg::IDC_FEED_UNIT), false);
            Click(dialog, Dlg::IDC_TO_FILE);
            // Still the one box from the first refusal, after clicks on another field, two visits
            // elsewhere, the wheel and a check box.
            EXPECT_EQ(boxes.messages.size(), 1u);
            EXPECT_EQ(feed->text(), QString::fromLatin1(c.typed));
            // Cut says it again and stays.
            Click(dialog, Dlg::IDOK);
            // The same id twice: once when the field was left and once at Cut. Cut has to repeat
            // it, because a silent refusal would look like a button that does nothing.
            EXPECT_EQ(boxes.Ids(), std::vector<int>(2, c.message));
            EXPECT_FALSE(dialog.IsEnded());
            // Changed, it is said again when left.
            Type(dialog, Dlg::IDC_ROUGH_FEED, QStringLiteral("500"));
            click(Edit(dialog, Dlg::IDC_ROUGH_SPINDLE));
            EXPECT_EQ(boxes.messages.size(), 3u);
            EXPECT_EQ(boxes.messages.back().text, QStringLiteral("Enter a number from 6.00 to 420.00."));
        });
    }
}

TEST_F(CutDialogTest, SavedConditionsAreShownOrOfferedAsTheSettingSays)
{
    CLanguageBundleGuard bundle;
    UseMachine(QStringLiteral("Halvo"), DEVICE_NAME_HALVO);
    const QString material = CLibraryManager::GetInstance()->GetCurrentMaterialLib()->GetMaterialMap().begin()->first;
    tagMILLPARAM saved;
    saved.Rough = {9000, 480, 480, 1.2, 0.8, 0.3, 0};
    saved.Finish = {10000, 300, 300, 0.9, 0.4, 0, 0};
    ASSERT_TRUE(CLibraryManager::GetInstance()->SaveMillParam(QStringLiteral("Flat 3.0mm"), material, saved));
    const QStringList calculated = Shown(Calculated(Pocket(), material));
    // The checks below tell saved from calculated values by the texts alone, so the two sets must
    // differ or every check would pass whichever set is shown.
    ASSERT_NE(calculated, Shown(saved));

    for (const int useSaved : {1, 0}) {
        SCOPED_TRACE(useSaved);
        // With 1 the dialog opens on the saved conditions. With 0 it opens on the calculated ones
        // and merely offers the saved ones through Load.
        prefs->UseSavedSetting = useSaved;
        // Needed in every round, because the callback ends with "Flat 2.0mm" chosen, a tool that
        // has nothing saved.
        CLibraryManager::GetInstance()->SetCurrentTool(11, QStringLiteral("Flat 3.0mm"));
        RunCutDialog(Pocket(), [&](Dlg& dialog) {
            EXPECT_TRUE(dialog.GetDlgItem(Dlg::IDC_LOAD)->isEnabled());
            EXPECT_EQ(Fields(dialog), useSaved ? Shown(saved) : calculated);
            // Default and then Load are clicked in both rounds, so each set is reached from the
            // other whichever one came first.
            Click(dialog, Dlg::IDC_DEFAULT);
            EXPECT_EQ(Fields(dialog), calculated);
            Click(dialog, Dlg::IDC_LOAD);
            EXPECT_EQ(Fields(dialog), Shown(saved));
            // Another tool has none saved.
            Choose(dialog, Dlg::IDC_TOOL, QStringLiteral("Flat 2.0mm"));
            EXPECT_FALSE(dialog.GetDlgItem(Dlg::IDC_LOAD)->isEnabled());
            // Choosing in the dialog also moves the program's current tool, on which the expected
            // values of the next line depend.
            EXPECT_EQ(CLibraryManager::GetInstance()->GetCurrentToolName(), QStringLiteral("Flat 2.0mm"));
            EXPECT_EQ(Fields(dialog), Shown(Calculated(Pocket(), material)));
        });
    }
    EXPECT_TRUE(messages.messages.empty());
}

// The dialog shows the conditions another running copy of the program saved since this one started,
// and its Save writes the fields the user changed onto what that copy saved meanwhile.
TEST_F(CutDialogTest, ItShowsTheConditionsAnotherCopySavedAndSaveKeepsTheFieldsItDidNotChange)
{
    CLanguageBundleGuard bundle;
    UseMachine(QStringLiteral("Halvo"), DEVICE_NAME_HALVO);
    const QString tool = QStringLiteral("Flat 3.0mm");
    const QString material = CLibraryManager::GetInstance()->GetCurrentMaterialLib()->GetMaterialMap().begin()->first;
    // A second manager on the same data folder plays the other running copy: it shares the files
    // with this one, but nothing held in memory.
    CLibraryManager other;
    other.SelectMachineByDriver(DEVICE_NAME_HALVO);
    ASSERT_TRUE(other.LoadLibraries(DataFolder()));
    tagMILLPARAM saved;
    saved.Rough = {9000, 480, 480, 1.2, 0.8, 0.3, 0};
    saved.Finish = {10000, 300, 300, 0.9, 0.4, 0, 0};
    // Saved after this program had loaded its own libraries. The dialog can thus show these values
    // just by looking at the file again.
    ASSERT_TRUE(other.SaveMillParam(tool, material, saved));
    tagMILLPARAM theirs = saved;
    // Theirs differs from the first save in the roughing feeds alone, 500 instead of 480, and the
    // user below changes the finishing depth alone. With no field in common, the result shows
    // whose value won in each.
    theirs.Rough.XYSpeed = 500;
    theirs.Rough.ZSpeed = 500;

    prefs->UseSavedSetting = 1;
    CLibraryManager::GetInstance()->SetCurrentTool(11, tool);
    RunCutDialog(Pocket(), [&](Dlg& dialog) {
        EXPECT_TRUE(dialog.GetDlgItem(Dlg::IDC_LOAD)->isEnabled());
        EXPECT_EQ(Fields(dialog), Shown(saved));
        // The other copy saves while this dialog is open and still shows 480. This is the moment
        // at which writing back all the shown fields would undo the other copy's work.
        ASSERT_TRUE(other.SaveMillParam(tool, material, theirs));
        Type(dialog, Dlg::IDC_FINISH_ZPITCH, QStringLiteral("0.50"));
        Leave(dialog);
        Click(dialog, Dlg::IDC_SAVE);
    });
    EXPECT_EQ(messages.Ids(), std::vector<int>{Dlg::IDS_SAVED});
    // Their feeds of 500 plus the one field changed here. A save of everything on screen would
    // bring 480 back and fail the comparison.
    tagMILLPARAM expected = theirs;
    expected.Finish.ZPitch = 0.5;
    const CParamMap& held = CLibraryManager::GetInstance()->GetCurrentMillParamLib()->GetParamMap();
    ASSERT_EQ(held.count(MillParamKey(tool, material)), 1u);
    EXPECT_EQ(held.at(MillParamKey(tool, material)), expected);
    // A third manager that starts from the files shows that the merged record was written, and
    // that what this program holds in memory equals what the next start will read.
    CLibraryManager next;
    next.SelectMachineByDriver(DEVICE_NAME_HALVO);
    ASSERT_TRUE(next.LoadLibraries(DataFolder()));
    EXPECT_EQ(next.GetCurrentMillParamLib()->GetParamMap(), held);
}

TEST_F(CutDialogTest, ASaveThatCannotBeWrittenSaysSoAndNotSaved)
{
    CLanguageBundleGuard bundle;
    UseMachine(QStringLiteral("Mill"), DEVICE_NAME_TOBRIN);
    // Nothing can be written into a "User" that is a file.
    ASSERT_TRUE(QDir(UserFolder()).removeRecursively());
    // A file under the folder's name: no folder can be made there and no profile opened below it,
    // whatever rights the user running the tests has. It is opened and closed just to make it
    // exist.
    QFile blocker(UserFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RunCutDialog(Pocket(), [&](Dlg& dialog) {
        Click(dialog, Dlg::IDC_SAVE);
        EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::SaveInTheWay});
        // Load stays off, since the conditions were not kept. Offering them would promise values
        // that the next start could not find.
        EXPECT_FALSE(dialog.GetDlgItem(Dlg::IDC_LOAD)->isEnabled());
    });
}

// A save that was not written leaves nothing behind: after a change of material and back the
// dialog offers no conditions for it, and the next save writes only what was saved.
TEST_F(CutDialogTest, AFailedSaveLeavesNoConditionsBehind)
{
    CLanguageBundleGuard bundle;
    UseMachine(QStringLiteral("Mill"), DEVICE_NAME_TOBRIN);
    prefs->UseSavedSetting = 1;
    const QString file = UserFolder() + QStringLiteral("/mpr_tobrin.xml");
    QString tool;
    QString first;
    RunCutDialog(Pocket(), [&](Dlg& dialog) {
        tool = dialog.GetDlgItemText(Dlg::IDC_TOOL);
        first = dialog.GetDlgItemText(Dlg::IDC_MATERIAL);
        const QStringList materials = Items(dialog, Dlg::IDC_MATERIAL);
        ASSERT_GE(materials.size(), 2);
        const QString other = materials[0] == first ? materials[1] : materials[0];
        // What the fields show with nothing saved. The checks after the failed save compare with
        // this and not with the 0.75 typed in between.
        const QStringList firstCalculated = Fields(dialog);
        const auto saveZPitch = [&](const char* zPitch) {
            Type(dialog, Dlg::IDC_ROUGH_ZPITCH, QLatin1String(zPitch));
            Leave(dialog);
            // Cleared after the field was left and just before the click, so that the recorded
            // messages are those of the save alone.
            messages.messages.clear();
            Click(dialog, Dlg::IDC_SAVE);
        };
        // A change of material and back makes the dialog look up the conditions again. Without it
        // the fields would still show what was typed, whether or not anything was kept.
        const auto awayAndBack = [&](const QString& away, const QString& back) {
            Choose(dialog, Dlg::IDC_MATERIAL, away);
            Choose(dialog, Dlg::IDC_MATERIAL, back);
        };

        // No conditions yet, and "User" a file: no library is made.
        ASSERT_TRUE(QDir(UserFolder()).removeRecursively());
        QFile blocker(UserFolder());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        saveZPitch("0.75");
        EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::SaveInTheWay});
        awayAndBack(other, first);
        EXPECT_FALSE(dialog.GetDlgItem(Dlg::IDC_LOAD)->isEnabled());
        EXPECT_EQ(Fields(dialog), firstCalculated);
        // Not even an empty library may be left: its presence alone would make the program seem to
        // have saved conditions for this machine.
        EXPECT_EQ(CLibraryManager::GetInstance()->GetCurrentMillParamLib(), nullptr);

        // Saved conditions whose file cannot be replaced (a folder in its place): no entry is added.
        ASSERT_TRUE(QFile::remove(UserFolder()));
        // With the blocking file gone the same save succeeds, so there is now one real entry, 0.75
        // for the first material, that the next failure must not disturb.
        saveZPitch("0.75");
        EXPECT_EQ(messages.Ids(), std::vector<int>{Dlg::IDS_SAVED});
        ASSERT_TRUE(QFile::remove(file));
        // A folder with the profile's own name stops the file from being replaced, while the
        // library in memory goes on existing. This is the other way to fail: the entry could be
        // added in memory before the write is known to have failed.
        ASSERT_TRUE(QDir().mkdir(file));
        Choose(dialog, Dlg::IDC_MATERIAL, other);
        const QStringList otherCalculated = Fields(dialog);
        saveZPitch("0.5");
        EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::SaveInTheWay});
        awayAndBack(first, other);
        // The library exists now, so Load being off means that it has no entry for this material:
        // the 0.5 that was refused has not stayed behind.
        EXPECT_FALSE(dialog.GetDlgItem(Dlg::IDC_LOAD)->isEnabled());
        EXPECT_EQ(Fields(dialog), otherCalculated);

        // The folder gone, the next save writes the library anew with what was saved.
        ASSERT_TRUE(QDir().rmdir(file));
        Choose(dialog, Dlg::IDC_MATERIAL, first);
        EXPECT_TRUE(dialog.GetDlgItem(Dlg::IDC_LOAD)->isEnabled());
        // The first material's 0.75 is still held although its file was deleted above, so a failed
        // write did not cost what had been saved before.
        EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_ROUGH_ZPITCH), QStringLiteral("0.75"));
        saveZPitch("0.8");
        EXPECT_EQ(messages.Ids(), std::vector<int>{Dlg::IDS_SAVED});
    });
    tagMILLPARAMSPEC written;
    ASSERT_TRUE(ReadMillParamProfile(file, written));
    // The file is read back from disk. One entry means that the failed 0.5 for the other material
    // was not carried along by the later save, and 0.8 that this save replaced the earlier 0.75.
    ASSERT_EQ(written.ParamMap.size(), 1u);
    EXPECT_EQ(written.ParamMap.begin()->first, MillParamKey(tool, first));
    EXPECT_DOUBLE_EQ(written.ParamMap.begin()->second.Rough.ZPitch, 0.8);
}

// A shipped material's name follows the interface language; its saved conditions do not depend on
// it: saved in English, they are offered and applied in Japanese, and a save there replaces them.
TEST_F(CutDialogTest, SavedConditionsServeEveryInterfaceLanguage)
{
    // The queue is added once, here, and each session below loads the machine again. The shorter
    // UseMachine of the other tests is not used, since the sessions repeat in one test.
    AddQueue(QStringLiteral("Halvo"), DEVICE_NAME_HALVO);
    prefs->UseSavedSetting = 1;
    const QString file = UserFolder() + QStringLiteral("/mpr_halvo.xml");
    QString tool;
    QString english;
    // Opens the cut dialog in language on ABS (string 2012) with the tool the English session chose.
    const auto onAbs = [&](int language, const std::function<void(Dlg&)>& act) {
        CLanguageBundleGuard bundle(language);
        // Loaded after the bundle is in place, because the shipped materials take their names from
        // it. In the other order the Japanese session would still list the English names.
        LoadMachine(QStringLiteral("Halvo"), DEVICE_NAME_HALVO);
        RunCutDialog(Pocket(), [&](Dlg& dialog) {
            // The first session starts with no tool noted and keeps the one it opens with. The
            // later ones choose that same tool, since conditions are kept for a pair of tool and
            // material.
            if (!tool.isEmpty())
                Choose(dialog, Dlg::IDC_TOOL, tool);
            Choose(dialog, Dlg::IDC_MATERIAL, CResourceModule::LoadString(2012));
            act(dialog);
        });
        // Without this a dialog that failed to open would skip all the checks in act, and the test
        // would pass.
        EXPECT_TRUE(m_dialogShown);
    };
    const auto saveZPitch = [&](Dlg& dialog, const char* zPitch) {
        Type(dialog, Dlg::IDC_ROUGH_ZPITCH, QLatin1String(zPitch));
        Leave(dialog);
        Click(dialog, Dlg::IDC_SAVE);
    };
    // Reads the file afresh at each call and returns all its entries, so that comparing the whole
    // map also catches a second entry under another name.
    const auto savedZPitches = [&] {
        tagMILLPARAMSPEC written;
        EXPECT_TRUE(ReadMillParamProfile(file, written));
        std::map<QString, double> zPitches;
        for (const auto& [key, param] : written.ParamMap)
            zPitches[key] = param.Rough.ZPitch;
        return zPitches;
    };

    onAbs(1033, [&](Dlg& dialog) {
        tool = dialog.GetDlgItemText(Dlg::IDC_TOOL);
        english = dialog.GetDlgItemText(Dlg::IDC_MATERIAL);
        saveZPitch(dialog, "0.77");
    });
    ASSERT_EQ(savedZPitches(), (std::map<QString, double>{{MillParamKey(tool, english), 0.77}}));

    onAbs(1041, [&](Dlg& dialog) {
        // The names must really differ between the two languages. If they were equal, finding the
        // conditions by the shown name would be enough and the test would show nothing.
        EXPECT_NE(dialog.GetDlgItemText(Dlg::IDC_MATERIAL), english);
        EXPECT_TRUE(dialog.GetDlgItem(Dlg::IDC_LOAD)->isEnabled());
        EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_ROUGH_ZPITCH), QStringLiteral("0.77"));
        // The fields opened on the saved 0.77. Going to the calculated values and back shows that
        // Load finds the entry too, and not the opening alone.
        Click(dialog, Dlg::IDC_DEFAULT);
        EXPECT_NE(dialog.GetDlgItemText(Dlg::IDC_ROUGH_ZPITCH), QStringLiteral("0.77"));
        Click(dialog, Dlg::IDC_LOAD);
        EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_ROUGH_ZPITCH), QStringLiteral("0.77"));
        SaveScreenshot(dialog, 1041, QStringLiteral("dialog-1010-cut-saved-in-english"));
        saveZPitch(dialog, "0.66");
        EXPECT_TRUE(dialog.GetDlgItem(Dlg::IDC_LOAD)->isEnabled());
    });
    // One entry, under the name it was first saved with.
    EXPECT_EQ(savedZPitches(), (std::map<QString, double>{{MillParamKey(tool, english), 0.66}}));

    // Back in English the value saved from the Japanese session is shown, so the replacement works
    // in both directions.
    onAbs(1033, [&](Dlg& dialog) { EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_ROUGH_ZPITCH), QStringLiteral("0.66")); });
    EXPECT_EQ(messages.Ids(), (std::vector<int>{Dlg::IDS_SAVED, Dlg::IDS_SAVED}));
}

// The last material used is kept by the name the interface showed (as settings written before
// hold it) and found again after a start in the other language, in both directions.
TEST_F(CutDialogTest, LastMaterialUsedIsFoundInEveryInterfaceLanguage)
{
    AddQueue(QStringLiteral("Halvo"), DEVICE_NAME_HALVO);
    files.answer = dir.filePath(QStringLiteral("job.prn"));
    const struct
    {
        int saved;
        int shown;
    } cases[] = {{1041, 1033}, {1033, 1041}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        {
            // The guard sits in a block of its own, so that the first language is gone before the
            // second one is loaded below.
            CLanguageBundleGuard bundle(c.saved);
            LoadMachine(QStringLiteral("Halvo"), DEVICE_NAME_HALVO);
            const QString balsa = CResourceModule::LoadString(2007);
            EXPECT_EQ(RunCutDialog(Pocket(), [&](Dlg& dialog) {
                          Choose(dialog, Dlg::IDC_MATERIAL, balsa);
                          Click(dialog, Dlg::IDOK);
                      }),
                      Dlg::IDOK);
            // The setting holds the name as the first language shows it, so the second session has
            // to match a name that its own list does not contain.
            EXPECT_EQ(prefs->GetSelectMaterial(), balsa);
        }
        CLanguageBundleGuard bundle(c.shown);
        LoadMachine(QStringLiteral("Halvo"), DEVICE_NAME_HALVO);
        RunCutDialog(Pocket(), [&](Dlg& dialog) {
            EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_MATERIAL), CResourceModule::LoadString(2007));
            // The id is compared as well as the text, so the entry found is tied to the right
            // material record and not just shown under the right name.
            EXPECT_EQ(Combo(dialog, Dlg::IDC_MATERIAL)->currentData().toInt(),
                      CLibraryManager::GetInstance()->GetCurrentMaterialLib()->GetMaterialMap().at(
                          CResourceModule::LoadString(2007)).MaterialID);
            SaveScreenshot(dialog, c.shown, QStringLiteral("dialog-1010-cut-last-material-from-another-language"));
        });
        EXPECT_TRUE(m_dialogShown);
    }
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(CutDialogTest, StockerChoiceAlwaysNamesAPlaceOfTheMachine)
{
    CLanguageBundleGuard bundle;
    UseMachine(QStringLiteral("Halvo"), DEVICE_NAME_HALVO);
    files.answer = dir.filePath(QStringLiteral("job.prn"));
    // A saved number the six-place magazine does not have takes the first place.
    const struct
    {
        int saved;
        const char* shown;
    } cases[] = {{0, "1"}, {-3, "1"}, {6, "6"}, {7, "1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        // The places run from 1 to 6. So 0, -3 and 7 all fall back to 1, while 6, the last one,
        // must stand; it would fail if the upper bound were taken as exclusive.
        prefs->StockerNo = c.saved;
        RunCutDialog(Pocket(), [&](Dlg& dialog) { EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_STOCKER), QLatin1String(c.shown)); });
    }
    int chosen = 0;
    EXPECT_EQ(RunCutDialog(Pocket(), [&](Dlg& dialog) {
                  Choose(dialog, Dlg::IDC_STOCKER, QStringLiteral("3"));
                  Click(dialog, Dlg::IDC_TO_FILE);
                  Click(dialog, Dlg::IDOK);
                  chosen = dialog.m_nStockerNo;
              }),
              Dlg::IDOK);
    EXPECT_EQ(chosen, 3);
    // The confirmed choice is stored as well as handed to the cut. The preference still held 7
    // from the last case, so the 3 can come from this run alone.
    EXPECT_EQ(prefs->StockerNo, 3);
}

TEST_F(CutDialogTest, MachineWithoutStockerChoosesNone)
{
    CLanguageBundleGuard bundle;
    UseMachine(QStringLiteral("Mill"), DEVICE_NAME_TOBRIN);
    files.answer = dir.filePath(QStringLiteral("job.prn"));
    // A place remembered from some other machine, which this one has no use for.
    prefs->StockerNo = 2;
    // Starts at -1 so that the 0 expected below can come from the dialog alone.
    int chosen = -1;
    RunCutDialog(Pocket(), [&](Dlg& dialog) {
        EXPECT_FALSE(Combo(dialog, Dlg::IDC_STOCKER)->isEnabled());
        EXPECT_FALSE(dialog.GetDlgItem(3340)->isEnabled());
        EXPECT_EQ(Combo(dialog, Dlg::IDC_STOCKER)->count(), 0);
        Click(dialog, Dlg::IDC_TO_FILE);
        Click(dialog, Dlg::IDOK);
        chosen = dialog.m_nStockerNo;
    });
    EXPECT_EQ(chosen, 0);
    // The cut went through, yet the remembered place is not overwritten with 0: it is still there
    // for the next machine that has a stocker.
    EXPECT_EQ(prefs->StockerNo, 2);
}

TEST_F(CutDialogTest, ARememberedToolTheShapeDoesNotTakeGivesWayToTheFirst)
{
    CLanguageBundleGuard bundle;
    UseMachine(QStringLiteral("Mill"), DEVICE_NAME_TOBRIN);
    // A chamfer tool, while the plain pocket takes straight ones, so the remembered choice is not
    // in the dialog's list.
    CLibraryManager::GetInstance()->SetCurrentTool(21, QStringLiteral("V-Cutter 60"));
    RunCutDialog(Pocket(), [&](Dlg& dialog) {
        EXPECT_EQ(Combo(dialog, Dlg::IDC_TOOL)->currentIndex(), 0);
        const QString first = Combo(dialog, Dlg::IDC_TOOL)->itemText(0);
        // The program's current tool must move along with the list. If it stayed on the chamfer
        // tool, the conditions would be calculated for a tool other than the one shown.
        EXPECT_EQ(CLibraryManager::GetInstance()->GetCurrentToolName(), first);
        EXPECT_EQ(CLibraryManager::GetInstance()->GetCurrentToolID(), Combo(dialog, Dlg::IDC_TOOL)->itemData(0).toInt());
    });
}

TEST_F(CutDialogTest, WithoutAToolForTheShapeTheCutEndsWith4040)
{
    CLanguageBundleGuard bundle;
    // Both chamfer tools hidden by the user.
    WriteUserTool(QStringLiteral("V-Cutter 60"), 21, TOOL_TYPE_CHAMFER, 3.0, 12.0, 0, 60.0);
    // Written before the machine is set up, so that the library loads them. Both carry the ids of
    // the chamfer tools and a show flag of 0, which leaves a chamfer with no tool to offer.
    WriteUserTool(QStringLiteral("V-Cutter 90"), 22, TOOL_TYPE_CHAMFER, 3.0, 12.0, 0, 90.0);
    UseMachine(QStringLiteral("Mill"), DEVICE_NAME_TOBRIN);
    EXPECT_EQ(RunCutDialog(Pocket(true), [](Dlg&) {}), Dlg::IDCANCEL);
    EXPECT_FALSE(m_dialogShown);
    EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::NoToolForOperation});
}

TEST_F(CutDialogTest, CutChecksTheFieldsThenTheToolAndStaysOpenWhenTheToolCannotCut)
{
    CLanguageBundleGuard bundle;
    UseMachine(QStringLiteral("Mill"), DEVICE_NAME_TOBRIN);
    // 10 mm deep: the 1 mm tool reaches 6 mm, the 3 mm tool 18 mm.
    const int result = RunCutDialog(Pocket(false, false, 10), [&](Dlg& dialog) {
        Choose(dialog, Dlg::IDC_TOOL, QStringLiteral("Flat 1.0mm"));
        Overwrite(dialog, Dlg::IDC_ROUGH_ZPITCH, QStringLiteral("12x"));
        // Cleared after the setup, so that a message from choosing the tool or setting the text
        // would not be counted with those of the clicks.
        messages.messages.clear();
        Click(dialog, Dlg::IDOK);
        // Both faults are present, an unreadable depth of cut and a tool that is too short. The
        // field alone is reported, as the tool is judged once the fields can be read.
        EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::EnterNumber});
        Overwrite(dialog, Dlg::IDC_ROUGH_ZPITCH, QStringLiteral("0.1"));
        Click(dialog, Dlg::IDOK);
        EXPECT_EQ(messages.Ids(), (std::vector<int>{MessageId::EnterNumber, MessageId::ToolCannotCutDepth}));
        EXPECT_FALSE(dialog.IsEnded());
        // The 3 mm tool reaches 18 mm, more than the 10 mm needed, so the same dialog can go on to
        // cut after a change of tool.
        Choose(dialog, Dlg::IDC_TOOL, QStringLiteral("Flat 3.0mm"));
        Click(dialog, Dlg::IDOK);
    });
    EXPECT_EQ(result, Dlg::IDOK);
    // Still the two messages from the refused clicks, so the last OK passed without a word.
    EXPECT_EQ(messages.Ids().size(), 2u);
}

TEST_F(CutDialogTest, DrumoOffersOnlyToolsItsShankHolds)
{
    CLanguageBundleGuard bundle;
    // The shank is 3.175 mm across; user and chamfer tools of any width are offered.
    WriteUserTool(QStringLiteral("Flat 3.175"), 41, TOOL_TYPE_STRAIGHT, 3.175);
    // A thousandth of a millimetre above the limit, against 3.175 exactly on it. The pair shows
    // that the limit itself is allowed and that no tolerance lets the wider tool in.
    WriteUserTool(QStringLiteral("Flat 3.176"), 42, TOOL_TYPE_STRAIGHT, 3.176);
    WriteUserTool(QStringLiteral("Own 8"), USER_TOOL_ID, TOOL_TYPE_STRAIGHT, 8.0);
    WriteUserTool(QStringLiteral("V 6"), 43, TOOL_TYPE_CHAMFER, 6.0, 12.0, 1, 45.0);
    UseMachine(QStringLiteral("Drumo"), DEVICE_NAME_DRUMO);
    for (const bool chamfer : {false, true}) {
        RunCutDialog(Pocket(chamfer), [&](Dlg& dialog) {
            const QStringList tools = Items(dialog, Dlg::IDC_TOOL);
            if (chamfer) {
                // The chamfer list must equal the library's full list. ToolNames knows nothing of
                // the shank, so a width limit applied to chamfer tools would make the lists differ
                // by "V 6".
                EXPECT_EQ(tools, ToolNames(TOOL_TYPE_CHAMFER));
                EXPECT_TRUE(tools.contains(QStringLiteral("V 6")));
                return;
            }
            for (const char* offered : {"Flat 3.175", "Own 8", "Flat 3.0mm", "Flat 1.0mm"})
                EXPECT_TRUE(tools.contains(QLatin1String(offered))) << offered;
            for (const char* refused : {"Flat 3.176", "Flat 6.0mm"})
                EXPECT_FALSE(tools.contains(QLatin1String(refused))) << refused;
        });
    }
}

TEST_F(CutDialogTest, AFailedCalculationSays4029AndShowsNoHalfValues)
{
    CLanguageBundleGuard bundle;
    // The last argument is the length of the cutting edge. With 0 the conditions cannot be
    // calculated, while the tool itself is valid enough to be listed and chosen.
    WriteUserTool(QStringLiteral("No length"), USER_TOOL_ID, TOOL_TYPE_STRAIGHT, 3.0, 0.0);
    UseMachine(QStringLiteral("Mill"), DEVICE_NAME_TOBRIN);
    // Made current before the dialog opens, so the calculation fails during opening, when the
    // fields have no earlier values to fall back on.
    CLibraryManager::GetInstance()->SetCurrentTool(USER_TOOL_ID, QStringLiteral("No length"));
    RunCutDialog(Pocket(), [&](Dlg& dialog) {
        EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_TOOL), QStringLiteral("No length"));
        EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::CalculationFailed});
        // Compared with a record that nothing was calculated into. Values reached before the
        // failure must not show, since the user could take them for finished conditions.
        EXPECT_EQ(Fields(dialog), Shown(tagMILLPARAM{}));
        // Another tool calculates again.
        Choose(dialog, Dlg::IDC_TOOL, QStringLiteral("Flat 3.0mm"));
        // The count stays at the one message from the opening, so the second calculation succeeded
        // and did not repeat the old failure.
        EXPECT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(Fields(dialog), Shown(Calculated(Pocket(), dialog.GetDlgItemText(Dlg::IDC_MATERIAL))));
    });
}

// Stop, Cut and the order of the two questions, for each target, are tried from the main window
// (CutRoadTest).
TEST_F(CutDialogTest, OnlyAChamferToolIsAskedForTheDepth)
{
    CLanguageBundleGuard bundle;
    UseMachine(QStringLiteral("Halvo"), DEVICE_NAME_HALVO);
    files.answer = dir.filePath(QStringLiteral("job.prn"));
    // The scripted answer to the depth question is to go on, so that OK can end the dialog.
    depths.answer = true;
    // To the machine: the job's target is the empty text.
    EXPECT_EQ(RunCutDialog(Pocket(true), [&](Dlg& dialog) {
        Click(dialog, Dlg::IDOK);
        EXPECT_EQ(dialog.GetOutputFile(), QString());
        // QString tells an empty text from a null one. The target here is present and empty, so
        // code that asks isNull must not take a job for the machine to be one without a target.
        EXPECT_FALSE(dialog.GetOutputFile().isNull());
    }), Dlg::IDOK);
    EXPECT_EQ(depths.asked.size(), 1u);
    EXPECT_TRUE(files.requests.empty());
    // A straight tool, to a file: no question.
    EXPECT_EQ(RunCutDialog(Pocket(), [&](Dlg& dialog) {
        Click(dialog, Dlg::IDC_TO_FILE);
        Click(dialog, Dlg::IDOK);
    }), Dlg::IDOK);
    // The list of depth questions still has the single entry from the chamfer run, so the straight
    // tool added none, while the file question was asked once.
    EXPECT_EQ(depths.asked.size(), 1u);
    EXPECT_EQ(files.requests.size(), 1u);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(CutDialogTest, AMachineOnAFilePortAlwaysWritesAFile)
{
    CLanguageBundleGuard bundle;
    UseMachine(QStringLiteral("Demo"), DEVICE_NAME_HALVO, QStringLiteral("file:///dev/null"));
    files.answer = dir.filePath(QStringLiteral("job.prn"));
    const int result = RunCutDialog(Pocket(), [&](Dlg& dialog) {
        EXPECT_TRUE(dialog.m_bPortIsFile);
        EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_PORT), QStringLiteral("file:///dev/null"));
        // The box for writing to a file is not ticked. The port alone sends the job to a file, and
        // the question comes all the same.
        EXPECT_FALSE(dialog.GetDlgItemAs<QAbstractButton>(Dlg::IDC_TO_FILE)->isChecked());
        Click(dialog, Dlg::IDOK);
        EXPECT_EQ(dialog.GetOutputFile(), files.answer);
        EXPECT_TRUE(dialog.OutputGoesToFile());
    });
    EXPECT_EQ(result, Dlg::IDOK);
    EXPECT_EQ(files.requests.size(), 1u);
}

TEST_F(CutDialogTest, CancellingTheFileQuestionCancelsTheCutButKeepsTheChoices)
{
    CLanguageBundleGuard bundle;
    UseMachine(QStringLiteral("Halvo"), DEVICE_NAME_HALVO);
    QString material;
    const int result = RunCutDialog(Pocket(), [&](Dlg& dialog) {
        Choose(dialog, Dlg::IDC_TOOL, QStringLiteral("Flat 2.0mm"));
        material = Combo(dialog, Dlg::IDC_MATERIAL)->itemText(2);
        Choose(dialog, Dlg::IDC_MATERIAL, material);
        Choose(dialog, Dlg::IDC_STOCKER, QStringLiteral("5"));
        Click(dialog, Dlg::IDC_TO_FILE);
        // No answer was set for the file question, which the scripted chooser returns as a cancel.
        // The choices above were made in the dialog and OK was clicked, so they count although the
        // cut does not go on.
        Click(dialog, Dlg::IDOK);
    });
    EXPECT_EQ(result, Dlg::IDCANCEL);
    EXPECT_EQ(prefs->GetSelectTool(), QStringLiteral("Flat 2.0mm"));
    EXPECT_EQ(prefs->GetSelectMaterial(), material);
    // Tool, material and place were all stored before the question was answered. Storing them
    // after it would lose them here.
    EXPECT_EQ(prefs->StockerNo, 5);
    EXPECT_EQ(CLibraryManager::GetInstance()->GetCurrentMaterialLib()->GetSelectedMaterial(), material);

    // The question: Output.prn, printer files or all files, the bundle's title.
    ASSERT_EQ(files.requests.size(), 1u);
    // The recorded request shows what the user would have been offered, without a real file dialog
    // on the screen.
    const SaveFileRequest& asked = files.requests[0];
    EXPECT_EQ(asked.defaultName, QStringLiteral("Output.prn"));
    EXPECT_EQ(asked.defaultSuffix, QStringLiteral("prn"));
    EXPECT_EQ(asked.title, CResourceModule::LoadString(Dlg::IDS_SAVE_AS));
    EXPECT_EQ(asked.nameFilters, QStringList({"Printer Files (*.prn)", "All Files (*.*)"}));
}

TEST_F(CutDialogTest, TheSaveDialogOffersOutputPrnAmongPrinterFiles)
{
    CLanguageBundleGuard bundle;
    UseMachine(QStringLiteral("Mill"), DEVICE_NAME_TOBRIN);
    // The program's own save dialog instead of the script.
    IFileChooser* scripted = SetFileChooser(nullptr);
    const QString chosen = dir.filePath(QStringLiteral("chosen"));
    QString title;
    QStringList filters;
    QStringList offered;
    const int result = RunCutDialog(Pocket(), [&](Dlg& dialog) {
        // Must exist before OK is clicked: the file dialog runs inside that click, which does not
        // return until the dialog is closed. The watcher's timer fires in that inner event loop
        // and answers it.
        const TWhenShown<QFileDialog> answering([&](QFileDialog& files) {
            title = files.windowTitle();
            filters = files.nameFilters();
            offered = files.selectedFiles();
            files.selectFile(chosen);
            // QFileDialog declares accept as protected, while in QDialog it is public. The cast
            // makes the call possible, and being virtual it still runs the file dialog's own
            // version.
            static_cast<QDialog&>(files).accept();
        });
        Click(dialog, Dlg::IDC_TO_FILE);
        Click(dialog, Dlg::IDOK);
        EXPECT_TRUE(answering.Happened());
        // A name typed without an extension gets ".prn".
        EXPECT_EQ(dialog.GetOutputFile(), chosen + QStringLiteral(".prn"));
    });
    // Put back before the checks, so that a failing ASSERT cannot return early with the program's
    // own chooser still in place.
    SetFileChooser(scripted);
    EXPECT_EQ(result, Dlg::IDOK);
    EXPECT_EQ(title, CResourceModule::LoadString(Dlg::IDS_SAVE_AS));
    EXPECT_EQ(filters, QStringList({"Printer Files (*.prn)", "All Files (*.*)"}));
    ASSERT_EQ(offered.size(), 1);
    EXPECT_TRUE(offered[0].endsWith(QStringLiteral("/Output.prn")));
}

TEST(FileFilterList, DescriptionsShowTheirPatternsOnce)
{
    // Descriptions and patterns alternate between the bars, and the end may carry one bar or two.
    // A description that already shows its pattern is left as it is, while "Jobs" gets its
    // patterns added, with the semicolon turned into a space as Qt expects.
    EXPECT_EQ(FileFilterList(QStringLiteral("Printer Files (*.prn)|*.prn|All Files (*.*)|*.*||")),
              QStringList({"Printer Files (*.prn)", "All Files (*.*)"}));
    EXPECT_EQ(FileFilterList(QStringLiteral("Jobs|*.prn;*.txt|")), QStringList({"Jobs (*.prn *.txt)"}));
    EXPECT_EQ(FileFilterList(QString()), QStringList());
}

TEST_F(CutDialogTest, EnterAndEscActOnlyFromAButton)
{
    CLanguageBundleGuard bundle;
    UseMachine(QStringLiteral("Mill"), DEVICE_NAME_TOBRIN);
    const int result = RunCutDialog(Pocket(), [&](Dlg& dialog) {
        QLineEdit* feed = Edit(dialog, Dlg::IDC_ROUGH_FEED);
        feed->setFocus();
        // Both Enter keys and Esc from within a field must do nothing, so that a key hit while
        // typing numbers can neither start a cut nor throw the entries away.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(feed, key);
        ServePendingEvents();
        EXPECT_FALSE(dialog.IsEnded());
        EXPECT_TRUE(messages.messages.empty());
        // Enter presses the button that has the focus.
        auto* save = dialog.GetDlgItemAs<QAbstractButton>(Dlg::IDC_SAVE);
        save->setFocus();
        QTest::keyClick(save, Qt::Key_Return);
        EXPECT_EQ(messages.Ids(), std::vector<int>{Dlg::IDS_SAVED});
        // From a button Esc does end the dialog, and the result below shows that it counts as
        // Cancel. The save done just before does not change that.
        QTest::keyClick(save, Qt::Key_Escape);
        EXPECT_TRUE(dialog.IsEnded());
    });
    EXPECT_EQ(result, Dlg::IDCANCEL);
}

TEST_F(CutDialogTest, TheDepthDialogShowsTheDepthAndStopKeepsTheCutDialogOpen)
{
    CLanguageBundleGuard bundle;
    UseMachine(QStringLiteral("Halvo"), DEVICE_NAME_HALVO);
    CChamferDepthConfirmation realQuestion;
    // Puts the real question in place of the fixture's scripted one. The earlier service is kept
    // and set back at the end, as realQuestion is a local that ends with this test.
    IConfirmationService* previous = SetConfirmationService(&realQuestion);
    files.answer = dir.filePath(QStringLiteral("job.prn"));
    // Every pairing of millimetres or inches with machine or file, since neither the wording nor
    // the behaviour of Stop may depend on the target.
    for (const std::pair<int, bool>& target : {std::pair{0, false}, {1, false}, {0, true}, {1, true}}) {
        const int unit = target.first;
        const bool toFile = target.second;
        SCOPED_TRACE(testing::Message() << "unit " << unit << (toFile ? ", to a file" : ", to the machine"));
        CUnitGuard units(unit);
        const int result = RunCutDialog(Pocket(true), [&](Dlg& dialog) {
            const CToolLib* tool = CLibraryManager::GetInstance()->GetCurrentTool();
            if (toFile)
                Click(dialog, Dlg::IDC_TO_FILE);
            QString shown;
            // Stop is tried first, as it has to leave the cut dialog open for the second round; OK
            // then ends it. In the other order there would be no dialog left to test.
            for (const int button : {CFormDialog::IDCANCEL, CFormDialog::IDOK}) {
                // A new watcher for each round, because one acts a single time. It is made before
                // the click, since the question is modal and holds the click until it is answered.
                const TWhenShown<CChamferDepthMessageDlg> answering([&](CChamferDepthMessageDlg& question) {
                    shown = question.GetDlgItemText(CChamferDepthMessageDlg::IDC_MESSAGE);
                    EXPECT_FALSE(question.GetDlgItemAs<QLabel>(CChamferDepthMessageDlg::IDC_PICTURE)->pixmap().isNull());
                    if (toFile)
                        SaveScreenshot(question, 1033,
                                       QStringLiteral("dialog-169-depth-to-file-%1").arg(unit ? "inch" : "mm"));
                    QTest::mouseClick(question.GetDlgItem(button), Qt::LeftButton);
                });
                Click(dialog, Dlg::IDOK);
                EXPECT_TRUE(answering.Happened());
                EXPECT_EQ(dialog.IsEnded(), button == CFormDialog::IDOK);
            }
            CAbstractParamManager record;
            // The expected depth is that of a chamfer 1 mm wide, worked out from the tool's own
            // angle, so the text follows the profile instead of a fixed number.
            record.m_dChamferWidth = 1;
            EXPECT_EQ(shown, FormatChamferDepthMessage(record.GetChamferMinDepth(tool->m_Spec.RadiusAngle),
                                                       CLengthUnit(unit == 1)));
            // The expected text comes from the same formatter that the dialog may use, so the unit
            // is also checked by itself: a formatter that ignored the unit would pass the
            // comparison above.
            EXPECT_TRUE(shown.contains(unit == 1 ? QStringLiteral(" inch") : QStringLiteral(" mm")));
        });
        EXPECT_EQ(result, Dlg::IDOK);
    }
    SetConfirmationService(previous);
    EXPECT_TRUE(messages.messages.empty());
}

// The cut dialog and the depth dialog in both languages, for review.
TEST_F(CutDialogTest, Screenshots)
{
    WriteUserTool(QStringLiteral("My 2.5mm end mill"), USER_TOOL_ID, TOOL_TYPE_STRAIGHT, 2.5);
    AddQueue(QStringLiteral("Halvo"), DEVICE_NAME_HALVO);
    for (const int language : {1033, 1041}) {
        // One bundle per round, freed at the end of it. The machine is loaded inside the round, so
        // that its names match the language of the picture.
        CLanguageBundleGuard bundle(language);
        // The material names come from the bundle.
        LoadMachine(QStringLiteral("Halvo"), DEVICE_NAME_HALVO);
        RunCutDialog(Pocket(), [&](Dlg& dialog) {
            Choose(dialog, Dlg::IDC_TOOL, QStringLiteral("My 2.5mm end mill"));
            SaveScreenshot(dialog, language, QStringLiteral("dialog-1010-cut"));
        });
        CChamferDepthMessageDlg question(1.1547);
        // Made before DoModal, which does not return until the box ends. The watcher takes the
        // picture and then ends the box, so the loop can go on to the next language.
        const TWhenShown<CChamferDepthMessageDlg> shooting([&](CChamferDepthMessageDlg& shown) {
            SaveScreenshot(shown, language, QStringLiteral("dialog-169-depth"));
            shown.EndDialog(CFormDialog::IDCANCEL);
        });
        question.DoModal();
    }
    EXPECT_TRUE(messages.messages.empty());
}

} // namespace
