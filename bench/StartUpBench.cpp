// Start-up of the program to its main window on the screen: settings, language bundle, data folder,
// machine selection and binding, the shipped profiles, with the splash pause set to 0. The machines
// are the four queues of a private demo print system (scripts/demo-printers).
#include "app/shell/FenwaApp.h"
#include "app/shell/FenwaDlg.h"
#include "bench/BenchRun.h"
#include "bench/BenchWorld.h"
#include "binding/RemoteControlDLLMap.h"
#include "common/ResourceModule.h"
#include "libraries/LibraryManager.h"
#include "libraries/PreferenceInfo.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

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

void BM_StartUpToMainWindow(benchmark::State& state)
{
    CBenchWorld world;
    if (!world.IsReady()) {
        state.SkipWithError("the demo print system did not start");
        return;
    }
    CCountingMessages& messages = world.messages;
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
}

} // namespace

BENCHMARK(BM_StartUpToMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchIterations(20));
