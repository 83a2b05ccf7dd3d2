#include "app/shell/FenwaDlg.h"

#include "app/cut/CalcMillParamDlg.h"
#include "app/editors/MaterialSetDlg.h"
#include "app/editors/PriferenceDlg.h"
#include "app/editors/ToolSetDlg.h"
#include "app/pages/LeftDlgView.h"
#include "app/pages/ShapePage.h"
#include "app/shell/AboutDlg.h"
#include "app/shell/MachineSelectionDlg.h"
#include "app/shell/ShellOpen.h"
#include "binding/RemoteControlDLLMap.h"
#include "common/Constants.h"
#include "common/MessageIds.h"
#include "common/MessageService.h"
#include "common/Messages.h"
#include "common/ResourceModule.h"
#include "common/Units.h"
#include "libraries/LibraryManager.h"
#include "libraries/MachineLib.h"
#include "libraries/MaterialLib.h"
#include "libraries/PreferenceInfo.h"
#include "libraries/PrinterList.h"
#include "libraries/ToolLib.h"
#include "operations/MillingFactory.h"
#include "operations/PainterCanvas.h"
#include "operations/Vector.h"

#include <QAction>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int IDS_HELP_FILE = 102;
constexpr int kIcon = 128;

// The busy cursor while the machine is asked and the job is written.
class CWaitCursor
{
public:
    CWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

bool IsPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0'));
}

} // namespace

CFenwaDlg::CFenwaDlg(QWidget* parent) : CFormDialog(IDD, parent, IDR_MAINMENU)
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
}

QList<SRequiredControl> CFenwaDlg::RequiredControls() const
{
    // The left panel takes the place of an empty label; the preview is drawn inside a frame.
    return ControlsOf<QAbstractButton>({IDCANCEL, IDC_CUT}) + ControlsOf<QLabel>({IDC_LEFT_VIEW}) +
           ControlsOf<QFrame>({IDC_PREVIEW});
}

bool CFenwaDlg::OnInitDialog()
{
    setWindowIcon(QIcon(CResourceModule::ResourcePath(QStringLiteral("bitmaps/%1.png").arg(kIcon))));
    m_rcPreview = GetItemRect(IDC_PREVIEW);
    m_pPreviewArea = GetDlgItem(IDC_PREVIEW);
    if (!CreateLeftView()) {
        // Without its pages the window is of no use.
        ShowErrorMessage(MessageId::RequiredFileMissing);
        OnCancel();
        m_bEndedAtStart = true;
        return true;
    }

    OnCommand(ID_FILE_CUT, [this] { OnCut(); });
    OnCommand(IDC_CUT, [this] { OnCut(); });
    OnCommand(ID_MACHINE_SELECT, [this] { OnMachineSelect(); });
    OnCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    OnCommand(ID_HELP_CONTENTS, [this] { OnHelpContents(); });
    OnCommand(ID_APP_EXIT, [this] { OnCancel(); });
    OnCommand(ID_PREFERENCE, [this] { OnPreference(); });
    OnCommand(ID_MATERIAL_SET, [this] { OnMaterialSet(); });
    OnCommand(ID_TOOL_SET, [this] { OnToolSet(); });
    // Enter and Esc are swallowed, so no button is the default.
    for (auto* button : Form()->findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    CheckDevice();
    m_bEndedAtStart = IsEnded();
    return true;
}

bool CFenwaDlg::CreateLeftView()
{
    auto* view = new CLeftDlgView(this, Form());
    view->setGeometry(GetItemRect(IDC_LEFT_VIEW));
    if (!view->Create()) {
        delete view;
        return false;
    }
    m_pLeftView = view;
    view->show();
    return true;
}

CShapePage* CFenwaDlg::GetActivePage() const
{
    return m_pLeftView ? m_pLeftView->GetActivePage() : nullptr;
}

void CFenwaDlg::SetPreviewImage(unsigned int bitmapId)
{
    if (m_pFactory)
        m_pFactory->SetViewerBitmap(bitmapId);
}

void CFenwaDlg::InvalidatePreview()
{
    if (m_pPreviewArea)
        m_pPreviewArea->update();
}

void CFenwaDlg::RefreshPages()
{
    if (m_pLeftView)
        m_pLeftView->RefreshPages();
    InvalidatePreview();
}

bool CFenwaDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The preview is drawn under the frame of its area, which paints itself afterwards.
    if (event->type() == QEvent::Paint && watched == m_pPreviewArea)
        PaintPreview(m_pPreviewArea);
    return CFormDialog::eventFilter(watched, event);
}

void CFenwaDlg::PaintPreview(QWidget* area)
{
    if (!m_pFactory)
        return;
    CShapePage* page = GetActivePage();
    if (page && !m_bSuspendPreview) {
        // A field that cannot be read is reported after the paint, never from inside it.
        const CShapePage::ReadReport previous = page->SetReadReport(CShapePage::ReadReport::Preview);
        m_pFactory->SetViewerFromPage(page);
        page->SetReadReport(previous);
    }
    QPainter painter(area);
    // The pictures and labels are placed in the window's client coordinates.
    painter.translate(-m_rcPreview.topLeft());
    CPainterCanvas canvas(painter);
    m_pFactory->DrawPreview(canvas, m_rcPreview);
    m_pFactory->DrawLabels(canvas);
}

void CFenwaDlg::OnCut()
{
    CShapePage* page = GetActivePage();
    if (!page || !m_pFactory)
        return;
    const CMachineLib* machine = CLibraryManager::GetInstance()->GetCurrentMachine();
    if (!machine) {
        ShowErrorMessage(MessageId::RequiredFileMissing);
        return;
    }
    // Every field is read; the first that is not a number is said, and its old value must not be
    // cut.
    if (!page->ReadForCommand())
        return;
    m_pFactory->GetParamFromPage(page);
    // After the page's values: filling the record resets these.
    const tagMACHINESPEC& spec = machine->m_Spec;
    m_pFactory->SetMachineInfo(SpeedPerSecondToPerMinute(spec.MaximumSpeed.X),
                               SpeedPerSecondToPerMinute(spec.MaximumSpeed.Z), spec.ShankDiameter);
    QString message;
    // A value no job can hold is refused first, by the name of its field.
    int refusedField = 0;
    int id = page->CheckJobRange(message, refusedField);
    if (id == MessageId::None)
        id = m_pFactory->Validate(message);
    if (id != MessageId::None) {
        MessageService().ShowMessage(id, message, MessageBoxType::Ok);
        if (id == MessageId::ReorderRectangleCorners && m_pLeftView)
            m_pLeftView->ReorderCorners();
        else
            page->ShowHeldValues();
        if (id == MessageId::ValueBeyondJobRange)
            page->SelectField(page->GetDlgItemAs<QLineEdit>(refusedField));
        return;
    }
    // The shape is valid; the cut dialog takes it from here.
    CutValidShape();
}

void CFenwaDlg::CutValidShape()
{
    const QString printer = CPreferenceInfo::GetInstance()->GetSelectDevice();
    CCalcMillParamDlg dialog(printer, m_pFactory, this);
    if (dialog.DoModal() != IDOK)
        return;
    const CToolLib* tool = CLibraryManager::GetInstance()->GetCurrentTool();
    if (!tool) {
        ShowErrorMessage(MessageId::RequiredFileMissing);
        return;
    }
    m_pFactory->SetMillParam(dialog.m_MillParam);
    m_pFactory->SetToolInfo(tool->m_Spec.Diameter * 0.5, tool->m_Spec.EffectLength, tool->m_Spec.RadiusAngle);
    m_pFactory->SetStockerNo(dialog.m_nStockerNo);

    // A job to a file starts where the file's reader puts the tool: at (0, 0, 0).
    const bool toFile = dialog.OutputGoesToFile();
    // The busy cursor covers the position read and the job, not the message that follows.
    const int error = [&] {
        const CWaitCursor wait;
        CVector start;
        if (!toFile) {
            double xyz[3] = {};
            int readError = MessageId::None;
            if (!CRemoteControlDLLMap::GetInstance()->GetActualPosition(xyz, &readError))
                return readError != MessageId::None ? readError : MessageId::NoDeviceResponse;
            start = CVector(xyz[0], xyz[1], xyz[2]);
        }
        m_pFactory->SetOrigin(start);
        if (!m_pFactory->Output(toFile, printer, dialog.GetOutputFile()))
            return MessageId::JobNotWritten;
        return MessageId::None;
    }();
    if (error != MessageId::None)
        ShowErrorMessage(error);
}

bool CFenwaDlg::PreTranslateMessage(QWidget*, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

void CFenwaDlg::CheckDevice()
{
    QStringList names;
    CRemoteControlDLLMap::GetSupportedDriverNames(names);
    CPreferenceInfo* prefs = CPreferenceInfo::GetInstance();
    bool anyFound = false;
    if (!prefs->VerifySelectDevice(KEY_SELECT_DEVICE, names, static_cast<int>(names.size()), &anyFound)) {
        QString driver;
        // No machine can be used: the program ends.
        const auto endForNoMachine = [this] {
            MessageService().ShowMessage(MessageId::NoMachineDriver,
                                         CResourceModule::LoadString(MessageId::NoMachineDriver),
                                         MessageBoxType::IconError);
            OnCancel();
        };
        if (!anyFound)
            endForNoMachine();
        else if (!CPrinterList().GetDriverName(prefs->GetSelectDevice(), driver) &&
                 SelectMachine() == MachineChange::BindingFailed)
            // The binding has shown why the chosen machine cannot be used.
            endForNoMachine();
    }
    CRemoteControlDLLMap::GetInstance()->SetCurrentModelByPrinter(prefs->GetSelectDevice());
}

CFenwaDlg::MachineChange CFenwaDlg::SelectMachine()
{
    CPreferenceInfo* prefs = CPreferenceInfo::GetInstance();
    QStringList names;
    CRemoteControlDLLMap::GetSupportedDriverNames(names);
    CMachineSelectionDlg dialog(prefs->GetSelectDevice(), names, static_cast<int>(names.size()), this);
    if (dialog.DoModal() != IDOK)
        return MachineChange::Cancelled;

    const QString selected = dialog.GetSelectedPrinter();
    QString driver;
    if (!CPrinterList().GetDriverName(selected, driver))
        return MachineChange::NothingSelected;
    if (selected != prefs->GetSelectDevice()) {
        int error = MessageId::None;
        if (!CRemoteControlDLLMap::GetInstance()->ChangeModel(driver, &error)) {
            ShowErrorMessage(error);
            return MachineChange::BindingFailed;
        }
    }
    prefs->SetSelectDevice(selected);
    CLibraryManager* libraries = CLibraryManager::GetInstance();
    libraries->SelectMachineByPrinter(selected);
    if (CMaterialLib* materials = libraries->GetCurrentMaterialLib())
        materials->SetSelectedMaterial(prefs->GetSelectMaterial());
    return MachineChange::Selected;
}

void CFenwaDlg::OnAppAbout()
{
    CAboutDlg dialog(this);
    dialog.DoModal();
}

void CFenwaDlg::OnHelpContents()
{
    // The help file lies beside the program; a name that is no file name there is never looked up.
    const QString name = CResourceModule::LoadString(IDS_HELP_FILE);
    const QString path = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    if (IsPlainFileName(name))
        OpenHelpFile(path);
    else
        ShowErrorMessageWith(MessageId::HelpNotOpened, path);
}

void CFenwaDlg::OnPreference()
{
    CPreferenceInfo* prefs = CPreferenceInfo::GetInstance();
    const int unit = prefs->Unit;
    // What the active page shows is taken in the unit it was typed in; a field that is no number
    // would be shown again in the other unit as its old value: it is said, and nothing opens.
    if (CShapePage* page = GetActivePage(); page && !page->ReadForCommand())
        return;
    SetSuspendPreview(true);
    CPriferenceDlg dialog(this);
    if (dialog.DoModal() == IDOK) {
        if (dialog.IsLanguageChanged())
            MessageService().ShowMessage(MessageId::RestartForLanguage,
                                         CResourceModule::LoadString(MessageId::RestartForLanguage),
                                         MessageBoxType::IconInformation);
        update();
        if (prefs->Unit != unit)
            RefreshPages();
    }
    SetSuspendPreview(false);
    // Also after Cancel: the values read before the dialog are drawn.
    InvalidatePreview();
}

void CFenwaDlg::OnMaterialSet()
{
    CMaterialSetDlg dialog(this);
    dialog.DoModal();
}

void CFenwaDlg::OnToolSet()
{
    CToolSetDlg dialog(CPreferenceInfo::GetInstance()->Unit == 1, this);
    dialog.DoModal();
}
