/*
 * Runs the program's main window: it wires the menu, makes sure a usable machine is selected at
 * start, and lets the user change machines. The selected printer name is kept in the preferences;
 * the driver binding and the material library are set from it, so the three have to change
 * together. Start-up may end the dialog when no machine can be used.
 */
#include "app/FenwaDlg.h"

#include "app/AboutDlg.h"
#include "app/MachineSelectionDlg.h"
#include "app/ShellOpen.h"
#include "binding/RemoteControlDLLMap.h"
#include "common/Constants.h"
#include "common/MessageIds.h"
#include "common/MessageService.h"
#include "common/Messages.h"
#include "common/ResourceModule.h"
#include "libraries/LibraryManager.h"
#include "libraries/MaterialLib.h"
#include "libraries/PreferenceInfo.h"
#include "libraries/PrinterList.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace {

constexpr int IDS_HELP_FILE = 102;
constexpr int kIcon = 128;

// Commands whose dialogs are not part of the program yet: shown, but not offered.
constexpr int kUnavailableCommands[] = {CFenwaDlg::ID_FILE_CUT, CFenwaDlg::ID_PREFERENCE, CFenwaDlg::ID_MATERIAL_SET,
                                        CFenwaDlg::ID_TOOL_SET};

// Accepts a bare name such as "manual.pdf" and refuses "docs/manual.pdf" or "..", so that a name
// appended to a directory stays an entry of that directory.
bool IsPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0'));
}

} // namespace

CFenwaDlg::CFenwaDlg(QWidget* parent) : CFormDialog(IDD, parent, IDR_MAINMENU)
{
    // CustomizeWindowHint switches off the default decorations, so the window has just the ones
    // listed and no maximize button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
}

bool CFenwaDlg::OnInitDialog()
{
    setWindowIcon(QIcon(CResourceModule::ResourcePath(QStringLiteral("bitmaps/%1.png").arg(kIcon))));
    m_rcPreview = GetItemRect(IDC_PREVIEW);

    OnCommand(ID_MACHINE_SELECT, [this] { OnMachineSelect(); });
    OnCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    OnCommand(ID_HELP_CONTENTS, [this] { OnHelpContents(); });
    OnCommand(ID_APP_EXIT, [this] { OnCancel(); });
    for (const int id : kUnavailableCommands) {
        // A command that the menu does not contain gives null and is skipped.
        if (QAction* action = MenuCommand(id))
            action->setEnabled(false);
    }
    GetDlgItem(IDC_CUT)->setEnabled(false);
    // Enter and Esc are swallowed, so no button is the default.
    for (auto* button : Form()->findChildren<QPushButton*>()) {
        // Both properties must be cleared, because an auto-default button becomes the default
        // again when it gets the focus.
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    CheckDevice();
    // Must follow CheckDevice, which may already have called OnCancel.
    m_bEndedAtStart = IsEnded();
    return true;
}

bool CFenwaDlg::PreTranslateMessage(QWidget*, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Qt reports the main key as Key_Return and the keypad key as Key_Enter, so both are tested.
    // True consumes the event.
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

// With no supported machine found, it shows an error and ends the dialog. Otherwise the user is
// asked only if the stored printer has no driver, and cancelling that choice does not end the
// dialog.
void CFenwaDlg::CheckDevice()
{
    QStringList names;
    CRemoteControlDLLMap::GetSupportedDriverNames(names);
    CPreferenceInfo* prefs = CPreferenceInfo::GetInstance();
    bool anyFound = false;
    if (!prefs->VerifySelectDevice(KEY_SELECT_DEVICE, names, static_cast<int>(names.size()), &anyFound)) {
        QString driver;
        if (!anyFound) {
            MessageService().ShowMessage(MessageId::NoMachineDriver,
                                         CResourceModule::LoadString(MessageId::NoMachineDriver),
                                         MessageBoxType::IconError);
            OnCancel();
        } else if (!CPrinterList().GetDriverName(prefs->GetSelectDevice(), driver) &&
                   SelectMachine() == MachineChange::BindingFailed) {
            // The binding has shown why; no machine the user chose can be used.
            OnCancel();
        }
    }
    // Reads the selection again, because SelectMachine may have replaced it.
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
    // The binding changes before anything is stored, so a failure leaves the saved selection as it
    // was. Choosing the same printer again skips this step but still refreshes the libraries.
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
    // Fetched only after the machine is selected, and null when there is no current material
    // library.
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
    // The help file lies beside the program.
    const QString name = CResourceModule::LoadString(IDS_HELP_FILE);
    // Any other name is ignored without a message.
    if (IsPlainFileName(name))
        ShellOpen(QCoreApplication::applicationDirPath() + QLatin1Char('/') + name);
}
