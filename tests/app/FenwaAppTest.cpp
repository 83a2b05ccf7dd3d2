#include "app/cut/CalcMillParamDlg.h"
#include "app/shell/FenwaApp.h"
#include "app/shell/FenwaDlg.h"
#include "app/shell/SplashWnd.h"
#include "app/shell/VersionText.h"
#include "common/Constants.h"
#include "common/MessageIds.h"
#include "common/MessageService.h"
#include "libraries/MaterialLib.h"
#include "libraries/ToolLib.h"
#include "platform/FolderLock.h"
#include "tests/app/AppFixture.h"
#include "tests/app/TestBundle.h"
#include "tests/libraries/FileSystemQuirks.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLibraryInfo>
#include <QPainter>
#include <QScreen>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The program's own message boxes, each recorded, pictured as "message-<id>-start" once it shows,
// then closed with OK.
class CPicturedBoxes : public CRecordingMessageService
{
public:
    explicit CPicturedBoxes(int language) : m_language(language) {}
    int ShowMessage(int id, const QString& text, unsigned type) override
    {
        CRecordingMessageService::ShowMessage(id, text, type);
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && box->isVisible()) {
                closer.stop();
                SaveScreenshot(*box, m_language, QStringLiteral("message-%1-start").arg(id));
                QTest::keyClick(box, Qt::Key_Return);
            }
        });
        closer.start(10);
        return CMessageBoxService().ShowMessage(id, text, type);
    }

private:
    int m_language;
};

class StartUpTest : public AppTest
{
protected:
    // Runs the program; when its main window appears, onMain runs on it and then it is closed.
    int Run(std::function<void(CFenwaDlg&)> onMain = nullptr, int splashDelay = 0)
    {
        const TWhenShown<CFenwaDlg> whenMain([&](CFenwaDlg& main) {
            if (onMain)
                onMain(main);
            main.close();
        });
        CFenwaApp app;
        app.m_nSplashDelay = splashDelay;
        const int exitCode = app.Run();
        m_mainShown = whenMain.Happened();
        return exitCode;
    }

    // Starts the program in each language: each start shows one box, id, pictured, and goes on to
    // the main window; check is given the box's text while the start's language is loaded.
    void StartSayingOnce(int id, const std::function<void(const QString& text)>& check)
    {
        for (const int language : {1033, 1041}) {
            SCOPED_TRACE(language);
            ResetProgram();
            prefs->SetLibraryFolder(BuildBinDir());
            StoreSetting(KEY_LANG_ID, language);
            CPicturedBoxes boxes(language);
            EXPECT_EQ(Run(), 0);
            EXPECT_TRUE(m_mainShown);
            ASSERT_EQ(boxes.Ids(), std::vector<int>{id});
            check(boxes.messages[0].text);
        }
    }

    bool m_mainShown = false;
};

TEST_F(StartUpTest, WithoutItsLanguageBundleTheProgramSaysSoLiterallyAndStillSavesTheSettings)
{
    QTemporaryDir emptyBin;
    prefs->SetLibraryFolder(emptyBin.path());
    StoreSetting(KEY_UNIT, 1);
    StoreSetting(KEY_LANG_ID, 1041);
    AddQueue(QStringLiteral("Mill"), DEVICE_NAME_TOBRIN);

    EXPECT_NE(Run(), 0);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].id, 0);
    EXPECT_EQ(messages.messages[0].text, QStringLiteral("No resource dll is found."));
    EXPECT_EQ(messages.messages[0].type, MessageBoxType::IconError);
    EXPECT_FALSE(m_mainShown);
    // Written at exit on the settings as loaded: the language without its bundle goes, so the next
    // start falls back to the default one; nothing else changed, so nothing else is written.
    EXPECT_FALSE(Stored(KEY_LANG_ID).isValid());
    EXPECT_EQ(Stored(KEY_UNIT).toInt(), 1);
    EXPECT_FALSE(Stored(KEY_STOCKER_NO).isValid());
    EXPECT_FALSE(Stored(KEY_SELECT_DEVICE).isValid());
}

TEST_F(StartUpTest, WithoutAMachineQueueTheProgramEndsWith4028)
{
    // A driver that only begins with a model's name is no machine of that model.
    AddQueue(QStringLiteral("Lookalike"), QStringLiteral("Mevorn Halvo X"));
    EXPECT_NE(Run(), 0);
    EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::NoMachineDriver});
    EXPECT_FALSE(m_mainShown);
}

TEST_F(StartUpTest, ControlLibraryOfTheWrongVersionEndsTheStartWith1305)
{
    CControlLibraryBinding::SetLibraryFolder(FakeLibraryFolder(QStringLiteral("halvo-v050")));
    AddQueue(QStringLiteral("Halvo"), DEVICE_NAME_HALVO);
    EXPECT_NE(Run(), 0);
    EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::RequiredFileMissing});
    EXPECT_FALSE(m_mainShown);
    // At the end every binding is released.
    EXPECT_FALSE(IsLibraryLoaded(FakeLibraryFolder(QStringLiteral("halvo-v050")) + "/libHalvoControlAPI.so"));
}

TEST_F(StartUpTest, WithoutADataFolderTheProgramEndsWith1305)
{
    QFile blocker(dir.filePath(QStringLiteral("data")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AddQueue(QStringLiteral("Mill"), DEVICE_NAME_TOBRIN);
    EXPECT_NE(Run(), 0);
    EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::RequiredFileMissing});
}

TEST_F(StartUpTest, SavedPrinterOfAnotherDriverIsReplacedByTheFirstMachineAndThatIsSaved)
{
    AddQueue(QStringLiteral("Office"), QStringLiteral("Mevorn Halvo X"));
    AddQueue(QStringLiteral("Zeta"), DEVICE_NAME_HALVO);
    AddQueue(QStringLiteral("Beta"), DEVICE_NAME_VESKO);
    StoreSetting(KEY_SELECT_DEVICE, QStringLiteral("Office"));

    CRemoteControlDLLMap* bindings = CRemoteControlDLLMap::GetInstance();
    QString modelInWindow;
    EXPECT_EQ(Run([&](CFenwaDlg&) { modelInWindow = bindings->GetCurrentModel(); }), 0);
    EXPECT_TRUE(messages.messages.empty());
    // Vesko is looked for before Halvo, whatever the queue names.
    EXPECT_EQ(Stored(KEY_SELECT_DEVICE).toString(), QStringLiteral("Beta"));
    EXPECT_EQ(modelInWindow, DEVICE_NAME_VESKO);
    EXPECT_FALSE(IsLibraryLoaded(FakeLibraryFolder(QStringLiteral("good")) + "/libVeskoControlAPI.so"));
}

TEST_F(StartUpTest, SavedMachineMaterialAndToolAreRestored)
{
    AddQueue(QStringLiteral("Other"), DEVICE_NAME_TOBRIN);
    AddQueue(QStringLiteral("Mine"), DEVICE_NAME_HALVO);
    StoreSetting(KEY_SELECT_DEVICE, QStringLiteral("Mine"));
    StoreSetting(KEY_SELECT_MATERIAL, QStringLiteral("Virelan"));
    StoreSetting(KEY_SELECT_TOOL, QStringLiteral("Flat 3.0mm"));

    QString material;
    QString tool;
    int machine = 0;
    EXPECT_EQ(Run([&](CFenwaDlg&) {
                  CLibraryManager* libraries = CLibraryManager::GetInstance();
                  machine = libraries->GetCurrentMachineID();
                  material = libraries->GetCurrentMaterialLib()->GetSelectedMaterial();
                  tool = libraries->GetCurrentTool()->GetToolName();
              }),
              0);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(machine, CLibraryManager::MachineIDForDriver(DEVICE_NAME_HALVO));
    EXPECT_EQ(material, QStringLiteral("Virelan"));
    EXPECT_EQ(tool, QStringLiteral("Flat 3.0mm"));
    EXPECT_EQ(Stored(KEY_SELECT_DEVICE).toString(), QStringLiteral("Mine"));
}

// Qt's own dialogs speak the language the program starts in: the labels and buttons of the Save As
// dialog that a job file is named in are Japanese when the program is, English when it is.
TEST_F(StartUpTest, QtsOwnDialogsSpeakTheLanguageTheProgramStartsIn)
{
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ja.qm")))
        GTEST_SKIP() << "Qt's Japanese texts (qtbase_ja.qm of the Debian package qt6-translations-l10n) are not installed";
    AddQueue(QStringLiteral("Mill"), DEVICE_NAME_TOBRIN);
    const struct
    {
        int language;
        QString lookIn;
        QString fileName;
        QStringList buttons;
    } cases[] = {
        {1033, QStringLiteral("Look in:"), QStringLiteral("File name:"), {QStringLiteral("Save"), QStringLiteral("Cancel")}},
        {1041, QStringLiteral("アドレス:"), QStringLiteral("ファイル名(N):"),
         {QStringLiteral("保存(S)"), QStringLiteral("キャンセル")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ResetProgram();
        prefs->SetLibraryFolder(BuildBinDir());
        StoreSetting(KEY_LANG_ID, c.language);
        QString lookIn;
        QString fileName;
        QStringList buttons;
        EXPECT_EQ(Run([&](CFenwaDlg& main) {
                      const TWhenShown<QFileDialog> whenShown([&](QFileDialog& files) {
                          if (const auto* label = files.findChild<QLabel*>(QStringLiteral("lookInLabel")))
                              lookIn = label->text();
                          if (const auto* label = files.findChild<QLabel*>(QStringLiteral("fileNameLabel")))
                              fileName = label->text().remove(QLatin1Char('&'));
                          if (const auto* box = files.findChild<QDialogButtonBox*>()) {
                              for (const QAbstractButton* button : box->buttons())
                                  buttons << button->text().remove(QLatin1Char('&'));
                          }
                          SaveScreenshot(files, c.language, QStringLiteral("save-as"));
                          files.reject();
                      });
                      // The cut dialog's Save As for a job file, cancelled.
                      CCalcMillParamDlg cut(QString(), nullptr, &main);
                      EXPECT_FALSE(cut.SelectOutputFile(true));
                      EXPECT_TRUE(whenShown.Happened());
                  }),
                  0);
        EXPECT_EQ(lookIn, c.lookIn);
        EXPECT_EQ(fileName, c.fileName);
        buttons.sort();
        QStringList expected = c.buttons;
        expected.sort();
        EXPECT_EQ(buttons, expected);
    }
}

TEST_F(StartUpTest, UnreadableUserToolIsReportedAndTheStartGoesOn)
{
    AddQueue(QStringLiteral("Mill"), DEVICE_NAME_TOBRIN);
    ASSERT_TRUE(QDir().mkpath(DataFolder() + QStringLiteral("/User")));
    QFile broken(DataFolder() + QStringLiteral("/User/tol_broken.xml"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<ToolProfile><ToolName>half");
    broken.close();

    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(m_mainShown);
    EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::ToolProfileUnreadable});
}

// A copy stopped while it holds the data folder (here by its owner record, the file system having no
// flock): the start waits, says so once in the program's own box in the user's language, naming
// that copy and the file, and goes on to the main window.
TEST_F(StartUpTest, AStartWhileAStoppedCopyHoldsTheDataFolderNamesItOnceAndGoesOn)
{
    AddQueue(QStringLiteral("Mill"), DEVICE_NAME_TOBRIN);
    const QString user = DataFolder() + QStringLiteral("/User");
    ASSERT_TRUE(QDir().mkpath(user));
    const CNoFileLocks noFileLocks;
    struct CShortWaits
    {
        CShortWaits() { CFolderLock::SetUsualWaitForTests(100); }
        ~CShortWaits() { CFolderLock::SetUsualWaitForTests(0); }
    } shortWaits;
    const pid_t holder = fork();
    if (holder == 0) {
        {
            const CFolderLock lock(QFile::encodeName(user).toStdString());
            raise(SIGSTOP);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, WUNTRACED), holder);
    ASSERT_TRUE(WIFSTOPPED(status));
    StartSayingOnce(MessageId::FolderInUse, [&](const QString& text) {
        EXPECT_TRUE(text.contains(user + QStringLiteral("/.lock-owner"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::number(holder))) << text.toStdString();
        EXPECT_TRUE(text.startsWith(CResourceModule::LoadString(MessageId::FolderInUse).section(QLatin1Char('|'), 0, 0).section(QLatin1Char('%'), 0, 0)))
            << text.toStdString();
    });
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
}

// A file in place of "User" (no save was cut off there): the start says what is there once, in the
// program's own box in the user's language, naming it, and goes on to the main window.
TEST_F(StartUpTest, AStartWithAFileInPlaceOfTheUserFolderSaysSoOnceAndGoesOn)
{
    AddQueue(QStringLiteral("Mill"), DEVICE_NAME_TOBRIN);
    const QString user = DataFolder() + QStringLiteral("/User");
    ASSERT_TRUE(QDir().mkpath(DataFolder()));
    QFile file(user);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    StartSayingOnce(MessageId::NotAFolder, [&](const QString& text) {
        EXPECT_EQ(text, CResourceModule::LoadString(MessageId::NotAFolder).replace("%s", user));
    });
}

// What the screen shows: every visible window where it stands, the splash (always on top) last.
QImage ScreenImage()
{
    QImage screen(QGuiApplication::primaryScreen()->geometry().size(), QImage::Format_RGB32);
    screen.fill(Qt::darkCyan);
    QPainter painter(&screen);
    QList<QWidget*> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window != CSplashWnd::Current())
            windows.append(window);
    }
    if (CSplashWnd::Current())
        windows.append(CSplashWnd::Current());
    for (QWidget* window : windows)
        painter.drawPixmap(window->geometry().topLeft(), window->grab());
    return screen;
}

// Notes, when the main window is shown, whether the splash is up and how long the start took.
class CMainShowWatch : public QObject
{
public:
    CMainShowWatch() { qApp->installEventFilter(this); }
    ~CMainShowWatch() override { qApp->removeEventFilter(this); }

    bool shown = false;
    bool splashUp = false;
    qint64 elapsedMs = 0;
    QImage screen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !shown && dynamic_cast<CFenwaDlg*>(watched)) {
            shown = true;
            elapsedMs = m_clock.elapsed();
            splashUp = CSplashWnd::Current() && CSplashWnd::Current()->isVisible();
            screen = ScreenImage();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer m_clock = [] {
        QElapsedTimer clock;
        clock.start();
        return clock;
    }();
};

TEST_F(StartUpTest, TheSplashStaysUpThroughThePauseUntilTheMainWindowIsOnTheScreen)
{
    AddQueue(QStringLiteral("Mill"), DEVICE_NAME_TOBRIN);
    // The splash's timer and the pause after it are equally long, as shipped; short here.
    constexpr int kDelay = 200;
    const CMainShowWatch watch;
    bool closedWhileMainUp = false;
    EXPECT_EQ(Run([&](CFenwaDlg& main) {
                  closedWhileMainUp = WaitUntil([] { return CSplashWnd::Current() == nullptr; }) &&
                                      main.isVisible();
              },
                  kDelay),
              0);
    ASSERT_TRUE(watch.shown);
    EXPECT_GE(watch.elapsedMs, kDelay);
    EXPECT_TRUE(watch.splashUp);
    EXPECT_TRUE(closedWhileMainUp);
    QDir().mkpath(QStringLiteral(DRAVIK_SCREENSHOT_DIR "/1033"));
    EXPECT_TRUE(watch.screen.save(QStringLiteral(DRAVIK_SCREENSHOT_DIR "/1033/start-main-shown.png")));
    CSplashWnd::HideSplashScreen();
}

TEST(VersionText, MinorAndBuildSideBySideAndTheLastOnlyWhenSet)
{
    const struct
    {
        unsigned a, b, c, d;
        const char* text;
    } cases[] = {
        {1, 2, 3, 0, "Ver. 1.23"}, {2, 0, 1, 3, "Ver. 2.01.3"}, {2, 0, 0, 0, "Ver. 2.00"},
        {1, 2, 3, 4, "Ver. 1.23.4"}, {10, 12, 65535, 7, "Ver. 10.1265535.7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatVersionText((c.a << 16) | c.b, (c.c << 16) | c.d), QString::fromLatin1(c.text)) << c.text;
}

TEST(VersionText, BundleWithoutVersionBlockHasNoVersionText)
{
    CLanguageBundleGuard english(1033);
    ASSERT_TRUE(english.loaded);
    EXPECT_EQ(BundleVersionText(), QStringLiteral("Ver. 1.00"));
    CResourceModule::Unload();

    QTemporaryDir folder;
    const QString bundle = MakeTestBundle(folder.path(), {{"strings.xml", "<strings/>"}});
    ASSERT_TRUE(CResourceModule::Load(bundle));
    EXPECT_EQ(BundleVersionText(), QString());
}

class SplashTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureWidgetApplication();
        CSplashWnd::SetTimeout(-1);
        CSplashWnd::ClearTexts();
    }
    void TearDown() override
    {
        CSplashWnd::HideSplashScreen();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CSplashWnd::SetTimeout(3000);
        CResourceModule::Unload();
    }

    // Dark pixels in the band where the texts go.
    static int TextPixels(CSplashWnd& splash)
    {
        const QImage image = splash.grab().toImage();
        int dark = 0;
        for (int y = image.height() - 20; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
        }
        return dark;
    }
};

TEST_F(SplashTest, ShowsThePictureAndTheTextsOnceTheyAreSet)
{
    for (const int language : {1033, 1041}) {
        CLanguageBundleGuard bundle(language);
        ASSERT_TRUE(bundle.loaded);
        CSplashWnd::ShowSplashScreen(nullptr);
        CSplashWnd* splash = CSplashWnd::Current();
        ASSERT_NE(splash, nullptr);
        EXPECT_EQ(splash->size(), QSize(480, 300));
        EXPECT_EQ(TextPixels(*splash), 0);
        CSplashWnd::SetTexts(QStringLiteral("Ver. 1.00"), QStringLiteral("Copyright (C) 2024 Mevorn Corporation"));
        EXPECT_GT(TextPixels(*splash), 50);
        SaveScreenshot(*splash, language, QStringLiteral("splash"));

        // One at a time: a second show keeps the first.
        CSplashWnd::ShowSplashScreen(nullptr);
        EXPECT_EQ(CSplashWnd::Current(), splash);
        // A show right after a hide, before the hidden one is deleted, shows a new one.
        CSplashWnd::HideSplashScreen();
        EXPECT_EQ(CSplashWnd::Current(), nullptr);
        CSplashWnd::ShowSplashScreen(nullptr);
        CSplashWnd* next = CSplashWnd::Current();
        ASSERT_NE(next, nullptr);
        EXPECT_NE(next, splash);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(CSplashWnd::Current(), next);
        EXPECT_TRUE(next->isVisible());
        CSplashWnd::HideSplashScreen();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(CSplashWnd::Current(), nullptr);
        CSplashWnd::ClearTexts();
    }
}

TEST_F(SplashTest, HeldPastItsTimeoutItGoesOnceTheNextWindowIsPainted)
{
    CLanguageBundleGuard bundle(1033);
    CSplashWnd::SetTimeout(30);
    CSplashWnd::ShowSplashScreen(nullptr);
    CSplashWnd::Hold();
    EXPECT_FALSE(WaitUntil([] { return CSplashWnd::Current() == nullptr; }, 200));
    CSplashWnd::Release();
    EXPECT_FALSE(WaitUntil([] { return CSplashWnd::Current() == nullptr; }, 100));
    QWidget next;
    next.resize(200, 100);
    next.show();
    EXPECT_TRUE(WaitUntil([] { return CSplashWnd::Current() == nullptr; }));

    // Released before its timeout, its timer closes it.
    CSplashWnd::ShowSplashScreen(nullptr);
    CSplashWnd::Hold();
    CSplashWnd::Release();
    ASSERT_NE(CSplashWnd::Current(), nullptr);
    EXPECT_TRUE(WaitUntil([] { return CSplashWnd::Current() == nullptr; }));
}

TEST_F(SplashTest, TimeoutZeroShowsNothingAndATimerClosesIt)
{
    CLanguageBundleGuard bundle(1033);
    CSplashWnd::SetTimeout(0);
    CSplashWnd::ShowSplashScreen(nullptr);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);

    CSplashWnd::SetTimeout(30);
    CSplashWnd::ShowSplashScreen(nullptr);
    ASSERT_NE(CSplashWnd::Current(), nullptr);
    EXPECT_TRUE(WaitUntil([] { return CSplashWnd::Current() == nullptr; }));
}

TEST_F(SplashTest, WithoutItsPictureNoSplashIsShown)
{
    QTemporaryDir folder;
    ASSERT_TRUE(CResourceModule::Load(MakeTestBundle(folder.path(), {{"strings.xml", "<strings/>"}})));
    CSplashWnd::ShowSplashScreen(nullptr);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
}

} // namespace
