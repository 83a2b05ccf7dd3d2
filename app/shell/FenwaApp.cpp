/*
 * Runs the program from start to exit code. InitInstance goes through the start-up steps in order
 * and stops at the first that fails, and ExitInstance then runs in either case. The steps pass
 * their results on through shared singletons: the preferences hold the chosen printer, which
 * SelectDevice settles and LoadLibraries reads to pick the machine, so their order matters.
 */
#include "app/shell/FenwaApp.h"

#include "app/shell/FenwaDlg.h"
#include "app/shell/ProgramResources.h"
#include "app/shell/QtTranslations.h"
#include "app/shell/SplashWnd.h"
#include "app/shell/VersionText.h"
#include "binding/RemoteControlDLLMap.h"
#include "common/Constants.h"
#include "common/MessageIds.h"
#include "common/MessageService.h"
#include "common/Messages.h"
#include "common/ResourceModule.h"
#include "libraries/DataFolder.h"
#include "libraries/LibraryManager.h"
#include "libraries/MaterialLib.h"
#include "libraries/ModuleVersionGetter.h"
#include "libraries/PreferenceInfo.h"
#include "libraries/PrinterList.h"

#include <QApplication>
#include <QEventLoop>
#include <QIcon>
#include <QTimer>

namespace {

constexpr int kIcon = 128;

} // namespace

CFenwaApp::CFenwaApp() : m_nSplashDelay(1500)
{
}

int CFenwaApp::Run()
{
    InitInstance();
    return ExitInstance();
}

bool CFenwaApp::InitInstance()
{
    // Failure is assumed from the outset, so each early return below leaves a non-zero exit code
    // without setting it.
    m_nExitCode = 1;
    const QString appName = LoadProgramString(IDS_APPLICATION_TITLE);
    QCoreApplication::setOrganizationName(COMPANY_NAME);
    QCoreApplication::setApplicationName(appName);

    CPreferenceInfo* prefs = CPreferenceInfo::GetInstance();
    prefs->Load();

    // The bundle's name comes from the language setting, so the preferences must be loaded first:
    // a LangID of 5 would give "5.dll" in the library folder.
    const QString bundle = prefs->GetLibraryFolder() + QStringLiteral("/%1.dll").arg(prefs->LangID);
    if (!CResourceModule::Load(bundle)) {
        // No string table to take a text from.
        MessageService().ShowMessage(0, QStringLiteral("No resource dll is found."), MessageBoxType::IconError);
        return false;
    }
    // Qt's own dialogs and buttons speak the bundle's language too.
    LoadQtTranslations(prefs->LangID);
    QGuiApplication::setWindowIcon(QIcon(CResourceModule::ResourcePath(QStringLiteral("bitmaps/%1.png").arg(kIcon))));

    // Without the data folder there is neither the link to the shipped profiles nor the user's folder:
    // no profile could be loaded, and none would be read from a wrong place.
    QString dataFolder;
    if (!CDataFolder().GetPath(appName, dataFolder)) {
        ShowErrorMessage(MessageId::RequiredFileMissing);
        return false;
    }
    // The order counts: the libraries are selected by the printer that SelectDevice may just have
    // replaced. If it fails, no library is loaded.
    if (!SelectDevice() || !LoadLibraries(dataFolder))
        return false;
    ShowSplash();

    CFenwaDlg dialog;
    dialog.DoModal();
    // The start succeeded only if the dialog has a form and did not end itself while opening;
    // otherwise the code stays 1.
    if (!dialog.EndedAtStart() && dialog.Form())
        m_nExitCode = 0;
    return false;
}

// Runs after a failed start too, even one that stopped before SelectDevice, so nothing here may
// rely on a binding having been loaded.
int CFenwaApp::ExitInstance()
{
    CPreferenceInfo::GetInstance()->Save();
    CRemoteControlDLLMap* bindings = CRemoteControlDLLMap::GetInstance();
    bindings->Unload();
    bindings->DeleteAll();
    return m_nExitCode;
}

bool CFenwaApp::SelectDevice()
{
    CRemoteControlDLLMap* bindings = CRemoteControlDLLMap::GetInstance();
    QStringList names;
    CRemoteControlDLLMap::GetSupportedDriverNames(names);
    CPreferenceInfo* prefs = CPreferenceInfo::GetInstance();
    QString printer = prefs->GetSelectDevice();

    const CPrinterList printers;
    QString driver;
    // The saved printer is kept only if its driver can be found and is in the supported list. The
    // driver is compared only after a successful lookup.
    if (!printers.GetDriverName(printer, driver) || !names.contains(driver)) {
        QStringList candidates;
        printers.CollectPrintersByDriver(names, candidates, static_cast<int>(names.size()));
        if (candidates.isEmpty()) {
            ShowErrorMessage(MessageId::NoMachineDriver);
            return false;
        }
        printer = candidates.first();
        // The driver still belongs to the rejected printer or is empty, so it is fetched again for
        // the replacement before the model is set from it.
        printers.GetDriverName(printer, driver);
        // Storing the replacement lets LoadLibraries select the matching machine, and ExitInstance
        // then saves it for the next run.
        prefs->SetSelectDevice(printer);
    }

    bindings->SetCurrentModel(driver);
    int error = MessageId::None;
    if (!bindings->Load(&error)) {
        ShowErrorMessage(error);
        return false;
    }
    return true;
}

bool CFenwaApp::LoadLibraries(const QString& dataFolder)
{
    CPreferenceInfo* prefs = CPreferenceInfo::GetInstance();
    CLibraryManager* libraries = CLibraryManager::GetInstance();
    // The machine is selected before the profiles are loaded, and the material and tool are
    // restored only once both are done.
    libraries->SelectMachineByPrinter(prefs->GetSelectDevice());
    if (!libraries->LoadLibraries(dataFolder))
        return false;
    const QString material = prefs->GetSelectMaterial();
    if (!material.isEmpty()) {
        if (CMaterialLib* materials = libraries->GetCurrentMaterialLib())
            materials->SetSelectedMaterial(material);
    }
    const QString tool = prefs->GetSelectTool();
    if (!tool.isEmpty()) {
        // An ID of 0 means that no tool has the saved name; the current tool is then left as it
        // is, and the start still succeeds.
        const int toolID = libraries->FindToolIDByName(tool);
        if (toolID != 0)
            libraries->SetCurrentTool(toolID, tool);
    }
    return true;
}

void CFenwaApp::ShowSplash()
{
    CSplashWnd::SetTimeout(m_nSplashDelay);
    std::uint32_t ms = 0;
    std::uint32_t ls = 0;
    QString legalNotice;
    QString version;
    const QString bundle = CModuleVersionGetter::GetModulePath();
    // The version and legal notice come from the bundle's own version data. If that cannot be
    // read, the version falls back to BundleVersionText and the notice keeps whatever the call
    // left in it.
    if (CModuleVersionGetter::GetVersionInfo(bundle, &ms, &ls, &legalNotice))
        version = FormatVersionText(ms, ls);
    else
        version = BundleVersionText();
    CSplashWnd::SetTexts(version, legalNotice);
    CSplashWnd::ShowSplashScreen(nullptr);
    // With a delay of zero or less the splash is still shown, but there is neither a hold nor a
    // pause.
    if (m_nSplashDelay <= 0)
        return;
    // The pause keeps the splash painted but takes no input; the main window opens after it. The
    // splash's own timer, as long as the pause, ends in it: the hold keeps the splash up until the
    // main window is on the screen.
    CSplashWnd::Hold();
    QEventLoop pause;
    QTimer::singleShot(m_nSplashDelay, &pause, &QEventLoop::quit);
    // This local loop blocks here until the timer quits it, so with the default 1500 the main
    // window is created about one and a half seconds later.
    pause.exec(QEventLoop::ExcludeUserInputEvents);
    CSplashWnd::Release();
}
