#include "app/shell/FenwaDlg.h"
#include "app/shell/MachineSelectionDlg.h"
#include "common/Constants.h"
#include "common/MessageIds.h"
#include "tests/app/AppFixture.h"
#include "tests/app/TestBundle.h"

#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

namespace {

class MachineSelectionTest : public AppTest
{
protected:
    // The four models, a look-alike driver and a stopped queue; names sorted against the model order.
    void AddMachines()
    {
        AddQueue(QStringLiteral("A-Halvo"), DEVICE_NAME_HALVO, QStringLiteral("<b>Shop</b> floor"),
                 QStringLiteral("usb://user:secret@Mevorn/Halvo?serial=H-0001"));
        AddQueue(QStringLiteral("B-Vesko"), DEVICE_NAME_VESKO);
        AddQueue(QStringLiteral("C-Drumo"), DEVICE_NAME_DRUMO);
        AddQueue(QStringLiteral("D-Tobrin"), DEVICE_NAME_TOBRIN, QStringLiteral("Bench"));
        AddQueue(QStringLiteral("E-Lookalike"), QStringLiteral("Mevorn Halvo X"));
        ASSERT_TRUE(scheduler.DisableQueue(QStringLiteral("B-Vesko")));
    }

    static QStringList Items(CMachineSelectionDlg& dialog)
    {
        auto* combo = dialog.GetDlgItemAs<QComboBox>(CMachineSelectionDlg::IDC_PRINTER);
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }

    // Runs the dialog; chooser acts on it once shown (and ends it).
    int RunDialog(const std::function<void(CMachineSelectionDlg&)>& chooser, QString* selected = nullptr)
    {
        QStringList names;
        CRemoteControlDLLMap::GetSupportedDriverNames(names);
        CMachineSelectionDlg dialog(prefs->GetSelectDevice(), names, static_cast<int>(names.size()));
        const TWhenShown<CMachineSelectionDlg> choosing(chooser);
        const int result = dialog.DoModal();
        if (selected)
            *selected = dialog.GetSelectedPrinter();
        return result;
    }

    static void Pick(CMachineSelectionDlg& dialog, int index)
    {
        auto* combo = dialog.GetDlgItemAs<QComboBox>(CMachineSelectionDlg::IDC_PRINTER);
        combo->setFocus();
        while (combo->currentIndex() < index)
            QTest::keyClick(combo, Qt::Key_Down);
        while (combo->currentIndex() > index)
            QTest::keyClick(combo, Qt::Key_Up);
    }

    static void Click(CMachineSelectionDlg& dialog, int id) { QTest::mouseClick(dialog.GetDlgItem(id), Qt::LeftButton); }
};

TEST_F(MachineSelectionTest, ListsTheModelsMachinesAndShowsTheirDetailsAsPlainText)
{
    AddMachines();
    for (const int language : {1033, 1041}) {
        SCOPED_TRACE(language);
        CLanguageBundleGuard bundle(language);
        ASSERT_TRUE(bundle.loaded);
        prefs->SetSelectDevice(QStringLiteral("A-Halvo"));
        QString selected;
        EXPECT_EQ(RunDialog(
                      [&](CMachineSelectionDlg& dialog) {
                          // Model by model: Tobrin, Drumo, Vesko, Halvo; the look-alike is left out.
                          EXPECT_EQ(Items(dialog), (QStringList{"D-Tobrin", "C-Drumo", "B-Vesko", "A-Halvo"}));
                          EXPECT_EQ(dialog.GetDlgItemText(CMachineSelectionDlg::IDC_PRINTER), "A-Halvo");
                          EXPECT_EQ(dialog.GetDlgItemText(CMachineSelectionDlg::IDC_STATUS),
                                    CResourceModule::LoadString(1301));
                          EXPECT_EQ(dialog.GetDlgItemText(CMachineSelectionDlg::IDC_TYPE), DEVICE_NAME_HALVO);
                          // The port without the user information it carries.
                          EXPECT_EQ(dialog.GetDlgItemText(CMachineSelectionDlg::IDC_LOCATION),
                                    QStringLiteral("usb://Mevorn/Halvo?serial=H-0001"));
                          auto* comment = dialog.GetDlgItemAs<QLabel>(CMachineSelectionDlg::IDC_COMMENT);
                          EXPECT_EQ(comment->text(), QStringLiteral("<b>Shop</b> floor"));
                          EXPECT_EQ(comment->textFormat(), Qt::PlainText);
                          SaveScreenshot(dialog, language, QStringLiteral("machine-selection"));

                          // The stopped queue is shown busy.
                          Pick(dialog, 2);
                          EXPECT_EQ(dialog.GetDlgItemText(CMachineSelectionDlg::IDC_STATUS),
                                    CResourceModule::LoadString(1302));
                          EXPECT_EQ(dialog.GetDlgItemText(CMachineSelectionDlg::IDC_TYPE), DEVICE_NAME_VESKO);
                          SaveScreenshot(dialog, language, QStringLiteral("machine-selection-busy"));
                          Click(dialog, CFormDialog::IDOK);
                      },
                      &selected),
                  CFormDialog::IDOK);
        EXPECT_EQ(selected, QStringLiteral("B-Vesko"));
    }
}

TEST_F(MachineSelectionTest, WithoutTheSavedPrinterTheFirstIsChosen)
{
    AddMachines();
    CLanguageBundleGuard bundle(1033);
    prefs->SetSelectDevice(QStringLiteral("Gone"));
    QString selected;
    EXPECT_EQ(RunDialog([](CMachineSelectionDlg& dialog) { Click(dialog, CFormDialog::IDOK); }, &selected),
              CFormDialog::IDOK);
    EXPECT_EQ(selected, QStringLiteral("D-Tobrin"));
}

// The printer's details help the choice but are not needed for it: a form without some of them
// still opens, fills those it has and gives the choice.
TEST_F(MachineSelectionTest, AFormWithoutSomeDetailFieldsStillGivesTheChoice)
{
    AddMachines();
    QByteArray strings;
    QString form;
    {
        CLanguageBundleGuard english(1033);
        ASSERT_TRUE(english.loaded);
        QFile table(CResourceModule::ResourcePath(QStringLiteral("strings.xml")));
        QFile file(CResourceModule::ResourcePath(QStringLiteral("dialogs/1011.ui")));
        ASSERT_TRUE(table.open(QIODevice::ReadOnly) && file.open(QIODevice::ReadOnly));
        strings = table.readAll();
        form = QString::fromUtf8(file.readAll());
    }
    for (const int id : {CMachineSelectionDlg::IDC_TYPE, CMachineSelectionDlg::IDC_COMMENT}) {
        const QRegularExpression control(QStringLiteral("<widget class=\"\\w+\" name=\"c%1\">.*?</widget>").arg(id),
                                         QRegularExpression::DotMatchesEverythingOption);
        ASSERT_TRUE(form.contains(control)) << id;
        form.remove(control);
    }
    QTemporaryDir folder;
    ASSERT_TRUE(CResourceModule::Load(MakeTestBundle(
        folder.path(), {{QStringLiteral("strings.xml"), strings}, {QStringLiteral("dialogs/1011.ui"), form.toUtf8()}})));
    prefs->SetSelectDevice(QStringLiteral("D-Tobrin"));
    QString selected;
    EXPECT_EQ(RunDialog(
                  [](CMachineSelectionDlg& dialog) {
                      EXPECT_EQ(dialog.GetDlgItem(CMachineSelectionDlg::IDC_TYPE), nullptr);
                      EXPECT_FALSE(dialog.GetDlgItemText(CMachineSelectionDlg::IDC_LOCATION).isEmpty());
                      Pick(dialog, 3);
                      EXPECT_EQ(dialog.GetDlgItemText(CMachineSelectionDlg::IDC_STATUS),
                                CResourceModule::LoadString(1301));
                      Click(dialog, CFormDialog::IDOK);
                  },
                  &selected),
              CFormDialog::IDOK);
    EXPECT_EQ(selected, QStringLiteral("A-Halvo"));
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(MachineSelectionTest, EmptyListChangesNothing)
{
    AddQueue(QStringLiteral("E-Lookalike"), QStringLiteral("Mevorn Halvo X"));
    CLanguageBundleGuard bundle(1033);
    prefs->SetSelectDevice(QStringLiteral("Old"));
    CFenwaDlg main;
    ASSERT_TRUE(main.CreateForm());
    const TWhenShown<CMachineSelectionDlg> choosing([](CMachineSelectionDlg& dialog) {
        EXPECT_TRUE(Items(dialog).isEmpty());
        for (const int id : {CMachineSelectionDlg::IDC_STATUS, CMachineSelectionDlg::IDC_TYPE,
                             CMachineSelectionDlg::IDC_LOCATION, CMachineSelectionDlg::IDC_COMMENT})
            EXPECT_EQ(dialog.GetDlgItemText(id), QString()) << id;
        Click(dialog, CFormDialog::IDOK);
    });
    EXPECT_EQ(main.SelectMachine(), CFenwaDlg::MachineChange::NothingSelected);
    EXPECT_EQ(prefs->GetSelectDevice(), QStringLiteral("Old"));
    EXPECT_TRUE(messages.messages.empty());
}

class MachineChangeTest : public MachineSelectionTest
{
protected:
    void SetUp() override
    {
        MachineSelectionTest::SetUp();
        ASSERT_TRUE(CResourceModule::Load(BuildBinDir() + QStringLiteral("/1033.dll")));
        AddMachines();
        prefs->SetSelectDevice(QStringLiteral("B-Vesko"));
        CLibraryManager::GetInstance()->SelectMachineByPrinter(QStringLiteral("B-Vesko"));
        bindings = CRemoteControlDLLMap::GetInstance();
        bindings->SetCurrentModel(DEVICE_NAME_VESKO);
    }

    // Runs the main window's machine selection, picking index (-1: Cancel).
    CFenwaDlg::MachineChange Choose(int index)
    {
        CFenwaDlg main;
        EXPECT_TRUE(main.CreateForm());
        const TWhenShown<CMachineSelectionDlg> choosing([index](CMachineSelectionDlg& dialog) {
            if (index < 0) {
                Click(dialog, CFormDialog::IDCANCEL);
                return;
            }
            Pick(dialog, index);
            Click(dialog, CFormDialog::IDOK);
        });
        return main.SelectMachine();
    }

    CRemoteControlDLLMap* bindings = nullptr;
    const int veskoMachine = CLibraryManager::MachineIDForDriver(DEVICE_NAME_VESKO);
};

TEST_F(MachineChangeTest, AnotherMachineIsBoundAndSelected)
{
    ASSERT_TRUE(bindings->Load(nullptr));
    EXPECT_EQ(Choose(3), CFenwaDlg::MachineChange::Selected);
    EXPECT_EQ(prefs->GetSelectDevice(), QStringLiteral("A-Halvo"));
    EXPECT_EQ(bindings->GetCurrentModel(), DEVICE_NAME_HALVO);
    EXPECT_EQ(CLibraryManager::GetInstance()->GetCurrentMachineID(),
              CLibraryManager::MachineIDForDriver(DEVICE_NAME_HALVO));
    EXPECT_EQ(fakes.Events(), (QStringList{"load vesko", "unload vesko", "load halvo"}));
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(MachineChangeTest, TheSameMachineStaysBoundAndIsSelectedAgain)
{
    ASSERT_TRUE(bindings->Load(nullptr));
    CLibraryManager::GetInstance()->SelectMachineByPrinter(QStringLiteral("D-Tobrin"));
    EXPECT_EQ(Choose(2), CFenwaDlg::MachineChange::Selected);
    EXPECT_EQ(fakes.Events(), QStringList{"load vesko"});
    EXPECT_EQ(CLibraryManager::GetInstance()->GetCurrentMachineID(), veskoMachine);
}

TEST_F(MachineChangeTest, CancelChangesNothingAndSaysNothing)
{
    EXPECT_EQ(Choose(-1), CFenwaDlg::MachineChange::Cancelled);
    EXPECT_EQ(prefs->GetSelectDevice(), QStringLiteral("B-Vesko"));
    EXPECT_EQ(bindings->GetCurrentModel(), DEVICE_NAME_VESKO);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(MachineChangeTest, FailedBindingKeepsThePreviousMachineAndShowsItsMessageOnce)
{
    CControlLibraryBinding::SetLibraryFolder(FakeLibraryFolder(QStringLiteral("mixed")));
    ASSERT_TRUE(bindings->Load(nullptr));
    EXPECT_EQ(Choose(3), CFenwaDlg::MachineChange::BindingFailed);
    EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::RequiredFileMissing});
    EXPECT_EQ(prefs->GetSelectDevice(), QStringLiteral("B-Vesko"));
    EXPECT_EQ(bindings->GetCurrentModel(), DEVICE_NAME_VESKO);
    EXPECT_EQ(CLibraryManager::GetInstance()->GetCurrentMachineID(), veskoMachine);
    // The Vesko machine is still read through its reloaded library.
    double xyz[3];
    int error = 0;
    EXPECT_TRUE(bindings->GetActualPosition(xyz, &error));
}

} // namespace
