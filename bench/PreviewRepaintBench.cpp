// One repaint of the main window's preview after a field changed: the active page's fields are read,
// the picture is drawn and the shape's labels are written on it. Measured on the picture with the
// most labels of all (a cut-out rectangle by its centre and sides), in the running main window on a
// machine of a private demo print system.
#include "app/pages/CutOutPage.h"
#include "app/pages/LeftDlgView.h"
#include "app/pages/MillingSheet.h"
#include "app/pages/ShapeSpec.h"
#include "app/shell/FenwaDlg.h"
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
#include <QLineEdit>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

constexpr unsigned int kMeasuredPicture = 1720;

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
    bool measured = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Drawn only once the window is on the screen.
        if (!main.isVisible() || !main.windowHandle() || !main.windowHandle()->isExposed())
            return;
        poll.stop();
        CMillingSheet* sheet = main.GetLeftView()->GetSheet();
        sheet->SetActivePage(1);
        auto* page = dynamic_cast<CCutOutPage*>(sheet->GetActivePage());
        auto* shape = page->GetDlgItemAs<QComboBox>(CCutOutPage::IDC_SHAPE_SPEC);
        shape->setCurrentIndex(shape->findData(ShapeSpec::CentreAndSides));
        emit shape->activated(shape->currentIndex());
        auto* width = page->GetDlgItemAs<QLineEdit>(CCutOutPage::IDC_WIDTH);
        QWidget* preview = main.GetDlgItem(CFenwaDlg::IDC_PREVIEW);
        int i = 0;
        for (auto _ : state) {
            width->setText(QString::number(20 + (++i % 50)));
            preview->repaint();
        }
        measured = page->UpdateControls() == static_cast<int>(kMeasuredPicture) &&
                   page->FieldValue(CCutOutPage::IDC_WIDTH) == 20 + i % 50;
        main.close();
    });
    poll.start(10);
    main.DoModal();
    CResourceModule::Unload();
    if (!measured || world.messages.count != 0)
        state.SkipWithError("the preview was not repainted from the page without a message");
}

} // namespace

// A fixed count: the window and its print system are set up once.
BENCHMARK(BM_PreviewRepaintAfterFieldChange)->Unit(benchmark::kMillisecond)->Iterations(500);
