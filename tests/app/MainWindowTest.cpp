#include "app/shell/AboutDlg.h"
#include "app/shell/FenwaDlg.h"
#include "app/shell/MachineSelectionDlg.h"
#include "app/shell/MessageBoxService.h"
#include "app/shell/ShellOpen.h"
#include "common/Constants.h"
#include "common/MessageIds.h"
#include "tests/app/AppFixture.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

class MainWindowTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        AddQueue(QStringLiteral("Mill"), DEVICE_NAME_TOBRIN);
        prefs->SetSelectDevice(QStringLiteral("Mill"));
    }

    // The menu bar as "popup: command id (enabled) ..." lines.
    static QStringList MenuLayout(CFenwaDlg& main)
    {
        QStringList lines;
        for (QAction* popup : main.MenuBar()->actions()) {
            QString line = popup->text() + QLatin1Char(':');
            for (QAction* item : popup->menu()->actions()) {
                line += item->isSeparator() ? QStringLiteral(" -")
                                            : QStringLiteral(" %1%2").arg(item->data().toInt()).arg(item->isEnabled() ? "" : "(off)");
            }
            lines << line;
        }
        return lines;
    }
};

TEST_F(MainWindowTest, FrameMenuAndTheWaysItEnds)
{
    for (const int language : {1033, 1041}) {
        SCOPED_TRACE(language);
        CLanguageBundleGuard bundle(language);
        QString title;
        EXPECT_EQ(RunMainWindow([&](CFenwaDlg& main) {
                      title = main.windowTitle();
                      EXPECT_EQ(main.m_rcPreview, QRect(300, 85, 660, 390));
                      EXPECT_EQ(main.Form()->size(), QSize(975, 490));
                      EXPECT_TRUE(main.GetDlgItem(CFenwaDlg::IDC_CUT)->isEnabled());
                      // Every command is offered.
                      const QStringList expected = language == 1033
                                                       ? QStringList{"&File: 32780 32779 - 32771 - 57665",
                                                                     "&Option: 32772 32773", "&Help: 32775 57664"}
                                                       : QStringList{"ファイル(&F): 32780 32779 - 32771 - 57665",
                                                                     "オプション(&O): 32772 32773",
                                                                     "ヘルプ(&H): 32775 57664"};
                      EXPECT_EQ(MenuLayout(main), expected);
                      EXPECT_EQ(main.MenuCommand(CFenwaDlg::ID_APP_ABOUT)->statusTip(), CResourceModule::LoadString(57664));
                      SaveScreenshot(main, language, QStringLiteral("main-window"));
                      for (QAction* popup : main.MenuBar()->actions()) {
                          popup->menu()->popup(main.mapToGlobal(QPoint(0, 0)));
                          SaveScreenshot(*popup->menu(), language,
                                         QStringLiteral("main-menu-%1").arg(main.MenuBar()->actions().indexOf(popup)));
                          popup->menu()->hide();
                      }

                      // Enter and Esc in the window never end it.
                      QWidget* cut = main.GetDlgItem(CFenwaDlg::IDC_CUT);
                      QWidget* close = main.GetDlgItem(CFormDialog::IDCANCEL);
                      for (QWidget* target : {static_cast<QWidget*>(&main), close, cut}) {
                          QTest::keyClick(target, Qt::Key_Return);
                          QTest::keyClick(target, Qt::Key_Enter);
                          QTest::keyClick(target, Qt::Key_Escape);
                      }
                      EXPECT_TRUE(main.isVisible());
                      EXPECT_FALSE(main.IsEnded());
                      QTest::mouseClick(close, Qt::LeftButton);
                  }),
                  CFormDialog::IDCANCEL);
        EXPECT_EQ(title, QStringLiteral("Dravik"));
    }
    // Exit and the close box end it too.
    CLanguageBundleGuard bundle(1033);
    EXPECT_EQ(RunMainWindow([](CFenwaDlg& main) { main.MenuCommand(CFenwaDlg::ID_APP_EXIT)->trigger(); }), CFormDialog::IDCANCEL);
    EXPECT_EQ(RunMainWindow([](CFenwaDlg& main) { main.close(); }), CFormDialog::IDCANCEL);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(MainWindowTest, WithoutAnyMachineTheWindowEndsBeforeItShows)
{
    CLanguageBundleGuard bundle(1033);
    prefs->SetSelectDevice(QStringLiteral("Gone"));
    // A scheduler without any queue.
    CPrivateScheduler empty;
    ASSERT_TRUE(empty.Start());
    CFenwaDlg main;
    EXPECT_EQ(main.DoModal(), CFormDialog::IDCANCEL);
    EXPECT_TRUE(main.EndedAtStart());
    ASSERT_EQ(messages.Ids(), std::vector<int>{MessageId::NoMachineDriver});
    EXPECT_EQ(messages.messages[0].type, MessageBoxType::IconError);
}

TEST_F(MainWindowTest, WhenTheSavedMachineIsGoneTheUserChoosesAnother)
{
    CLanguageBundleGuard bundle(1033);
    AddQueue(QStringLiteral("Vesko"), DEVICE_NAME_VESKO);
    prefs->SetSelectDevice(QStringLiteral("Gone"));
    const TWhenShown<CMachineSelectionDlg> choosing([](CMachineSelectionDlg& dialog) {
        EXPECT_EQ(dialog.GetSelectedPrinter(), QStringLiteral("Mill"));
        QTest::mouseClick(dialog.GetDlgItem(CFormDialog::IDOK), Qt::LeftButton);
    });
    QString model;
    EXPECT_EQ(RunMainWindow([&](CFenwaDlg& main) {
                  model = CRemoteControlDLLMap::GetInstance()->GetCurrentModel();
                  main.close();
              }),
              CFormDialog::IDCANCEL);
    EXPECT_EQ(prefs->GetSelectDevice(), QStringLiteral("Mill"));
    EXPECT_EQ(model, DEVICE_NAME_TOBRIN);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(MainWindowTest, WhenTheSavedMachineIsGoneACancelKeepsTheWindowAndAFailedBindingEndsIt)
{
    CLanguageBundleGuard bundle(1033);
    AddQueue(QStringLiteral("Halvo"), DEVICE_NAME_HALVO);
    // Cancel: no machine is chosen and nothing is said; the window opens on what it has.
    prefs->SetSelectDevice(QStringLiteral("Gone"));
    {
        const TWhenShown<CMachineSelectionDlg> cancelling([](CMachineSelectionDlg& dialog) {
            QTest::mouseClick(dialog.GetDlgItem(CFormDialog::IDCANCEL), Qt::LeftButton);
        });
        CFenwaDlg main;
        const TWhenShown<CFenwaDlg> closing([](CFenwaDlg& shown) { shown.close(); });
        EXPECT_EQ(main.DoModal(), CFormDialog::IDCANCEL);
        EXPECT_FALSE(main.EndedAtStart());
        EXPECT_TRUE(messages.messages.empty());
        EXPECT_EQ(prefs->GetSelectDevice(), QStringLiteral("Gone"));
    }
    // The chosen machine's library fails: its own message once, then that no machine can be used,
    // and the program ends.
    CControlLibraryBinding::SetLibraryFolder(FakeLibraryFolder(QStringLiteral("halvo-v050")));
    const TWhenShown<CMachineSelectionDlg> choosing([](CMachineSelectionDlg& dialog) {
        auto* combo = dialog.GetDlgItemAs<QComboBox>(CMachineSelectionDlg::IDC_PRINTER);
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down);
        ASSERT_EQ(dialog.GetSelectedPrinter(), QStringLiteral("Halvo"));
        QTest::mouseClick(dialog.GetDlgItem(CFormDialog::IDOK), Qt::LeftButton);
    });
    CFenwaDlg main;
    EXPECT_EQ(main.DoModal(), CFormDialog::IDCANCEL);
    EXPECT_TRUE(main.EndedAtStart());
    EXPECT_EQ(messages.Ids(), (std::vector<int>{MessageId::RequiredFileMissing, MessageId::NoMachineDriver}));
    if (messages.messages.size() == 2) {
        EXPECT_EQ(messages.messages[1].type, MessageBoxType::IconError);
    }
    EXPECT_EQ(prefs->GetSelectDevice(), QStringLiteral("Gone"));
}

TEST_F(MainWindowTest, HelpOpensTheLanguagesHelpFileBesideTheProgram)
{
    QStringList opened;
    SetShellOpenHandler([&](const QString& path) {
        opened << path;
        return true;
    });
    for (const int language : {1033, 1041}) {
        CLanguageBundleGuard bundle(language);
        RunMainWindow([](CFenwaDlg& main) {
            main.MenuCommand(CFenwaDlg::ID_HELP_CONTENTS)->trigger();
            main.close();
        });
    }
    SetShellOpenHandler(nullptr);
    const QString bin = QCoreApplication::applicationDirPath();
    EXPECT_EQ(opened, (QStringList{bin + "/Dravik.html", bin + "/Dravik-ja.html"}));
    for (const QString& path : opened)
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(MainWindowTest, HelpThatCannotBeOpenedSaysSoNamingTheFile)
{
    // No program takes the file.
    int asked = 0;
    SetShellOpenHandler([&](const QString&) {
        ++asked;
        return false;
    });
    const QString bin = QCoreApplication::applicationDirPath();
    const std::pair<int, QString> languages[] = {
        {1033, "The help file " + bin + "/Dravik.html could not be opened: it is missing, or no program to open it "
                                        "is installed. Opening it needs the desktop's opener (xdg-open) and a web "
                                        "browser."},
        {1041, QStringLiteral("ヘルプファイル ") + bin +
                   QStringLiteral("/Dravik-ja.html を開けませんでした。ファイルがないか、開くためのプログラムがインストー"
                                  "ルされていません。開くには、デスクトップのファイルを開くプログラム（xdg-open）と Web "
                                  "ブラウザーが必要です。")},
    };
    for (const auto& [language, text] : languages) {
        SCOPED_TRACE(language);
        CLanguageBundleGuard bundle(language);
        messages.messages.clear();
        RunMainWindow([](CFenwaDlg& main) {
            main.MenuCommand(CFenwaDlg::ID_HELP_CONTENTS)->trigger();
            main.close();
        });
        ASSERT_EQ(messages.Ids(), std::vector<int>{MessageId::HelpNotOpened});
        EXPECT_EQ(messages.messages[0].text, text);
    }
    EXPECT_EQ(asked, 2);

    // A missing file is never handed to a program.
    CLanguageBundleGuard bundle;
    messages.messages.clear();
    const QString missing = dir.filePath(QStringLiteral("Missing.html"));
    EXPECT_FALSE(OpenHelpFile(missing));
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(messages.Ids(), std::vector<int>{MessageId::HelpNotOpened});
    EXPECT_TRUE(messages.messages[0].text.contains(missing));
    SetShellOpenHandler(nullptr);
}

TEST_F(MainWindowTest, AboutBoxShowsTheBundlesVersion)
{
    for (const int language : {1033, 1041}) {
        SCOPED_TRACE(language);
        CLanguageBundleGuard bundle(language);
        QString version;
        const TWhenShown<CAboutDlg> closingAbout([&](CAboutDlg& about) {
            version = about.GetDlgItemText(CAboutDlg::IDC_VERSION);
            EXPECT_FALSE(about.Form()->findChild<QLabel*>(QStringLiteral("icon"))->pixmap().isNull());
            SaveScreenshot(about, language, QStringLiteral("about"));
            QTest::keyClick(about.GetDlgItem(CFormDialog::IDOK), Qt::Key_Return);
        });
        RunMainWindow([](CFenwaDlg& main) {
            main.MenuCommand(CFenwaDlg::ID_APP_ABOUT)->trigger();
            main.close();
        });
        EXPECT_EQ(version, QStringLiteral("Ver. 1.00"));
    }
}

TEST_F(MainWindowTest, MessageBoxesShowPlainTextWithTheBundlesButtons)
{
    CMessageBoxService boxes;
    for (const int language : {1033, 1041}) {
        SCOPED_TRACE(language);
        CLanguageBundleGuard bundle(language);
        const struct
        {
            int id;
            unsigned type;
            QMessageBox::Icon icon;
            int answer;
        } cases[] = {
            {MessageId::NoMachineDriver, MessageBoxType::IconError, QMessageBox::Critical, MessageBoxResult::Ok},
            {MessageId::NoDeviceResponse, MessageBoxType::Ok, QMessageBox::Warning, MessageBoxResult::Ok},
            {MessageId::HelpNotOpened, MessageBoxType::Ok, QMessageBox::Warning, MessageBoxResult::Ok},
            {MessageId::ConfirmShallowDepth, MessageBoxType::OkCancel, QMessageBox::Warning, MessageBoxResult::Cancel},
        };
        for (const auto& c : cases) {
            const QString text = CResourceModule::LoadString(c.id) + QStringLiteral(" <b>Mill</b>");
            const TWhenShown<QMessageBox> answering([&](QMessageBox& box) {
                EXPECT_EQ(box.text(), text);
                EXPECT_EQ(box.textFormat(), Qt::PlainText);
                EXPECT_EQ(box.icon(), c.icon);
                EXPECT_EQ(box.windowTitle(), QStringLiteral("Dravik"));
                EXPECT_EQ(box.button(QMessageBox::Ok)->text(), CResourceModule::LoadString(1));
                SaveScreenshot(box, language, QStringLiteral("message-%1").arg(c.id));
                if (c.answer == MessageBoxResult::Cancel) {
                    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), CResourceModule::LoadString(2));
                    QTest::keyClick(&box, Qt::Key_Escape);
                } else {
                    box.button(QMessageBox::Ok)->click();
                }
            });
            EXPECT_EQ(boxes.ShowMessage(c.id, text, c.type), c.answer);
        }
    }
}

} // namespace
