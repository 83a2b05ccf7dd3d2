// Start-up of the program to its main window on the screen: settings, language bundle, data folder,
// machine selection and binding, the shipped profiles, with the splash pause set to 0. The machines
// are the four queues of a private demo print system (scripts/demo-printers).
#include "app/FenwaApp.h"
#include "app/FenwaDlg.h"
#include "binding/RemoteControlDLLMap.h"
#include "common/MessageService.h"
#include "common/ResourceModule.h"
#include "libraries/LibraryManager.h"
#include "libraries/PreferenceInfo.h"
#include "libraries/ProfileSection.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Notes when the main window first paints and closes it then.
class CMainWindowWatch : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* main = dynamic_cast<CFenwaDlg*>(watched);
        if (main && event->type() == QEvent::Paint && elapsedNs < 0) {
            elapsedNs = clock.nsecsElapsed();
            QTimer::singleShot(0, main, &QWidget::close);
        }
        return false;
    }

    QElapsedTimer clock;
    qint64 elapsedNs = -1;
};

// Counts the messages a start shows; a start that shows one did not go as measured.
class CCountingMessages : public IMessageService
{
public:
    int ShowMessage(int id, const QString& text, unsigned) override
    {
        std::fprintf(stderr, "message %d: %s\n", id, qPrintable(text));
        ++count;
        return MessageBoxResult::Ok;
    }
    int count = 0;
};

QProcess::ExitStatus DemoPrinters(const QString& action, const QString& folder, QString* socket)
{
    QProcess script;
    script.start(QStringLiteral(DRAVIK_SOURCE_DIR "/scripts/demo-printers"), {action, folder});
    script.waitForFinished(60000);
    if (socket)
        *socket = QString::fromLocal8Bit(script.readAllStandardOutput()).trimmed();
    return script.exitCode() == 0 ? QProcess::NormalExit : QProcess::CrashExit;
}

void BM_StartUpToMainWindow(benchmark::State& state)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "dravik_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    (void)application;

    QTemporaryDir world;
    QString socket;
    if (DemoPrinters(QStringLiteral("start"), world.filePath(QStringLiteral("printers")), &socket) !=
        QProcess::NormalExit) {
        state.SkipWithError("the demo print system did not start");
        return;
    }
    qputenv("CUPS_SERVER", socket.toLocal8Bit());
    qputenv("XDG_DATA_HOME", world.filePath(QStringLiteral("data")).toLocal8Bit());
    CProfileSection::SetStoreFile(world.filePath(QStringLiteral("Dravik.ini")));
    CCountingMessages messages;
    IMessageService* previous = SetMessageService(&messages);
    CMainWindowWatch watch;
    qApp->installEventFilter(&watch);

    for (auto _ : state) {
        CRemoteControlDLLMap::ResetInstance();
        CLibraryManager::ResetInstance();
        CPreferenceInfo::GetInstance()->Reset();
        CResourceModule::Unload();
        CFenwaApp app;
        app.m_nSplashDelay = 0;
        watch.elapsedNs = -1;
        watch.clock.start();
        app.Run();
        if (watch.elapsedNs < 0 || messages.count != 0) {
            state.SkipWithError("the main window did not open without a message");
            break;
        }
        state.SetIterationTime(static_cast<double>(watch.elapsedNs) * 1e-9);
    }

    qApp->removeEventFilter(&watch);
    SetMessageService(previous);
    CProfileSection::SetStoreFile(QString());
    DemoPrinters(QStringLiteral("stop"), world.filePath(QStringLiteral("printers")), nullptr);
}

} // namespace

BENCHMARK(BM_StartUpToMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
