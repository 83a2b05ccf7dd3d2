#include "app/cut/CalcMillParamDlg.h"
#include "app/cut/ChamferDepthMessageDlg.h"
#include "app/editors/MaterialSetDlg.h"
#include "app/editors/PriferenceDlg.h"
#include "app/editors/ToolSetDlg.h"
#include "app/forms/FormDialog.h"
#include "app/forms/FormLoader.h"
#include "app/pages/ChamferPage.h"
#include "app/pages/CutOutPage.h"
#include "app/pages/HolePage.h"
#include "app/pages/LinePage.h"
#include "app/pages/PocketPage.h"
#include "app/pages/SurfacePage.h"
#include "app/shell/AboutDlg.h"
#include "app/shell/FenwaDlg.h"
#include "app/shell/MachineSelectionDlg.h"
#include "common/Constants.h"
#include "common/MessageIds.h"
#include "common/MessageService.h"
#include "tests/app/AppFixture.h"
#include "tests/app/EditorFixture.h"
#include "tests/app/TestBundle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include <map>
#include <memory>
#include <set>

namespace {

// A widget class of the program's own, as forms name it.
class CTestDial : public QWidget
{
public:
    using QWidget::QWidget;
};

const QByteArray kForm = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>d900</class>
 <widget class="QWidget" name="d900">
  <property name="geometry"><rect><x>0</x><y>0</y><width>300</width><height>200</height></rect></property>
  <property name="windowTitle"><string>Test form</string></property>
  <widget class="QLineEdit" name="c100"><property name="geometry"><rect><x>10</x><y>10</y><width>100</width><height>24</height></rect></property></widget>
  <widget class="QLineEdit" name="c101"><property name="geometry"><rect><x>10</x><y>40</y><width>100</width><height>24</height></rect></property></widget>
  <widget class="QComboBox" name="c102"><property name="geometry"><rect><x>10</x><y>70</y><width>100</width><height>24</height></rect></property></widget>
  <widget class="QCheckBox" name="c103"><property name="geometry"><rect><x>10</x><y>100</y><width>100</width><height>24</height></rect></property></widget>
  <widget class="CTestDial" name="c104"><property name="geometry"><rect><x>150</x><y>10</y><width>40</width><height>40</height></rect></property></widget>
  <widget class="QLabel" name="c105">
   <property name="geometry"><rect><x>150</x><y>60</y><width>80</width><height>20</height></rect></property>
   <property name="text"><string>&lt;i&gt;form&lt;/i&gt;</string></property>
  </widget>
  <widget class="CUnknownWidget" name="c106"/>
  <widget class="QPushButton" name="c1">
   <property name="geometry"><rect><x>110</x><y>160</y><width>80</width><height>28</height></rect></property>
   <property name="text"><string>OK</string></property>
   <property name="default"><bool>true</bool></property>
  </widget>
  <widget class="QPushButton" name="c2"><property name="geometry"><rect><x>200</x><y>160</y><width>80</width><height>28</height></rect></property></widget>
 </widget>
 <customwidgets>
  <customwidget><class>CTestDial</class><extends>QWidget</extends><header>test</header></customwidget>
  <customwidget><class>CUnknownWidget</class><extends>QWidget</extends><header>test</header></customwidget>
 </customwidgets>
</ui>
)";

class TestDialog : public CFormDialog
{
public:
    explicit TestDialog(QList<SRequiredControl> required = ControlsOf<QAbstractButton>({1, 2}) +
                                                         ControlsOf<QLineEdit>({100, 101}) + ControlsOf<QComboBox>({102}) +
                                                         ControlsOf<QCheckBox>({103}) + ControlsOf<QWidget>({104}) +
                                                         ControlsOf<QLabel>({105}) + OptionalControlsOf<QLabel>({4242}))
        : CFormDialog(900), m_required(required)
    {
    }

    QList<SRequiredControl> RequiredControls() const override { return m_required; }
    void DoDataExchange(CDataExchange& dx) override
    {
        dx.Check(103, checked);
        dx.Text(100, text);
    }
    using CFormDialog::OnCommand;
    using CFormDialog::OnKillFocus;
    using CFormDialog::OnSelChange;
    using CFormDialog::SayUnreadable;

    int checked = 0;
    QString text;

private:
    QList<SRequiredControl> m_required;
};

class FormDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureWidgetApplication();
        CFormLoader::RegisterWidget(QStringLiteral("CTestDial"), [](QWidget* parent) -> QWidget* {
            return new CTestDial(parent);
        });
        ASSERT_TRUE(CResourceModule::Load(MakeTestBundle(
            folder.path(), {{QStringLiteral("strings.xml"),
                             "<strings><string id=\"1305\">A file is missing.</string></strings>"},
                            {QStringLiteral("dialogs/900.ui"), kForm}})));
    }
    void TearDown() override { CResourceModule::Unload(); }

    // Shows the dialog as the user sees it, focused.
    static void ShowActive(CFormDialog& dialog)
    {
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, STATE_WAIT_MS));
    }

    QTemporaryDir folder;
    CRecordingMessageService messages;
};

TEST_F(FormDialogTest, MissingFormOrControlGives1305)
{
    // None of them may show; should one, it is closed.
    const TWhenShown<CFormDialog> closing([](CFormDialog& shown) {
        ADD_FAILURE() << "dialog shown";
        shown.close();
    }, STATE_WAIT_MS, false);
    CFormDialog missing(4242);
    EXPECT_EQ(missing.DoModal(), -1);
    // A control the dialog needs, absent, of a class the program does not have, or of another class
    // than the dialog uses it as.
    TestDialog lacking(ControlsOf<QWidget>({1, 2, 7777}));
    EXPECT_EQ(lacking.DoModal(), -1);
    TestDialog unknownClass(ControlsOf<QWidget>({106}));
    EXPECT_EQ(unknownClass.DoModal(), -1);
    TestDialog otherClass(ControlsOf<QComboBox>({100}));
    EXPECT_EQ(otherClass.DoModal(), -1);
    // A base class is not enough: a push button is no check box.
    TestDialog baseClass(ControlsOf<QCheckBox>({1}));
    EXPECT_EQ(baseClass.DoModal(), -1);
    EXPECT_EQ(messages.Ids(), (std::vector<int>{1305, 1305, 1305, 1305, 1305}));
    EXPECT_EQ(messages.messages[0].text, QStringLiteral("A file is missing."));
}

// The named controls of a form, as (class, id) in form order.
QList<std::pair<QString, int>> NamedControls(const QByteArray& form)
{
    static const QRegularExpression control(QStringLiteral("<widget class=\"(\\w+)\" name=\"c(\\d+)\""));
    QList<std::pair<QString, int>> controls;
    for (const QRegularExpressionMatch& match : control.globalMatch(QString::fromUtf8(form)))
        controls.append({match.captured(1), match.captured(2).toInt()});
    return controls;
}

QByteArray ReadResource(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Every shipped form, each named control in turn made another class. A control that the dialog uses
// refuses the form when it is loaded (1305, nothing shown), before anything could be read through
// it; the few that the program never looks up (fixed texts) leave the dialog working. The two
// languages share their layouts, so one language's forms are walked. The variants are made in
// memory: one bundle is built for each form, and each variant is written over the form's bytes.
TEST(FormClassTest, EveryControlOfAnotherClassRefusesItsForm)
{
    EnsureWidgetApplication();
    const std::map<int, std::function<std::unique_ptr<CFormDialog>()>> dialogs = {
        {100, [] { return std::make_unique<CAboutDlg>(); }},
        {169, [] { return std::make_unique<CChamferDepthMessageDlg>(1.0); }},
        {1000, [] { return std::make_unique<CFenwaDlg>(); }},
        {1001, [] { return std::make_unique<CPocketPage>(); }},
        {1002, [] { return std::make_unique<CCutOutPage>(); }},
        {1003, [] { return std::make_unique<CChamferPage>(); }},
        {1004, [] { return std::make_unique<CLinePage>(); }},
        {1005, [] { return std::make_unique<CHolePage>(); }},
        {1006, [] { return std::make_unique<CSurfacePage>(); }},
        {1007, [] { return std::make_unique<CPriferenceDlg>(); }},
        {1008, [] { return std::make_unique<CMaterialSetDlg>(); }},
        {1009, [] { return std::make_unique<CToolSetDlg>(false); }},
        {1010, [] { return std::make_unique<CCalcMillParamDlg>(QString(), nullptr); }},
        {1011, [] { return std::make_unique<CMachineSelectionDlg>(QString(), QStringList{DEVICE_NAME_HALVO}, 1); }},
    };
    // The controls that hold fixed texts only (captions, group frames): no dialog looks them up.
    const std::map<int, std::vector<int>> fixedTexts = {
        {1001, {2269}},
        {1002, {2362}},
        {1003, {2750, 2751, 2752, 2754, 2755, 2756, 2758, 2760, 2761}},
        {1004, {2450, 2451, 2452, 2454, 2455, 2456, 2458, 2460, 2461, 2462, 2463}},
        {1005, {2552, 2553, 2554, 2561}},
        {1006, {2666, 2667}},
        {1010, {3242, 3243, 3244, 3245, 3246, 3250, 3252, 3254, 3255, 3256, 3257, 3259, 3260, 3261, 3262, 3263, 3268}},
    };
    std::set<std::pair<int, int>> unused;
    for (const auto& [form, ids] : fixedTexts) {
        for (const int id : ids)
            unused.insert({form, id});
    }

    // The bundle's other files that the dialogs need: the strings and the main window's menu.
    std::vector<std::pair<QString, QByteArray>> files;
    std::map<int, QByteArray> forms;
    {
        CLanguageBundleGuard english(1033);
        ASSERT_TRUE(english.loaded);
        for (const QString& file : {QStringLiteral("strings.xml"), QStringLiteral("menus/129.xml")})
            files.emplace_back(file, ReadResource(CResourceModule::ResourcePath(file)));
        for (const QString& name : QDir(CResourceModule::ResourcePath(QStringLiteral("dialogs"))).entryList())
            forms[QFileInfo(name).baseName().toInt()] = ReadResource(CResourceModule::ResourcePath(QStringLiteral("dialogs/") + name));
    }
    {
        CLanguageBundleGuard japanese(1041);
        ASSERT_TRUE(japanese.loaded);
        for (const auto& [id, form] : forms) {
            EXPECT_EQ(NamedControls(ReadResource(CResourceModule::ResourcePath(QStringLiteral("dialogs/%1.ui").arg(id)))),
                      NamedControls(form))
                << id;
        }
    }
    ASSERT_EQ(forms.size(), dialogs.size());

    const TWhenShown<QDialog> closing([](QDialog& shown) {
        ADD_FAILURE() << "dialog shown";
        shown.close();
    }, 600000, false);
    std::set<std::pair<int, int>> accepted;
    for (const auto& [formId, form] : forms) {
        SCOPED_TRACE(formId);
        ASSERT_TRUE(dialogs.count(formId));
        const auto& make = dialogs.at(formId);
        // Room to keep every variant as long as the form.
        constexpr int kPadding = 40;
        const QByteArray end = "</ui>";
        QByteArray padded = form;
        padded.insert(padded.lastIndexOf(end), "<!--" + QByteArray(kPadding, ' ') + "-->");
        QTemporaryDir folder;
        auto bundleFiles = files;
        bundleFiles.emplace_back(QStringLiteral("dialogs/%1.ui").arg(formId), padded);
        const QString bundlePath = MakeTestBundle(folder.path(), bundleFiles, false);
        QFile bundleFile(bundlePath);
        ASSERT_TRUE(bundleFile.open(QIODevice::ReadOnly));
        const QByteArray bundle = bundleFile.readAll();
        bundleFile.close();
        const qsizetype at = bundle.indexOf(padded);
        ASSERT_GE(at, 0);
        ASSERT_EQ(bundle.indexOf(padded, at + 1), -1);

        // As shipped, the form is taken.
        ASSERT_TRUE(CResourceModule::Load(bundlePath));
        EXPECT_TRUE(make()->CreateForm());

        const auto controls = NamedControls(form);
        ASSERT_FALSE(controls.isEmpty());
        for (const auto& [className, id] : controls) {
            SCOPED_TRACE(id);
            // A line edit is none of the classes a form holds besides itself.
            const QString other = className == QLatin1String("QLineEdit") ? QStringLiteral("QLabel") : QStringLiteral("QLineEdit");
            const QString before = QStringLiteral("<widget class=\"%1\" name=\"c%2\"").arg(className).arg(id);
            const QString after = QStringLiteral("<widget class=\"%1\" name=\"c%2\"").arg(other).arg(id);
            QByteArray variant = QString::fromUtf8(form).replace(before, after).toUtf8();
            const qsizetype room = padded.size() - variant.size() - 7;
            ASSERT_GE(room, 0);
            variant.insert(variant.lastIndexOf(end), "<!--" + QByteArray(room, ' ') + "-->");
            ASSERT_EQ(variant.size(), padded.size());
            QByteArray patched = bundle;
            patched.replace(at, variant.size(), variant);
            const QString variantPath = folder.filePath(QStringLiteral("variant.dll"));
            CResourceModule::Unload();
            QFile out(variantPath);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(patched);
            out.close();
            ASSERT_TRUE(CResourceModule::Load(variantPath));

            CRecordingMessageService messages;
            if (make()->CreateForm()) {
                accepted.insert({formId, id});
                // Not looked up: the dialog is made as usual.
                if (auto page = std::unique_ptr<CShapePage>(dynamic_cast<CShapePage*>(make().release()))) {
                    EXPECT_TRUE(page->CreatePage());
                    EXPECT_TRUE(page->UpdateData(true));
                    EXPECT_TRUE(page->UpdateData(false));
                }
                continue;
            }
            EXPECT_EQ(make()->DoModal(), -1);
            EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::RequiredFileMissing});
        }
        CResourceModule::Unload();
    }
    EXPECT_EQ(accepted, unused);
}

TEST_F(FormDialogTest, OwnWidgetsFixedSizeAndPlainText)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.CreateForm());
    EXPECT_NE(dynamic_cast<CTestDial*>(dialog.GetDlgItem(104)), nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Test form"));
    dialog.show();
    EXPECT_EQ(dialog.size(), QSize(300, 200));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_EQ(dialog.GetItemRect(101), QRect(10, 40, 100, 24));

    // The form's own label and outside text alike are never read as markup.
    auto* label = dialog.GetDlgItemAs<QLabel>(105);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), QStringLiteral("<i>form</i>"));
    dialog.SetDlgItemText(105, QStringLiteral("<b>x</b>"));
    EXPECT_EQ(label->text(), QStringLiteral("<b>x</b>"));
    EXPECT_TRUE(label->toolTip().isEmpty());

    // Too long for the label: shortened, whole in its tool tip and to the program.
    const QString path = QStringLiteral("file:///home/someone/a/very/long/folder/name/for/jobs/Output.prn");
    dialog.SetDlgItemText(105, path);
    EXPECT_NE(label->text(), path);
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
    EXPECT_EQ(label->toolTip(), path);
    EXPECT_EQ(dialog.GetDlgItemText(105), path);

    // An optional control that the form does not have is left alone.
    dialog.SetDlgItemText(4242, QStringLiteral("nothing"));
    EXPECT_EQ(dialog.GetDlgItemText(4242), QString());
}

// A dialog reaches only the controls it declared, each as its declared class or a base of it: what
// the form was checked for. Any other lookup is a fault of the program, stopped in debug builds.
TEST_F(FormDialogTest, LookupsStayWithinTheDeclaredControls)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.CreateForm());
    EXPECT_NE(dialog.GetDlgItemAs<QLineEdit>(100), nullptr);
    EXPECT_NE(dialog.GetDlgItemAs<QWidget>(102), nullptr);
    EXPECT_EQ(dialog.GetDlgItem(4242), nullptr); // optional, and not in the form
    EXPECT_TRUE(dialog.Declares<QComboBox>(102));
    EXPECT_FALSE(dialog.Declares<QComboBox>(100));
    // Declared only as any widget: not reachable as a more particular class.
    TestDialog loose(ControlsOf<QAbstractButton>({1, 2}) + ControlsOf<QWidget>({102}));
    ASSERT_TRUE(loose.CreateForm());
#ifdef QT_NO_DEBUG
    EXPECT_EQ(loose.GetDlgItemAs<QComboBox>(102), nullptr);
    EXPECT_EQ(dialog.GetDlgItem(106), nullptr);
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(loose.GetDlgItemAs<QComboBox>(102), "does not declare");
    EXPECT_DEATH(dialog.GetDlgItem(106), "does not declare");
#endif
}

TEST_F(FormDialogTest, DataExchangeBothWays)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.CreateForm());
    dialog.checked = 1;
    dialog.text = QStringLiteral("12.5");
    EXPECT_TRUE(dialog.UpdateData(false));
    EXPECT_TRUE(dialog.GetDlgItemAs<QCheckBox>(103)->isChecked());
    EXPECT_EQ(dialog.GetDlgItemAs<QLineEdit>(100)->text(), QStringLiteral("12.5"));
    dialog.GetDlgItemAs<QCheckBox>(103)->setChecked(false);
    dialog.GetDlgItemAs<QLineEdit>(100)->setText(QStringLiteral("7"));
    EXPECT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.checked, 0);
    EXPECT_EQ(dialog.text, QStringLiteral("7"));
}

TEST_F(FormDialogTest, OkCancelEnterEscAndTheCloseBox)
{
    const struct
    {
        const char* name;
        std::function<void(TestDialog&)> act;
        int result;
    } cases[] = {
        {"OK button", [](TestDialog& d) { QTest::mouseClick(d.GetDlgItem(1), Qt::LeftButton); }, CFormDialog::IDOK},
        {"Cancel button", [](TestDialog& d) { QTest::mouseClick(d.GetDlgItem(2), Qt::LeftButton); },
         CFormDialog::IDCANCEL},
        {"Enter in a field", [](TestDialog& d) { QTest::keyClick(d.GetDlgItem(100), Qt::Key_Return); },
         CFormDialog::IDOK},
        {"Esc", [](TestDialog& d) { QTest::keyClick(d.GetDlgItem(100), Qt::Key_Escape); }, CFormDialog::IDCANCEL},
        {"close box", [](TestDialog& d) { d.close(); }, CFormDialog::IDCANCEL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDialog dialog;
        const TWhenShown<TestDialog> onShown([&](TestDialog& shown) {
            shown.GetDlgItem(100)->setFocus();
            c.act(shown);
        });
        EXPECT_EQ(dialog.DoModal(), c.result);
    }
}

TEST_F(FormDialogTest, SelectionChangeRunsOnlyForTheUsersChoice)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.CreateForm());
    auto* combo = dialog.GetDlgItemAs<QComboBox>(102);
    combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    int changes = 0;
    dialog.OnSelChange(102, [&] { ++changes; });
    combo->setCurrentIndex(1);
    EXPECT_EQ(changes, 0);
    ShowActive(dialog);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_EQ(changes, 1);
}

// Two fields whose check fails: the first failure takes the focus back, and the field the user had
// moved to is not checked on the way (its focus loss came from the check), so the focus never
// bounces between them and one message is shown at a time.
TEST_F(FormDialogTest, FocusChecksRunOneAtATimeAfterTheFocusMoved)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.CreateForm());
    auto* first = dialog.GetDlgItemAs<QLineEdit>(100);
    auto* second = dialog.GetDlgItemAs<QLineEdit>(101);
    std::vector<int> checked;
    const auto check = [&](int id, QLineEdit* edit) {
        return [&, id, edit] {
            checked.push_back(id);
            if (edit->text() != QLatin1String("bad"))
                return true;
            MessageService().ShowMessage(MessageId::EnterNumber, QStringLiteral("bad"), MessageBoxType::Ok);
            edit->setFocus();
            edit->selectAll();
            return false;
        };
    };
    dialog.OnKillFocus(100, check(100, first));
    dialog.OnKillFocus(101, check(101, second));
    ShowActive(dialog);

    first->setText(QStringLiteral("bad"));
    second->setText(QStringLiteral("bad"));
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Tab);
    // The check waits until the focus has moved on.
    EXPECT_TRUE(checked.empty());
    EXPECT_TRUE(second->hasFocus());
    EXPECT_TRUE(WaitUntil([&] { return checked.size() == 1; }));
    ServePendingEvents();
    EXPECT_EQ(checked, std::vector<int>{100});
    EXPECT_TRUE(first->hasFocus());
    EXPECT_EQ(messages.messages.size(), 1u);

    // Corrected, the first passes; then the second fails on its own.
    first->setText(QStringLiteral("1"));
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_TRUE(WaitUntil([&] { return checked.size() == 2; }));
    QTest::keyClick(second, Qt::Key_Tab);
    EXPECT_TRUE(WaitUntil([&] { return checked.size() == 3; }));
    ServePendingEvents();
    EXPECT_EQ(checked, (std::vector<int>{100, 100, 101}));
    EXPECT_TRUE(second->hasFocus());
    EXPECT_EQ(messages.messages.size(), 2u);
}

// A click or a command acts on what was typed: the field's check runs first, and when it fails the
// click is dropped. Cancel never checks, so a field the user cannot get right never holds the dialog.
TEST_F(FormDialogTest, ChecksRunBeforeTheClickOrCommandThatFollowsThem)
{
    const struct
    {
        const char* name;
        QString text;
        std::function<void(TestDialog&)> act;
        std::vector<QString> events;
        int result;
    } cases[] = {
        {"bad field, OK clicked", QStringLiteral("bad"),
         [](TestDialog& d) {
             QTest::mouseClick(d.GetDlgItem(1), Qt::LeftButton);
             EXPECT_FALSE(d.IsEnded());
             EXPECT_TRUE(d.GetDlgItem(100)->hasFocus());
             QTest::mouseClick(d.GetDlgItem(2), Qt::LeftButton);
         },
         {"check bad"}, CFormDialog::IDCANCEL},
        {"good field, OK clicked", QStringLiteral("7"),
         [](TestDialog& d) { QTest::mouseClick(d.GetDlgItem(1), Qt::LeftButton); }, {"check 7", "OK"},
         CFormDialog::IDOK},
        {"Enter in the field", QStringLiteral("7"),
         [](TestDialog& d) { QTest::keyClick(d.GetDlgItem(100), Qt::Key_Return); }, {"check 7", "OK"},
         CFormDialog::IDOK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QString> events;
        TestDialog dialog;
        ASSERT_TRUE(dialog.CreateForm());
        auto* edit = dialog.GetDlgItemAs<QLineEdit>(100);
        dialog.OnKillFocus(100, [&] {
            events.push_back(QStringLiteral("check ") + edit->text());
            if (edit->text() != QLatin1String("bad"))
                return true;
            edit->setFocus();
            return false;
        });
        const TWhenShown<TestDialog> onShown([&](TestDialog& shown) {
            ShowActive(shown);
            edit->setFocus();
            QTest::keyClicks(edit, c.text);
            c.act(shown);
        });
        QObject::connect(&dialog, &QDialog::accepted, [&] { events.push_back(QStringLiteral("OK")); });
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_EQ(events, c.events);
    }
}

// The rule of the fields: whatever input another control gets, the fields the user edited are read
// before that control reacts, in their order; the field the input goes to reacts itself, and OK
// reads what was dropped into a field the user never entered. Cancel reads nothing.
TEST_F(FormDialogTest, EveryEditedFieldIsReadBeforeAnotherControlReacts)
{
    const struct
    {
        const char* name;
        std::function<void(TestDialog&)> act;
        std::vector<QString> events;
    } cases[] = {
        {"wheel over the list", [](TestDialog& d) { Wheel(d.GetDlgItem(102), false); }, {"read 100 5", "choice"}},
        {"key on the list",
         [](TestDialog& d) {
             d.GetDlgItem(102)->setFocus();
             QTest::keyClick(d.GetDlgItem(102), Qt::Key_Down);
         },
         {"read 100 5", "choice"}},
        {"click on a check box", [](TestDialog& d) { QTest::mouseClick(d.GetDlgItem(103), Qt::LeftButton, {}, QPoint(6, 6)); },
         {"read 100 5", "command"}},
        {"drop on the other field, then OK",
         [](TestDialog& d) {
             Drop(d.GetDlgItem(101), QStringLiteral("7"));
             EXPECT_TRUE(d.GetDlgItem(100)->hasFocus());
             QTest::mouseClick(d.GetDlgItem(1), Qt::LeftButton);
         },
         {"read 100 5", "read 101 7", "OK"}},
        {"another window active",
         [](TestDialog& d) {
             // A window of the dialog's own, as a modal dialog lets the user reach.
             QWidget other(&d, Qt::Window);
             other.show();
             other.activateWindow();
             EXPECT_TRUE(QTest::qWaitForWindowActive(&other, STATE_WAIT_MS));
             ServePendingEvents();
         },
         {"read 100 5"}},
        {"Cancel", [](TestDialog& d) { QTest::mouseClick(d.GetDlgItem(2), Qt::LeftButton); }, {}},
        {"Esc", [](TestDialog& d) { QTest::keyClick(d.GetDlgItem(100), Qt::Key_Escape); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QString> events;
        TestDialog dialog;
        ASSERT_TRUE(dialog.CreateForm());
        auto* combo = dialog.GetDlgItemAs<QComboBox>(102);
        combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        for (const int id : {100, 101}) {
            dialog.OnKillFocus(id, [&, id] {
                events.push_back(QStringLiteral("read %1 ").arg(id) + dialog.GetDlgItemText(id));
                return true;
            });
        }
        dialog.OnSelChange(102, [&] { events.push_back(QStringLiteral("choice")); });
        dialog.OnCommand(103, [&] { events.push_back(QStringLiteral("command")); });
        dialog.OnCommand(1, [&] {
            events.push_back(QStringLiteral("OK"));
            dialog.EndDialog(CFormDialog::IDOK);
        });
        const TWhenShown<TestDialog> onShown([&](TestDialog& shown) {
            ShowActive(shown);
            auto* edit = shown.GetDlgItemAs<QLineEdit>(100);
            edit->setFocus();
            QTest::keyClicks(edit, QStringLiteral("5"));
            c.act(shown);
            if (!shown.IsEnded())
                shown.EndDialog(CFormDialog::IDCANCEL);
        });
        dialog.DoModal();
        EXPECT_EQ(events, c.events);
    }
}

// A field said to be unreadable stays quiet, whatever the user does elsewhere, until its text
// changes; OK says it again and does not end the dialog.
TEST_F(FormDialogTest, AnUnreadableFieldIsSaidOnceUntilItsTextChangesAndAgainAtOk)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.CreateForm());
    auto* first = dialog.GetDlgItemAs<QLineEdit>(100);
    auto* second = dialog.GetDlgItemAs<QLineEdit>(101);
    auto* combo = dialog.GetDlgItemAs<QComboBox>(102);
    combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
    dialog.OnKillFocus(100, [&] { return first->text() != QLatin1String("bad") || dialog.SayUnreadable(100, 4242); });
    ShowActive(dialog);
    first->setFocus();
    QTest::keyClicks(first, QStringLiteral("bad"));
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_EQ(messages.Ids(), std::vector<int>{4242});
    EXPECT_TRUE(first->hasFocus());
    // Said: the user may go elsewhere.
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_TRUE(second->hasFocus());
    Wheel(combo, false);
    QTest::keyClicks(second, QStringLiteral("1"));
    ServePendingEvents();
    EXPECT_EQ(messages.messages.size(), 1u);
    // Changed, it is said again when left.
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Backspace);
    QTest::keyClicks(first, QStringLiteral("d"));
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_EQ(messages.messages.size(), 2u);
    QTest::mouseClick(second, Qt::LeftButton);
    QTest::mouseClick(dialog.GetDlgItem(1), Qt::LeftButton);
    EXPECT_EQ(messages.messages.size(), 3u);
    EXPECT_FALSE(dialog.IsEnded());
    EXPECT_TRUE(first->hasFocus());
    first->selectAll();
    QTest::keyClicks(first, QStringLiteral("good"));
    QTest::mouseClick(dialog.GetDlgItem(1), Qt::LeftButton);
    EXPECT_TRUE(dialog.IsEnded());
    EXPECT_EQ(messages.messages.size(), 3u);
}

} // namespace
