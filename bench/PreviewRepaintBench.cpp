// One repaint of the main window's preview after the user changed a field: from the Tab that leaves
// the retyped field, through its check that reads it, to the preview drawn with the active page's
// fields and the shape's labels written on it. Measured on the picture with the most labels of all
// (a cut-out rectangle by its centre and sides), in the running main window on a machine of a
// private demo print system.
#include "app/pages/CutOutPage.h"
#include "app/pages/LeftDlgView.h"
#include "app/pages/MillingSheet.h"
#include "app/pages/ShapeSpec.h"
#include "app/shell/FenwaDlg.h"
#include "bench/BenchRun.h"
#include "bench/BenchWorld.h"
#include "common/ResourceModule.h"
#include "libraries/PreferenceInfo.h"
#include "operations/chamfer/ChamferViewer.h"
#include "operations/cutout/CutOutViewer.h"
#include "operations/hole/HoleViewer.h"
#include "operations/line/LineViewer.h"
#include "operations/pocket/PocketViewer.h"
#include "operations/surface/SurfaceViewer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

constexpr unsigned int kMeasuredPicture = 1720;

// Counts the paints of one widget.
class CPaintCounter : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

// The largest number of labels any preview picture carries.
std::size_t LargestLabelTable()
{
    std::size_t largest = 0;
    for (unsigned int id = 1700; id <= 1741; ++id) {
        largest = std::max({largest, CPocketViewer::LabelsOf(id).size(), CCutOutViewer::LabelsOf(id).size(),
                            CChamferViewer::LabelsOf(id).size(), CLineViewer::LabelsOf(id).size(),
                            CHoleViewer::LabelsOf(id).size(), CSurfaceViewer::LabelsOf(id).size()});
    }
    return largest;
}

void BM_PreviewRepaintAfterFieldChange(benchmark::State& state)
{
    if (CCutOutViewer::LabelsOf(kMeasuredPicture).size() != LargestLabelTable()) {
        state.SkipWithError("the measured picture is not the one with the most labels");
        return;
    }
    CBenchWorld world;
    if (!world.IsReady() || !CResourceModule::Load(QCoreApplication::applicationDirPath() + QStringLiteral("/1033.dll"))) {
        state.SkipWithError("the demo print system or the language bundle is missing");
        return;
    }
    CPreferenceInfo::GetInstance()->SetSelectDevice(QStringLiteral("Demo-Tobrin"));

    CFenwaDlg main;
    const char* failure = "the main window was not shown";
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Drawn only once the window is on the screen.
        if (!main.isVisible() || !main.windowHandle() || !main.windowHandle()->isExposed())
            return;
        poll.stop();
        failure = nullptr;
        CMillingSheet* sheet = main.GetLeftView()->GetSheet();
        sheet->SetActivePage(1);
        auto* page = dynamic_cast<CCutOutPage*>(sheet->GetActivePage());
        auto* shape = page->GetDlgItemAs<QComboBox>(CCutOutPage::IDC_SHAPE_SPEC);
        shape->setCurrentIndex(shape->findData(ShapeSpec::CentreAndSides));
        emit shape->activated(shape->currentIndex());
        auto* width = page->GetDlgItemAs<QLineEdit>(CCutOutPage::IDC_WIDTH);
        QWidget* preview = main.GetDlgItem(CFenwaDlg::IDC_PREVIEW);
        CPaintCounter counter;
        preview->installEventFilter(&counter);
        int i = 0;
        QElapsedTimer clock;
        for (auto _ : state) {
            // The user goes back into the field; what that starts (the check of the field left
            // before, a repaint) is done before the user types, as it is for a user.
            width->setFocus(Qt::TabFocusReason);
            QTest::keyClick(width, Qt::Key_A, Qt::ControlModifier);
            for (int n = 0; n < 3; ++n)
                QCoreApplication::processEvents();
            // A new width typed over the field's text: an edit of the user's, read when it is left.
            QTest::keyClicks(width, QString::number(20 + (++i % 50)));
            if (!width->isModified()) {
                failure = "the width typed was not taken as the user's edit";
                break;
            }
            counter.paints = 0;
            // Then leaves it with Tab: its check reads it and the preview is drawn anew.
            clock.start();
            QTest::keyClick(width, Qt::Key_Tab);
            for (int n = 0; n < 1000 && counter.paints == 0; ++n)
                QCoreApplication::processEvents();
            state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) * 1e-9);
            if (counter.paints == 0) {
                failure = "the preview was not repainted when the field was left";
                break;
            }
        }
        preview->removeEventFilter(&counter);
        if (!failure && (page->UpdateControls() != static_cast<int>(kMeasuredPicture) ||
                         page->FieldValue(CCutOutPage::IDC_WIDTH) != 20 + i % 50))
            failure = "the preview was not drawn from the width typed";
        main.close();
    });
    poll.start(10);
    main.DoModal();
    CResourceModule::Unload();
    if (!failure && world.messages.count != 0)
        failure = "a message was shown";
    if (failure)
        state.SkipWithError(failure);
}

} // namespace

// A fixed count: the window and its print system are set up once.
BENCHMARK(BM_PreviewRepaintAfterFieldChange)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchIterations(500));
