#include "app/editors/BmpListCtrl.h"
#include "app/editors/ToolSetDlg.h"
#include "common/MessageIds.h"
#include "tests/app/EditorFixture.h"
#include "tests/libraries/FileSystemQuirks.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <cmath>

namespace {

const QString kUserTool = QStringLiteral("Mill A");
const QString kFoam = QStringLiteral("Foam");

class ToolSetDlgTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // A user end mill of a quarter inch, with cutting conditions saved for it.
        tagTOOLSPEC tool = libraries()->ToolLibs()[0]->m_Spec;
        tool.ToolName = kUserTool;
        tool.ToolID = USER_TOOL_ID;
        tool.ToolType = TOOL_TYPE_STRAIGHT;
        tool.Diameter = 6.35;
        tool.Flute = 4;
        ASSERT_TRUE(WriteToolProfile(User() + QStringLiteral("/tol_Mill A.xml"), tool));
        Reload();
        ASSERT_TRUE(libraries()->SaveMillParam(kUserTool, kFoam, Conditions(5000)));
        before = UserFiles();
        messages.messages.clear();
    }

    // Runs the dialog; act runs on it once shown and ends it.
    int Run(const std::function<void(CToolSetDlg&)>& act, bool inch = false)
    {
        CToolSetDlg dialog(inch);
        const TWhenShown<CToolSetDlg> acting([&](CToolSetDlg& shown) {
            list = shown.GetDlgItemAs<CBmpListCtrl>(CToolSetDlg::IDC_TOOL_LIST);
            Activate(shown);
            act(shown);
        });
        const int result = dialog.DoModal();
        tools.clear();
        for (const CToolLib* tool : dialog.Tools())
            tools[tool->GetToolName()] = tool->m_Spec;
        return result;
    }

    int Row(const QString& name) const
    {
        const auto rows = list->findItems(name, Qt::MatchExactly);
        EXPECT_EQ(rows.size(), 1) << name.toStdString();
        return rows.isEmpty() ? -1 : list->row(rows[0]);
    }
    void ClickRow(const QString& name, const QPoint& offset = QPoint(100, 13))
    {
        list->scrollToItem(list->item(Row(name)));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(Row(name))).topLeft() + offset);
    }
    void ClickCheck(const QString& name) { ClickRow(name, QPoint(12, 13)); }

    static QString Text(CToolSetDlg& dialog, int id) { return dialog.GetDlgItemText(id); }
    static QWidget* Item(CToolSetDlg& dialog, int id) { return dialog.GetDlgItem(id); }
    static bool ReadOnly(CToolSetDlg& dialog, int id) { return dialog.GetDlgItemAs<QLineEdit>(id)->isReadOnly(); }

    // Copies the tool shown; the copy is selected.
    static void Copy(CToolSetDlg& dialog) { Click(Item(dialog, CToolSetDlg::IDC_COPY)); }

    static tagTOOLSPEC& HeldTool(const QString& name)
    {
        return libraries()->ToolLibs().FindFirst([&](const CToolLib& t) { return t.GetToolName() == name; })->m_Spec;
    }

    Files before;
    CBmpListCtrl* list = nullptr;
    std::map<QString, tagTOOLSPEC> tools;
};

TEST_F(ToolSetDlgTest, ListsEveryToolWithItsCheckAndShowsShippedToolsReadOnly)
{
    for (const int language : {1033, 1041}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(CResourceModule::Load(BuildBinDir() + QStringLiteral("/%1.dll").arg(language)));
        Run(
            [&](CToolSetDlg& dialog) {
                ASSERT_EQ(list->count(), 9);
                EXPECT_EQ(list->GetItemText(0), QStringLiteral("Flat 3.0mm"));
                EXPECT_EQ(list->GetItemText(8), kUserTool);
                EXPECT_EQ(list->GetItemState(0), 2);
                EXPECT_EQ(Text(dialog, CToolSetDlg::IDC_DIAMETER), QStringLiteral("0.1181"));
                EXPECT_EQ(Text(dialog, CToolSetDlg::IDC_UNIT_FIRST), CResourceModule::LoadString(1328));
                for (const int id : {CToolSetDlg::IDC_NAME, CToolSetDlg::IDC_DIAMETER, CToolSetDlg::IDC_FLUTES})
                    EXPECT_TRUE(ReadOnly(dialog, id)) << id;
                EXPECT_FALSE(Item(dialog, CToolSetDlg::IDC_TYPE)->isEnabled());
                EXPECT_FALSE(Item(dialog, CToolSetDlg::IDC_DELETE)->isEnabled());
                EXPECT_FALSE(Item(dialog, CToolSetDlg::IDC_TIP_ANGLE)->isEnabled());
                const QPixmap straight = dialog.GetDlgItemAs<QLabel>(CToolSetDlg::IDC_PICTURE)->pixmap();
                EXPECT_FALSE(straight.isNull());
                SaveScreenshot(dialog, language, QStringLiteral("tools"));

                // A chamfer tool: its half angle, read-only as the tool is shipped, and its own picture.
                ClickRow(QStringLiteral("V-Cutter 60"));
                EXPECT_TRUE(Item(dialog, CToolSetDlg::IDC_TIP_ANGLE)->isEnabled());
                EXPECT_TRUE(ReadOnly(dialog, CToolSetDlg::IDC_TIP_ANGLE));
                EXPECT_EQ(Text(dialog, CToolSetDlg::IDC_TIP_ANGLE), QStringLiteral("30.0"));
                EXPECT_NE(dialog.GetDlgItemAs<QLabel>(CToolSetDlg::IDC_PICTURE)->pixmap().toImage(), straight.toImage());
                SaveScreenshot(dialog, language, QStringLiteral("tools-chamfer"));

                ClickRow(kUserTool);
                EXPECT_FALSE(ReadOnly(dialog, CToolSetDlg::IDC_NAME));
                EXPECT_TRUE(Item(dialog, CToolSetDlg::IDC_TYPE)->isEnabled());
                EXPECT_TRUE(Item(dialog, CToolSetDlg::IDC_DELETE)->isEnabled());
                // A quarter inch, typed without an input method.
                EXPECT_EQ(Text(dialog, CToolSetDlg::IDC_DIAMETER), QStringLiteral("0.2500"));
                EXPECT_FALSE(Item(dialog, CToolSetDlg::IDC_DIAMETER)->testAttribute(Qt::WA_InputMethodEnabled));
                EXPECT_TRUE(Item(dialog, CToolSetDlg::IDC_NAME)->testAttribute(Qt::WA_InputMethodEnabled));
                SaveScreenshot(dialog, language, QStringLiteral("tools-user"));
                Click(Item(dialog, CFormDialog::IDCANCEL));
            },
            true);
    }
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(ToolSetDlgTest, CancelLeavesEverythingAsItWas)
{
    EXPECT_EQ(Run([&](CToolSetDlg& dialog) {
                  ClickCheck(QStringLiteral("Flat 1.0mm"));
                  ClickRow(kUserTool);
                  TypeAndLeave(Item(dialog, CToolSetDlg::IDC_NAME), QStringLiteral("Mill B"));
                  TypeAndLeave(Item(dialog, CToolSetDlg::IDC_DIAMETER), QStringLiteral("5"));
                  Copy(dialog);
                  Click(Item(dialog, CFormDialog::IDCANCEL));
              }),
              CFormDialog::IDCANCEL);
    EXPECT_EQ(tools.at(QStringLiteral("Mill B")).Diameter, 5.0);
    EXPECT_EQ(UserFiles(), before);
    EXPECT_EQ(HeldTool(kUserTool).Diameter, 6.35);
    EXPECT_EQ(HeldTool(QStringLiteral("Flat 1.0mm")).ToolShow, 1);
    EXPECT_TRUE(ConditionKeys().contains(kUserTool + QStringLiteral(",Foam")));
}

TEST_F(ToolSetDlgTest, InchesAreShownAndTypedAndPassTheOkCheckAsMillimetresDo)
{
    for (const bool inch : {true, false}) {
        SCOPED_TRACE(inch);
        EXPECT_EQ(Run(
                      [&](CToolSetDlg& dialog) {
                          ClickRow(kUserTool);
                          TypeAndLeave(Item(dialog, CToolSetDlg::IDC_DIAMETER), inch ? QStringLiteral("0.25") : QStringLiteral("6.35"));
                          EXPECT_EQ(Text(dialog, CToolSetDlg::IDC_DIAMETER), inch ? QStringLiteral("0.2500") : QStringLiteral("6.35"));
                          // A 45 degree chamfer tool of four flutes; the angle is read whatever the locale.
                          CCommaLocale comma;
                          Copy(dialog);
                          dialog.GetDlgItemAs<QComboBox>(CToolSetDlg::IDC_TYPE)->setFocus();
                          QTest::keyClick(Item(dialog, CToolSetDlg::IDC_TYPE), Qt::Key_Down);
                          EXPECT_TRUE(Item(dialog, CToolSetDlg::IDC_TIP_ANGLE)->isEnabled());
                          TypeAndLeave(Item(dialog, CToolSetDlg::IDC_TIP_ANGLE), QStringLiteral("45.25"));
                          TypeAndLeave(Item(dialog, CToolSetDlg::IDC_FLUTES), QStringLiteral("4 flutes"));
                          EXPECT_EQ(Text(dialog, CToolSetDlg::IDC_TIP_ANGLE), QStringLiteral("45.2"));
                          EXPECT_EQ(Text(dialog, CToolSetDlg::IDC_FLUTES), QStringLiteral("4"));
                          Click(Item(dialog, CFormDialog::IDOK));
                      },
                      inch),
                  CFormDialog::IDOK);
        EXPECT_NEAR(HeldTool(kUserTool).Diameter, 6.35, 1e-12);
        const tagTOOLSPEC& chamfer = HeldTool(QStringLiteral("Copy of Mill A"));
        EXPECT_EQ(chamfer.ToolType, TOOL_TYPE_CHAMFER);
        EXPECT_EQ(chamfer.RadiusAngle, 45.2);
        EXPECT_EQ(chamfer.Flute, 4);
        EXPECT_TRUE(messages.messages.empty());
        // The next round starts from the shipped and the one user tool again.
        QFile::remove(User() + QStringLiteral("/tol_Copy of Mill A.xml"));
        Reload();
    }
}

TEST_F(ToolSetDlgTest, ADrillIsAtMostThreeMillimetresWideInTheUnitShown)
{
    const struct
    {
        bool inch;
        QString accepted;
        QString refused;
        QString limit;
    } cases[] = {
        {false, QStringLiteral("3.00"), QStringLiteral("3.01"), QStringLiteral("3.00mm")},
        {true, QStringLiteral("0.1181"), QStringLiteral("0.1185"), QStringLiteral("0.1181inch")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inch);
        messages.messages.clear();
        Run(
            [&](CToolSetDlg& dialog) {
                ClickRow(QStringLiteral("Drill 2.0mm"));
                Copy(dialog);
                auto* diameter = dialog.GetDlgItemAs<QLineEdit>(CToolSetDlg::IDC_DIAMETER);
                TypeAndLeave(diameter, c.accepted);
                EXPECT_TRUE(messages.messages.empty());
                TypeAndLeave(diameter, c.refused);
                ASSERT_EQ(messages.Ids(), std::vector<int>{MessageId::BladeDiameterTooLarge});
                EXPECT_EQ(messages.messages[0].text, QStringLiteral("Make the blade diameter %1 or less.").arg(c.limit));
                EXPECT_TRUE(diameter->hasFocus());
                // The refused value is not kept, and OK cannot take it.
                Click(Item(dialog, CFormDialog::IDOK));
                EXPECT_FALSE(dialog.IsEnded());
                EXPECT_EQ(messages.messages.size(), 2u);
                Click(Item(dialog, CFormDialog::IDCANCEL));
            },
            c.inch);
        EXPECT_NEAR(tools.at(QStringLiteral("Copy of Drill 2.0mm")).Diameter, 3.0, 1e-3);
    }
}

// A drill too wide is said once until its diameter changes, whatever the user does elsewhere:
// clicks on another field or the picture, the wheel over the type, Copy, other windows. Nothing is
// said while the user is in another window; the first act back says it.
TEST_F(ToolSetDlgTest, ADrillTooWideIsSaidOnceAndNeverWhileTheUserIsAway)
{
    CClosingMessageBoxes boxes;
    Run([&](CToolSetDlg& dialog) {
        ClickRow(QStringLiteral("Drill 2.0mm"));
        Copy(dialog);
        auto* diameter = dialog.GetDlgItemAs<QLineEdit>(CToolSetDlg::IDC_DIAMETER);
        QWidget* blade = Item(dialog, CToolSetDlg::IDC_BLADE_LENGTH);
        const auto click = [](QWidget* widget) {
            QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(4, widget->height() / 2));
            ServePendingEvents();
        };
        diameter->setFocus();
        QTest::keyClick(diameter, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(diameter, QStringLiteral("5"));
        VisitAnotherWindow(&dialog);
        VisitAnotherWindow(&dialog);
        EXPECT_TRUE(boxes.messages.empty());
        EXPECT_EQ(diameter->text(), QStringLiteral("5"));
        click(blade);
        EXPECT_EQ(boxes.Ids(), std::vector<int>{MessageId::BladeDiameterTooLarge});
        EXPECT_EQ(boxes.messages.empty() ? QString() : boxes.messages[0].text,
                  QStringLiteral("Make the blade diameter 3.00mm or less."));
        EXPECT_TRUE(diameter->hasFocus());
        click(blade);
        click(blade);
        VisitAnotherWindow(&dialog);
        VisitAnotherWindow(&dialog);
        click(Item(dialog, CToolSetDlg::IDC_PICTURE));
        Wheel(Item(dialog, CToolSetDlg::IDC_TYPE), false);
        EXPECT_EQ(diameter->text(), QStringLiteral("5"));
        Copy(dialog);
        EXPECT_EQ(boxes.messages.size(), 1u);
        // The copy of the copy: the refused 5 was never taken.
        EXPECT_EQ(Text(dialog, CToolSetDlg::IDC_NAME), QStringLiteral("Copy of Copy of Drill 2.0mm"));
        EXPECT_EQ(Text(dialog, CToolSetDlg::IDC_DIAMETER), QStringLiteral("2.00"));
        Click(Item(dialog, CFormDialog::IDCANCEL));
    });
}

// A type chosen for a tool, by the keyboard or the wheel, keeps what the user typed, and reads it
// by the new type's rules: a diameter refused for a drill is taken for a straight or chamfer tool,
// and OK saves it; one no type takes stays refused, said once more only at OK, and nothing is saved.
TEST_F(ToolSetDlgTest, ATypeChosenKeepsWhatWasTypedAndReadsItByItsRules)
{
    const struct
    {
        const char* typed;
        int saidFirst;
        const char* shownAfter; // what the diameter shows once the type changed
        int saidAtOk;           // None: OK saves it
    } cases[] = {
        {"5", MessageId::BladeDiameterTooLarge, "5.00", MessageId::None},
        // Taken for the new type, but wider than any tool may be.
        {"150", MessageId::BladeDiameterTooLarge, "150.00", MessageId::EnterValueOf},
        {"abc", MessageId::EnterNumber, "abc", MessageId::EnterNumber},
    };
    const QString copyName = QStringLiteral("Copy of Drill 2.0mm");
    for (const bool wheel : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.typed << (wheel ? " by the wheel" : " by the keyboard"));
            RestoreUser(before);
            CClosingMessageBoxes boxes;
            // The type the keyboard (Home) or the wheel (one notch up) chooses after the drill.
            const int chosen = wheel ? TOOL_TYPE_CHAMFER : TOOL_TYPE_STRAIGHT;
            const int result = Run([&](CToolSetDlg& dialog) {
                // Each message said and its box gone, the dialog being the user's window again.
                const auto said = [&](size_t count) {
                    return WaitUntil([&] {
                        return boxes.messages.size() == count && QApplication::activeModalWidget() == &dialog &&
                               dialog.isActiveWindow();
                    });
                };
                ClickRow(QStringLiteral("Drill 2.0mm"));
                Copy(dialog);
                auto* diameter = dialog.GetDlgItemAs<QLineEdit>(CToolSetDlg::IDC_DIAMETER);
                auto* type = dialog.GetDlgItemAs<QComboBox>(CToolSetDlg::IDC_TYPE);
                TypeAndLeave(diameter, QString::fromLatin1(c.typed));
                EXPECT_TRUE(said(1));
                EXPECT_EQ(boxes.Ids(), std::vector<int>{c.saidFirst});
                if (wheel) {
                    Wheel(type, true);
                } else {
                    type->setFocus();
                    QTest::keyClick(type, Qt::Key_Home);
                }
                EXPECT_EQ(type->currentData().toInt(), chosen);
                EXPECT_EQ(diameter->text(), QString::fromLatin1(c.shownAfter));
                // A chamfer tool's half angle, which OK asks for, leaves the diameter as it stands.
                if (chosen == TOOL_TYPE_CHAMFER)
                    TypeAndLeave(Item(dialog, CToolSetDlg::IDC_TIP_ANGLE), QStringLiteral("45"));
                EXPECT_EQ(diameter->text(), QString::fromLatin1(c.shownAfter));
                // The type change says nothing: a refusal said before is not said again. (The reads
                // that the focus moves start are posted; they are served first, and what they start.)
                ServePendingEvents();
                EXPECT_EQ(boxes.messages.size(), 1u);
                if (!wheel && c.saidAtOk == MessageId::EnterNumber)
                    SaveScreenshot(dialog, 1033, QStringLiteral("tools-type-keeps-typed"));
                Click(Item(dialog, CFormDialog::IDOK));
                if (dialog.IsEnded())
                    return;
                EXPECT_TRUE(said(2));
                EXPECT_EQ(boxes.Ids().back(), c.saidAtOk);
                EXPECT_TRUE(diameter->hasFocus());
                Click(Item(dialog, CFormDialog::IDCANCEL));
            });
            if (c.saidAtOk == MessageId::None) {
                EXPECT_EQ(result, CFormDialog::IDOK);
                EXPECT_EQ(boxes.messages.size(), 1u);
                const CToolLib* saved =
                    libraries()->ToolLibs().FindFirst([&](const CToolLib& t) { return t.GetToolName() == copyName; });
                ASSERT_NE(saved, nullptr);
                EXPECT_EQ(saved->m_Spec.ToolType, chosen);
                EXPECT_EQ(saved->m_Spec.Diameter, 5.0);
                EXPECT_EQ(saved->m_Spec.DrillSpeed_Tobrin, 0.0);
            } else {
                EXPECT_EQ(result, CFormDialog::IDCANCEL);
                EXPECT_EQ(boxes.messages.size(), 2u);
                EXPECT_EQ(UserFiles(), before);
            }
        }
    }
}

// Flutes are a count, no length: 100 is read as 100 in inches as in millimetres.
TEST_F(ToolSetDlgTest, FlutesAreReadAsACountInBothUnits)
{
    for (const bool inch : {true, false}) {
        SCOPED_TRACE(inch);
        messages.messages.clear();
        EXPECT_EQ(Run(
                      [&](CToolSetDlg& dialog) {
                          ClickRow(kUserTool);
                          TypeAndLeave(Item(dialog, CToolSetDlg::IDC_FLUTES), QStringLiteral("7"));
                          TypeAndLeave(Item(dialog, CToolSetDlg::IDC_FLUTES), QStringLiteral("100"));
                          EXPECT_EQ(Text(dialog, CToolSetDlg::IDC_FLUTES), QStringLiteral("100"));
                          Click(Item(dialog, CFormDialog::IDOK));
                      },
                      inch),
                  CFormDialog::IDOK);
        EXPECT_EQ(HeldTool(kUserTool).Flute, 100);
        EXPECT_TRUE(messages.messages.empty());
    }
}

// The upper bound OK's message gives is a number the field takes and the check accepts: 100 mm is
// 3.93700787 inches, shown 3.9370 and accepted when typed back.
TEST_F(ToolSetDlgTest, TheBoundOfTheOkMessageTypedBackPasses)
{
    const struct
    {
        bool inch;
        QString refused;
        QString range;
        QString bound;
    } cases[] = {
        {false, QStringLiteral("100.01"), QStringLiteral("0.01 - 100.00mm"), QStringLiteral("100.00")},
        {true, QStringLiteral("3.9371"), QStringLiteral("0.0001 - 3.9370inch"), QStringLiteral("3.9370")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inch);
        messages.messages.clear();
        EXPECT_EQ(Run(
                      [&](CToolSetDlg& dialog) {
                          ClickRow(kUserTool);
                          TypeAndLeave(Item(dialog, CToolSetDlg::IDC_BLADE_LENGTH), c.refused);
                          Click(Item(dialog, CFormDialog::IDOK));
                          EXPECT_FALSE(dialog.IsEnded());
                          ASSERT_EQ(messages.Ids(), std::vector<int>{MessageId::EnterValueOf});
                          EXPECT_EQ(messages.messages[0].text, QStringLiteral("Enter a value in the range %1.").arg(c.range));
                          TypeAndLeave(Item(dialog, CToolSetDlg::IDC_BLADE_LENGTH), c.bound);
                          Click(Item(dialog, CFormDialog::IDOK));
                      },
                      c.inch),
                  CFormDialog::IDOK);
        EXPECT_EQ(messages.messages.size(), 1u);
        EXPECT_NEAR(HeldTool(kUserTool).BladeLength, 100.0, 0.003);
    }
}

TEST_F(ToolSetDlgTest, AFieldIsReadWhenTheUserEditedItWhateverItShows)
{
    // Held as typed in inches (0.1181 and 0.7874 inch), shown 3.00 and 20.00 in millimetres; a tip
    // angle with more decimals than the one shown.
    tagTOOLSPEC& held = HeldTool(kUserTool);
    held.ToolType = TOOL_TYPE_CHAMFER;
    held.Diameter = 0.1181 * 25.4;
    held.EffectLength = 0.7874 * 25.4;
    held.RadiusAngle = 45.04;
    const tagTOOLSPEC before = held;
    const struct
    {
        int id;
        double tagTOOLSPEC::*field;
        const char* typed;
        double read;
    } fields[] = {
        {CToolSetDlg::IDC_DIAMETER, &tagTOOLSPEC::Diameter, "3", 3.0},
        {CToolSetDlg::IDC_EFFECTIVE_LENGTH, &tagTOOLSPEC::EffectLength, "20.00", 20.0},
        {CToolSetDlg::IDC_TIP_ANGLE, &tagTOOLSPEC::RadiusAngle, "45.0", 45.0},
    };
    for (const UserEdit edit : {UserEdit::None, UserEdit::Retyped, UserEdit::TypedThenUndone, UserEdit::Pasted}) {
        SCOPED_TRACE(EditName(edit));
        Run([&](CToolSetDlg& dialog) {
            ClickRow(kUserTool);
            EXPECT_EQ(Text(dialog, CToolSetDlg::IDC_DIAMETER), QStringLiteral("3.00"));
            for (const auto& f : fields) {
                auto* field = dialog.GetDlgItemAs<QLineEdit>(f.id);
                EditAsUser(field, edit, QString::fromLatin1(f.typed));
                QTest::keyClick(field, Qt::Key_Tab);
                ServePendingEvents();
            }
            Click(Item(dialog, CFormDialog::IDCANCEL));
        });
        for (const auto& f : fields)
            EXPECT_EQ(tools.at(kUserTool).*f.field, edit == UserEdit::None ? before.*f.field : f.read) << f.typed;
    }
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(ToolSetDlgTest, ARefusedFieldShowsTheValueAsHeld)
{
    // 100.004 mm shows as 100.00, inside "0.01 - 100.00mm".
    HeldTool(kUserTool).EffectLength = 100.004;
    Run([&](CToolSetDlg& dialog) {
        ClickRow(kUserTool);
        EXPECT_EQ(Text(dialog, CToolSetDlg::IDC_EFFECTIVE_LENGTH), QStringLiteral("100.00"));
        Click(Item(dialog, CFormDialog::IDOK));
        ASSERT_EQ(messages.Ids(), std::vector<int>{MessageId::EnterValueOf});
        EXPECT_TRUE(messages.messages[0].text.contains(QStringLiteral("0.01 - 100.00mm")));
        EXPECT_EQ(Text(dialog, CToolSetDlg::IDC_EFFECTIVE_LENGTH), QStringLiteral("100.004"));
        EXPECT_TRUE(Item(dialog, CToolSetDlg::IDC_EFFECTIVE_LENGTH)->hasFocus());
        SaveScreenshot(dialog, 1033, QStringLiteral("tools-refused-length"));
        // Left as shown, it keeps the value; typed within the range, OK takes it.
        QTest::keyClick(Item(dialog, CToolSetDlg::IDC_EFFECTIVE_LENGTH), Qt::Key_Tab);
        EXPECT_EQ(dialog.Tools()[8]->m_Spec.EffectLength, 100.004);
        TypeAndLeave(Item(dialog, CToolSetDlg::IDC_EFFECTIVE_LENGTH), QStringLiteral("100"));
        Click(Item(dialog, CFormDialog::IDCANCEL));
    });
    EXPECT_EQ(tools.at(kUserTool).EffectLength, 100.0);
}

TEST_F(ToolSetDlgTest, AnUnreadableLengthEmptiedOrNotIsReportedOnceWithItsTextSelected)
{
    CClosingMessageBoxes boxes;
    Run([&](CToolSetDlg& dialog) {
        ClickRow(kUserTool);
        auto* diameter = dialog.GetDlgItemAs<QLineEdit>(CToolSetDlg::IDC_DIAMETER);
        ExpectEachUnreadableTextSaidOnce(&dialog, diameter, boxes, [&] { QTest::keyClick(diameter, Qt::Key_Tab); });
        // Typed right, the next fields are judged on their own.
        const size_t reported = boxes.messages.size();
        QTest::keyClicks(diameter, QStringLiteral("4"));
        QTest::keyClick(diameter, Qt::Key_Tab);
        for (const int id : {CToolSetDlg::IDC_BLADE_LENGTH, CToolSetDlg::IDC_EFFECTIVE_LENGTH}) {
            TypeAndLeave(Item(dialog, id), QStringLiteral("12"));
            EXPECT_LE(SelectedEdits(&dialog).size(), 1) << SelectedEdits(&dialog).join(u' ').toStdString();
        }
        EXPECT_EQ(boxes.messages.size(), reported);
        EXPECT_EQ(dialog.Tools()[8]->m_Spec.Diameter, 4.0);
        Click(Item(dialog, CFormDialog::IDCANCEL));
    });
}

TEST_F(ToolSetDlgTest, TabSelectsTheNextFieldSoWhatIsTypedReplacesIt)
{
    // Tab selects the text of the field it enters; the check of the field left, run once the focus
    // has moved, shows the tool again and must leave that selection, or the digits typed next go
    // after the old text and are lost (12 after "10.00" leaves 10).
    Run([&](CToolSetDlg& dialog) {
        ClickRow(kUserTool);
        auto* diameter = dialog.GetDlgItemAs<QLineEdit>(CToolSetDlg::IDC_DIAMETER);
        diameter->setFocus();
        diameter->selectAll();
        QTest::keyClicks(diameter, QStringLiteral("4"));
        for (const int id : {CToolSetDlg::IDC_BLADE_LENGTH, CToolSetDlg::IDC_EFFECTIVE_LENGTH}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            ServePendingEvents();
            auto* field = dialog.GetDlgItemAs<QLineEdit>(id);
            ASSERT_TRUE(field->hasFocus());
            EXPECT_EQ(field->selectedText(), field->text());
            EXPECT_EQ(SelectedEdits(&dialog), QStringList{field->objectName()});
            QTest::keyClicks(field, id == CToolSetDlg::IDC_BLADE_LENGTH ? QStringLiteral("12") : QStringLiteral("20"));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ServePendingEvents();
        EXPECT_EQ(Text(dialog, CToolSetDlg::IDC_BLADE_LENGTH), QStringLiteral("12.00"));
        Click(Item(dialog, CFormDialog::IDCANCEL));
    });
    EXPECT_EQ(tools.at(kUserTool).Diameter, 4.0);
    EXPECT_EQ(tools.at(kUserTool).BladeLength, 12.0);
    EXPECT_EQ(tools.at(kUserTool).EffectLength, 20.0);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(ToolSetDlgTest, DrillSpeedsFollowTheLineOfTheShippedDrills)
{
    // Shipped drills of 1 mm at 60 and 3 mm at 120.
    HeldTool(QStringLiteral("Drill 2.0mm")).Diameter = 1.0;
    HeldTool(QStringLiteral("Drill 3.0mm")).DrillSpeed_Tobrin = 120.0;
    Run([&](CToolSetDlg& dialog) {
        EXPECT_DOUBLE_EQ(dialog.DrillSpeed(2.0), 90.0);
        ClickRow(QStringLiteral("Drill 2.0mm"));
        Copy(dialog);
        // The copy takes the exact speed of its diameter; a typed diameter a rounded one.
        EXPECT_DOUBLE_EQ(dialog.Tools()[dialog.Tools().GetSize() - 1]->m_Spec.DrillSpeed_Tobrin, 60.0);
        TypeAndLeave(Item(dialog, CToolSetDlg::IDC_DIAMETER), QStringLiteral("2.04"));
        EXPECT_DOUBLE_EQ(dialog.Tools()[dialog.Tools().GetSize() - 1]->m_Spec.DrillSpeed_Tobrin, 90.0);
        Click(Item(dialog, CFormDialog::IDCANCEL));
    });
    const struct
    {
        double exact;
        double rounded;
    } rounding[] = {{91.2, 90.0}, {94.4, 90.0}, {94.5, 100.0}, {0.0, 0.0}, {NAN, 0.0}};
    for (const auto& r : rounding)
        EXPECT_EQ(CToolSetDlg::RoundDrillSpeed(r.exact), r.rounded) << r.exact;

    // One shipped drill size alone gives its speed to every drill.
    HeldTool(QStringLiteral("Drill 2.0mm")).ToolType = TOOL_TYPE_STRAIGHT;
    Run([&](CToolSetDlg& dialog) {
        EXPECT_DOUBLE_EQ(dialog.DrillSpeed(2.5), 120.0);
        Click(Item(dialog, CFormDialog::IDCANCEL));
    });
}

TEST_F(ToolSetDlgTest, ARenameWritesTheNewFileRemovesTheOldOneAndMovesTheConditionsAfterwards)
{
    EXPECT_EQ(Run([&](CToolSetDlg& dialog) {
                  ClickRow(kUserTool);
                  TypeAndLeave(Item(dialog, CToolSetDlg::IDC_NAME), QStringLiteral("Mill B"));
                  EXPECT_EQ(list->GetItemText(list->GetCurSel()), QStringLiteral("Mill B"));
                  EXPECT_EQ(dialog.Tools()[8]->GetFilePath(), User() + QStringLiteral("/tol_Mill B.xml"));
                  Click(Item(dialog, CFormDialog::IDOK));
              }),
              CFormDialog::IDOK);
    EXPECT_EQ(ChangedFiles(before, UserFiles()),
              (QStringList{"mpr_tobrin.xml", "tol_Mill A.xml", "tol_Mill B.xml"}));
    EXPECT_FALSE(QFile::exists(User() + QStringLiteral("/tol_Mill A.xml")));
    Reload();
    EXPECT_EQ(libraries()->FindToolIDByName(QStringLiteral("Mill B")), USER_TOOL_ID);
    EXPECT_EQ(libraries()->FindToolIDByName(kUserTool), 0);
    EXPECT_TRUE(ConditionKeys().contains(QStringLiteral("Mill B,Foam")));
    EXPECT_FALSE(ConditionKeys().contains(kUserTool + QStringLiteral(",Foam")));
    EXPECT_TRUE(messages.messages.empty());
}

// In a "User" that does not tell upper from lower case (exFAT, FAT), a name that differs from
// another tool's in case alone is refused with a message naming both, and a rename in case alone is
// a rename in place: the tool keeps its file and its conditions.
TEST_F(ToolSetDlgTest, NamesThatDifferInCaseAloneInAFolderThatIgnoresCase)
{
    const CCaseInsensitiveFolder folder(QFile::encodeName(User()).toStdString());
    const QString copy = QStringLiteral("Copy of Mill A");
    EXPECT_EQ(Run([&](CToolSetDlg& dialog) {
                  ClickRow(kUserTool);
                  Copy(dialog);
                  PasteAndLeave(Item(dialog, CToolSetDlg::IDC_NAME), QStringLiteral("MILL A"));
                  EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::ToolNamesShareAFile});
                  EXPECT_EQ(messages.messages[0].text,
                            CResourceModule::LoadString(MessageId::ToolNamesShareAFile).arg("MILL A", kUserTool));
                  EXPECT_EQ(Text(dialog, CToolSetDlg::IDC_NAME), copy);
                  ClickRow(kUserTool);
                  TypeAndLeave(Item(dialog, CToolSetDlg::IDC_NAME), QStringLiteral("mill a"));
                  Click(Item(dialog, CFormDialog::IDOK));
              }),
              CFormDialog::IDOK);
    EXPECT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(ChangedFiles(before, UserFiles()), (QStringList{"mpr_tobrin.xml", "tol_Copy of Mill A.xml", "tol_Mill A.xml"}));
    Reload();
    EXPECT_EQ(libraries()->FindToolIDByName(QStringLiteral("mill a")), USER_TOOL_ID);
    EXPECT_EQ(libraries()->FindToolIDByName(copy), USER_TOOL_ID);
    EXPECT_EQ(libraries()->FindToolIDByName(kUserTool), 0);
    EXPECT_EQ(ConditionKeys(), QStringList{"mill a,Foam"});
}

// The dialog opens on the tools as another running copy of the program saved them, and its OK
// writes the fields the user changed onto the tool as that copy saved it meanwhile.
TEST_F(ToolSetDlgTest, ItShowsWhatAnotherCopySavedAndOkKeepsTheFieldsItDidNotChange)
{
    CLibraryManager other;
    other.SelectMachineByDriver(DEVICE_NAME_TOBRIN);
    ASSERT_TRUE(other.LoadLibraries(data));
    const auto otherOk = [&other](const std::function<void(tagTOOLSPEC&)>& edit) {
        CToolLibArray edited;
        for (const CToolLib* tool : other.ToolLibs()) {
            auto* copy = new CToolLib;
            copy->CopySpec(*tool);
            if (copy->GetToolName() == kUserTool)
                edit(copy->m_Spec);
            edited.Add(copy);
        }
        const bool saved = other.SaveToolEdits(edited, {});
        edited.DeleteAll();
        return saved;
    };
    ASSERT_TRUE(otherOk([](tagTOOLSPEC& t) { t.Diameter = 8.0; }));
    EXPECT_EQ(Run([&](CToolSetDlg& dialog) {
                  ClickRow(kUserTool);
                  EXPECT_EQ(Text(dialog, CToolSetDlg::IDC_DIAMETER), QStringLiteral("8.00"));
                  EXPECT_EQ(Text(dialog, CToolSetDlg::IDC_FLUTES), QStringLiteral("4"));
                  SaveScreenshot(dialog, 1033, QStringLiteral("tools-another-copys-diameter"));
                  ASSERT_TRUE(otherOk([](tagTOOLSPEC& t) { t.Flute = 3; }));
                  TypeAndLeave(Item(dialog, CToolSetDlg::IDC_BLADE_LENGTH), QStringLiteral("12"));
                  Click(Item(dialog, CFormDialog::IDOK));
              }),
              CFormDialog::IDOK);
    EXPECT_TRUE(messages.messages.empty());
    tagTOOLSPEC saved;
    ASSERT_TRUE(ReadToolProfile(User() + QStringLiteral("/tol_Mill A.xml"), saved, {}));
    EXPECT_EQ(saved.Diameter, 8.0);
    EXPECT_EQ(saved.Flute, 3);
    EXPECT_EQ(saved.BladeLength, 12.0);
    EXPECT_EQ(HeldTool(kUserTool).Flute, 3);
}

TEST_F(ToolSetDlgTest, RefusedNamesKeepTheOldName)
{
    const struct
    {
        QString name;
        int message;
    } cases[] = {
        {QStringLiteral("Mill,B"), MessageId::NameHasRefusedCharacter},
        {QStringLiteral("..x"), MessageId::NameHasDoublePeriod},
        {QString(), MessageId::NameEmpty},
        {QStringLiteral("Mill") + QChar(0xFFFE), MessageId::NameHasUnstorableCharacter},
        {QStringLiteral("Mill") + QChar(0xDC00), MessageId::NameHasUnstorableCharacter},
        {QStringLiteral("Mill\nB"), MessageId::NameHasUnstorableCharacter},
        {QStringLiteral(" Mill"), MessageId::NameHasSurroundingSpace},
        {QString(300, QLatin1Char('m')), MessageId::NameTooLong},
        {QStringLiteral("Flat 1.0mm"), MessageId::ToolNameRegistered},
    };
    Run([&](CToolSetDlg& dialog) {
        ClickRow(kUserTool);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name.left(20).toStdString());
            messages.messages.clear();
            PasteAndLeave(Item(dialog, CToolSetDlg::IDC_NAME), c.name);
            EXPECT_EQ(messages.Ids(), std::vector<int>{c.message});
            EXPECT_EQ(Text(dialog, CToolSetDlg::IDC_NAME), kUserTool);
        }
        Click(Item(dialog, CFormDialog::IDCANCEL));
    });
    EXPECT_TRUE(tools.contains(kUserTool));
}

TEST_F(ToolSetDlgTest, EachClassKeepsAShownToolAndOkWritesOnlyTheToolsThatChanged)
{
    EXPECT_EQ(Run([&](CToolSetDlg& dialog) {
                  ClickCheck(QStringLiteral("Drill 2.0mm"));
                  EXPECT_EQ(list->GetItemState(Row(QStringLiteral("Drill 2.0mm"))), 1);
                  EXPECT_EQ(list->GetItemText(list->GetCurSel()), QStringLiteral("Drill 2.0mm"));
                  // The last shown drill, already selected, stays shown.
                  ClickRow(QStringLiteral("Drill 3.0mm"));
                  ClickCheck(QStringLiteral("Drill 3.0mm"));
                  EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::LastToolOfType});
                  EXPECT_EQ(list->GetItemState(Row(QStringLiteral("Drill 3.0mm"))), 2);
                  // A check on the selected row counts as well: the user tool is hidden.
                  ClickRow(kUserTool);
                  ClickCheck(kUserTool);
                  EXPECT_EQ(list->GetItemState(Row(kUserTool)), 1);
                  // Shown again, the drill can be hidden... and shown.
                  ClickCheck(QStringLiteral("Drill 2.0mm"));
                  ClickCheck(QStringLiteral("Drill 2.0mm"));
                  Click(Item(dialog, CFormDialog::IDOK));
              }),
              CFormDialog::IDOK);
    EXPECT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(HeldTool(QStringLiteral("Drill 2.0mm")).ToolShow, 0);
    EXPECT_EQ(HeldTool(QStringLiteral("Drill 3.0mm")).ToolShow, 1);
    EXPECT_EQ(HeldTool(kUserTool).ToolShow, 0);
    EXPECT_EQ(ChangedFiles(before, UserFiles()), (QStringList{"tol_Drill 2.0mm.xml", "tol_Mill A.xml"}));
    Reload();
    EXPECT_EQ(HeldTool(QStringLiteral("Drill 2.0mm")).ToolShow, 0);

    // OK without a change writes nothing.
    before = UserFiles();
    Run([&](CToolSetDlg& dialog) { Click(Item(dialog, CFormDialog::IDOK)); });
    EXPECT_EQ(UserFiles(), before);
}

TEST_F(ToolSetDlgTest, OkChecksEveryUserToolButNothingTheUserCannotEdit)
{
    // Fields the user cannot change: a shipped drill too wide, the tip angle of a straight tool.
    HeldTool(QStringLiteral("Drill 3.0mm")).Diameter = 3.5;
    HeldTool(kUserTool).RadiusAngle = 400.0;
    EXPECT_EQ(Run([&](CToolSetDlg& dialog) {
                  ClickRow(QStringLiteral("Drill 3.0mm"));
                  Click(Item(dialog, CFormDialog::IDOK));
              }),
              CFormDialog::IDOK);
    EXPECT_TRUE(messages.messages.empty());

    // A user tool of diameter 0, not the one shown, blocks OK and is shown with its field focused.
    const struct
    {
        int id;
        QString text;
        QString message;
    } cases[] = {
        {CToolSetDlg::IDC_DIAMETER, QStringLiteral("0"), QStringLiteral("0.01 - 100.00mm")},
        {CToolSetDlg::IDC_BLADE_LENGTH, QStringLiteral("100.01"), QStringLiteral("0.01 - 100.00mm")},
        {CToolSetDlg::IDC_FLUTES, QStringLiteral("0"), QStringLiteral("1 - 100")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        messages.messages.clear();
        EXPECT_EQ(Run([&](CToolSetDlg& dialog) {
                      ClickRow(kUserTool);
                      TypeAndLeave(Item(dialog, c.id), c.text);
                      ClickRow(QStringLiteral("Flat 1.0mm"));
                      Click(Item(dialog, CFormDialog::IDOK));
                      EXPECT_FALSE(dialog.IsEnded());
                      EXPECT_EQ(list->GetItemText(list->GetCurSel()), kUserTool);
                      EXPECT_TRUE(Item(dialog, c.id)->hasFocus());
                      Click(Item(dialog, CFormDialog::IDCANCEL));
                  }),
                  CFormDialog::IDCANCEL);
        ASSERT_EQ(messages.Ids(), std::vector<int>{MessageId::EnterValueOf});
        EXPECT_EQ(messages.messages[0].text, QStringLiteral("Enter a value in the range %1.").arg(c.message));
    }

    // A chamfer tool's tip is checked; an unreadable length is prompted for at once.
    messages.messages.clear();
    Run([&](CToolSetDlg& dialog) {
        ClickRow(QStringLiteral("V-Cutter 90"));
        Copy(dialog);
        TypeAndLeave(Item(dialog, CToolSetDlg::IDC_TIP_ANGLE), QStringLiteral("95"));
        TypeAndLeave(Item(dialog, CToolSetDlg::IDC_TIP_WIDTH), QStringLiteral("abc"));
        EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::EnterNumber});
        EXPECT_EQ(Text(dialog, CToolSetDlg::IDC_TIP_WIDTH), QStringLiteral("abc"));
        EXPECT_TRUE(Item(dialog, CToolSetDlg::IDC_TIP_WIDTH)->hasFocus());
        TypeAndLeave(Item(dialog, CToolSetDlg::IDC_TIP_WIDTH), QStringLiteral("0"));
        Click(Item(dialog, CFormDialog::IDOK));
        EXPECT_FALSE(dialog.IsEnded());
        EXPECT_TRUE(Item(dialog, CToolSetDlg::IDC_TIP_ANGLE)->hasFocus());
        Click(Item(dialog, CFormDialog::IDCANCEL));
    });
    ASSERT_EQ(messages.Ids(), (std::vector<int>{MessageId::EnterNumber, MessageId::EnterValueOf}));
    // The bound at the one decimal the tip angle keeps.
    EXPECT_EQ(messages.messages[1].text, QStringLiteral("Enter a value in the range 0.0 - 90.0."));
}

TEST_F(ToolSetDlgTest, ADeletedOrCopiedUserToolLeavesNoStaleFile)
{
    EXPECT_EQ(Run([&](CToolSetDlg& dialog) {
                  ClickRow(kUserTool);
                  Copy(dialog);
                  EXPECT_EQ(Text(dialog, CToolSetDlg::IDC_NAME), QStringLiteral("Copy of Mill A"));
                  EXPECT_TRUE(Item(dialog, CToolSetDlg::IDC_NAME)->hasFocus());
                  ClickRow(kUserTool);
                  Click(Item(dialog, CToolSetDlg::IDC_DELETE));
                  EXPECT_EQ(list->GetCurSel(), 0);
                  EXPECT_EQ(list->count(), 9);
                  Click(Item(dialog, CFormDialog::IDOK));
              }),
              CFormDialog::IDOK);
    EXPECT_EQ(ChangedFiles(before, UserFiles()), (QStringList{"tol_Copy of Mill A.xml", "tol_Mill A.xml"}));
    EXPECT_FALSE(QFile::exists(User() + QStringLiteral("/tol_Mill A.xml")));
    Reload();
    EXPECT_EQ(libraries()->FindToolIDByName(kUserTool), 0);
    EXPECT_EQ(libraries()->FindToolIDByName(QStringLiteral("Copy of Mill A")), USER_TOOL_ID);
}

TEST_F(ToolSetDlgTest, AFailedSaveKeepsTheDialogTheToolsAndTheConditionNames)
{
    MakeUserUnwritable();
    EXPECT_EQ(Run([&](CToolSetDlg& dialog) {
                  ClickRow(kUserTool);
                  TypeAndLeave(Item(dialog, CToolSetDlg::IDC_NAME), QStringLiteral("Mill B"));
                  Click(Item(dialog, CFormDialog::IDOK));
                  EXPECT_FALSE(dialog.IsEnded());
                  // One save, one message: the first file that failed, the tool's.
                  EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::SaveInTheWay});
                  EXPECT_TRUE(messages.messages[0].text.contains(QStringLiteral("tol_Mill B.xml")))
                      << messages.messages[0].text.toStdString();
                  Click(Item(dialog, CFormDialog::IDCANCEL));
              }),
              CFormDialog::IDCANCEL);
    EXPECT_EQ(libraries()->FindToolIDByName(kUserTool), USER_TOOL_ID);
    EXPECT_EQ(libraries()->FindToolIDByName(QStringLiteral("Mill B")), 0);
    EXPECT_TRUE(ConditionKeys().contains(kUserTool + QStringLiteral(",Foam")));
}

// The conditions belong to the OK: when they cannot move, the tool keeps its name on disk too,
// and once the cause is gone the same OK renames both.
TEST_F(ToolSetDlgTest, ConditionsThatCannotMoveFailTheOkUntilTheyCan)
{
    const QString conditions = User() + QStringLiteral("/mpr_tobrin.xml");
    ASSERT_TRUE(QFile::rename(conditions, conditions + QStringLiteral(".aside")));
    ASSERT_TRUE(QDir().mkpath(conditions + QStringLiteral("/inside")));
    EXPECT_EQ(Run([&](CToolSetDlg& dialog) {
                  ClickRow(kUserTool);
                  TypeAndLeave(Item(dialog, CToolSetDlg::IDC_NAME), QStringLiteral("Mill B"));
                  Click(Item(dialog, CFormDialog::IDOK));
                  EXPECT_FALSE(dialog.IsEnded());
                  EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::SaveInTheWay});
                  EXPECT_EQ(messages.messages[0].text.contains(conditions), true);
                  EXPECT_EQ(libraries()->FindToolIDByName(kUserTool), USER_TOOL_ID);

                  ASSERT_TRUE(QDir(conditions).removeRecursively());
                  ASSERT_TRUE(QFile::rename(conditions + QStringLiteral(".aside"), conditions));
                  EXPECT_EQ(UserFiles(), before);
                  Click(Item(dialog, CFormDialog::IDOK));
              }),
              CFormDialog::IDOK);
    Reload();
    EXPECT_EQ(libraries()->FindToolIDByName(QStringLiteral("Mill B")), USER_TOOL_ID);
    EXPECT_EQ(libraries()->FindToolIDByName(kUserTool), 0);
    EXPECT_EQ(ConditionKeys(), QStringList{QStringLiteral("Mill B,Foam")});
}

// The user tools of the fixture below: the straight "Mill A" and the chamfer "Vee B" (6.00 across,
// edges 1.50 and 2.50, 2 flutes, a 0.20 tip of 4.0 degrees).
const QString kChamferTool = QStringLiteral("Vee B");

class ToolFieldsTest : public ToolSetDlgTest
{
protected:
    void SetUp() override
    {
        ToolSetDlgTest::SetUp();
        tagTOOLSPEC vee = libraries()->ToolLibs()[0]->m_Spec;
        vee.ToolName = kChamferTool;
        vee.ToolID = USER_TOOL_ID;
        vee.ToolType = TOOL_TYPE_CHAMFER;
        vee.Diameter = 6.0;
        vee.BladeLength = 1.5;
        vee.EffectLength = 2.5;
        vee.Flute = 2;
        vee.RadiusWidth = 0.2;
        vee.RadiusAngle = 4.0;
        ASSERT_TRUE(WriteToolProfile(User() + QStringLiteral("/tol_Vee B.xml"), vee));
        Reload();
        before = UserFiles();
    }

    // What the next start reads for field id of tool name: its name, or its value as the number
    // the field shows; empty when there is no such tool.
    QString Saved(const QString& name, int id)
    {
        Reload();
        const CToolLib* tool =
            libraries()->ToolLibs().FindFirst([&](const CToolLib& t) { return t.GetToolName() == name; });
        if (!tool)
            return QString();
        const tagTOOLSPEC& spec = tool->m_Spec;
        switch (id) {
        case CToolSetDlg::IDC_NAME:
            return spec.ToolName;
        case CToolSetDlg::IDC_DIAMETER:
            return QString::number(spec.Diameter);
        case CToolSetDlg::IDC_BLADE_LENGTH:
            return QString::number(spec.BladeLength);
        case CToolSetDlg::IDC_EFFECTIVE_LENGTH:
            return QString::number(spec.EffectLength);
        case CToolSetDlg::IDC_FLUTES:
            return QString::number(spec.Flute);
        case CToolSetDlg::IDC_TIP_WIDTH:
            return QString::number(spec.RadiusWidth);
        default:
            return QString::number(spec.RadiusAngle);
        }
    }

    // Types text over field id without leaving it; nothing empties it.
    static void TypeInPlace(CToolSetDlg& dialog, int id, const QString& text)
    {
        auto* edit = dialog.GetDlgItemAs<QLineEdit>(id);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
};

// A value typed and not yet left is read before another control acts: the wheel over the type list
// (whose choice shows the tool again) or a click on the tool's row (which loads it again). The
// wheel turns the type to chamfer and back; a chamfer tool's tip is cleared by any other type, so
// its fields are judged by the click.
TEST_F(ToolFieldsTest, ATypedValueIsReadBeforeTheWheelOrAClickOnAnotherControlActs)
{
    const struct
    {
        int id;
        const char* typed;
        const char* saved;
    } cases[] = {
        {CToolSetDlg::IDC_NAME, "Mill Z", "Mill Z"},       {CToolSetDlg::IDC_DIAMETER, "5", "5"},
        {CToolSetDlg::IDC_BLADE_LENGTH, "12", "12"},      {CToolSetDlg::IDC_EFFECTIVE_LENGTH, "20", "20"},
        {CToolSetDlg::IDC_FLUTES, "3", "3"},              {CToolSetDlg::IDC_TIP_WIDTH, "0.5", "0.5"},
        {CToolSetDlg::IDC_TIP_ANGLE, "40", "40"},
    };
    for (const bool wheel : {true, false}) {
        for (const auto& c : cases) {
            const bool tip = c.id == CToolSetDlg::IDC_TIP_WIDTH || c.id == CToolSetDlg::IDC_TIP_ANGLE;
            if (wheel && tip)
                continue;
            SCOPED_TRACE(std::string(wheel ? "wheel, " : "click, ") + c.typed);
            const QString tool = tip ? kChamferTool : kUserTool;
            RestoreUser(before);
            const int result = Run([&](CToolSetDlg& dialog) {
                ClickRow(tool);
                TypeInPlace(dialog, c.id, QString::fromLatin1(c.typed));
                if (wheel) {
                    auto* type = dialog.GetDlgItemAs<QComboBox>(CToolSetDlg::IDC_TYPE);
                    Wheel(type, false);
                    EXPECT_EQ(type->currentData().toInt(), TOOL_TYPE_CHAMFER);
                    Wheel(type, true);
                    EXPECT_EQ(type->currentData().toInt(), TOOL_TYPE_STRAIGHT);
                } else {
                    ClickRow(tool);
                }
                const QString name = c.id == CToolSetDlg::IDC_NAME ? QString::fromLatin1(c.typed) : tool;
                EXPECT_EQ(Text(dialog, CToolSetDlg::IDC_NAME), name);
                EXPECT_EQ(list->GetItemText(list->GetCurSel()), name);
                Click(Item(dialog, CFormDialog::IDOK));
            });
            EXPECT_EQ(result, CFormDialog::IDOK);
            const QString name = c.id == CToolSetDlg::IDC_NAME ? QString::fromLatin1(c.typed) : tool;
            EXPECT_EQ(Saved(name, c.id), QString::fromLatin1(c.saved));
            EXPECT_TRUE(messages.messages.empty());
        }
    }
}

// A value dropped onto a field while the user is in another one counts as edited: OK reads it.
TEST_F(ToolFieldsTest, ADroppedValueIsReadAtOk)
{
    const struct
    {
        int id;
        const char* shown; // after "1" is dropped at its start
        const char* saved;
    } cases[] = {
        {CToolSetDlg::IDC_NAME, "1Vee B", "1Vee B"},          {CToolSetDlg::IDC_DIAMETER, "16.00", "16"},
        {CToolSetDlg::IDC_BLADE_LENGTH, "11.50", "11.5"},     {CToolSetDlg::IDC_EFFECTIVE_LENGTH, "12.50", "12.5"},
        {CToolSetDlg::IDC_FLUTES, "12", "12"},                {CToolSetDlg::IDC_TIP_WIDTH, "10.20", "10.2"},
        {CToolSetDlg::IDC_TIP_ANGLE, "14.0", "14"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        RestoreUser(before);
        const int result = Run([&](CToolSetDlg& dialog) {
            ClickRow(kChamferTool);
            // The user is in another field.
            const int other = c.id == CToolSetDlg::IDC_NAME ? CToolSetDlg::IDC_DIAMETER : CToolSetDlg::IDC_NAME;
            Item(dialog, other)->setFocus();
            Drop(Item(dialog, c.id), QStringLiteral("1"));
            EXPECT_EQ(Text(dialog, c.id), QString::fromLatin1(c.shown));
            EXPECT_TRUE(Item(dialog, other)->hasFocus());
            Click(Item(dialog, CFormDialog::IDOK));
        });
        EXPECT_EQ(result, CFormDialog::IDOK);
        const QString name = c.id == CToolSetDlg::IDC_NAME ? QString::fromLatin1(c.saved) : kChamferTool;
        EXPECT_EQ(Saved(name, c.id), QString::fromLatin1(c.saved));
        EXPECT_TRUE(messages.messages.empty());
    }
}

// After a message (in a real box, which takes the focus and gives it back), the value the user
// corrects is read like any other: left with Tab or not, OK saves it; one out of range gets its
// range message and nothing is saved. A field without a message of its own when left (flutes, tip
// angle) gets it from OK.
TEST_F(ToolFieldsTest, AValueCorrectedAfterAMessageIsReadLikeAnyOther)
{
    const struct
    {
        int id;
        const char* bad;
        int message;
        const char* corrected;
        const char* saved;
        const char* outOfRange;
    } cases[] = {
        {CToolSetDlg::IDC_NAME, "", MessageId::NameEmpty, "Vee C", "Vee C", nullptr},
        {CToolSetDlg::IDC_NAME, "Mill A", MessageId::ToolNameRegistered, "Vee C", "Vee C", nullptr},
        {CToolSetDlg::IDC_DIAMETER, "abc", MessageId::EnterNumber, "3.3", "3.3", "99999"},
        {CToolSetDlg::IDC_BLADE_LENGTH, "abc", MessageId::EnterNumber, "3.3", "3.3", "99999"},
        {CToolSetDlg::IDC_EFFECTIVE_LENGTH, "", MessageId::EnterNumber, "3.3", "3.3", "99999"},
        {CToolSetDlg::IDC_FLUTES, "0", MessageId::EnterValueOf, "3", "3", "500"},
        {CToolSetDlg::IDC_TIP_WIDTH, "abc", MessageId::EnterNumber, "0.3", "0.3", "999"},
        {CToolSetDlg::IDC_TIP_ANGLE, "0", MessageId::EnterValueOf, "33", "33", "500"},
    };
    for (const auto& c : cases) {
        for (const bool tab : {true, false}) {
            for (const bool inRange : {true, false}) {
                if (!inRange && !c.outOfRange)
                    continue;
                SCOPED_TRACE(std::string(c.bad) + (tab ? ", Tab" : ", no Tab") + (inRange ? "" : ", out of range"));
                RestoreUser(before);
                CClosingMessageBoxes boxes;
                const int result = Run([&](CToolSetDlg& dialog) {
                    ClickRow(kChamferTool);
                    auto* field = dialog.GetDlgItemAs<QLineEdit>(c.id);
                    TypeInPlace(dialog, c.id, QString::fromLatin1(c.bad));
                    QTest::keyClick(field, Qt::Key_Tab);
                    ServePendingEvents();
                    if (c.message == MessageId::EnterValueOf)
                        Click(Item(dialog, CFormDialog::IDOK));
                    ASSERT_TRUE(WaitUntil([&] { return boxes.messages.size() == 1 && field->hasFocus(); }));
                    EXPECT_EQ(boxes.Ids(), std::vector<int>{c.message});
                    // Typed over what the field holds, as the user does after the box.
                    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClicks(field, QString::fromLatin1(inRange ? c.corrected : c.outOfRange));
                    if (tab) {
                        QTest::keyClick(field, Qt::Key_Tab);
                        ServePendingEvents();
                    }
                    Click(Item(dialog, CFormDialog::IDOK));
                    if (!inRange) {
                        EXPECT_TRUE(WaitUntil([&] { return boxes.messages.size() == 2 && field->hasFocus(); }));
                        EXPECT_EQ(boxes.Ids(), (std::vector<int>{c.message, MessageId::EnterValueOf}));
                        EXPECT_FALSE(dialog.IsEnded());
                        Click(Item(dialog, CFormDialog::IDCANCEL));
                    }
                });
                EXPECT_EQ(result, inRange ? CFormDialog::IDOK : CFormDialog::IDCANCEL);
                if (inRange) {
                    EXPECT_EQ(boxes.messages.size(), 1u);
                    const QString name = c.id == CToolSetDlg::IDC_NAME ? QString::fromLatin1(c.saved) : kChamferTool;
                    EXPECT_EQ(Saved(name, c.id), QString::fromLatin1(c.saved));
                } else {
                    EXPECT_EQ(UserFiles(), before);
                }
                EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
            }
        }
    }
}

} // namespace
