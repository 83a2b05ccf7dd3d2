#include "binding/ControlLibraryBinding.h"

#include "abi/RemoteConnectAPI.h"
#include "binding/DevicePrinterName.h"
#include "common/MessageIds.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <cstdint>
#include <cstring>

namespace {

// The libraries take printer names in a buffer of this size, terminating NUL included.
constexpr std::size_t kPrinterNameBuffer = 256;

QString& FolderSetting()
{
    static QString folder;
    return folder;
}

bool IsVersion(const char* text, const char* expected)
{
    return text != nullptr && std::strcmp(text, expected) == 0;
}

void SetError(int* pError, int id)
{
    if (pError)
        *pError = id;
}

} // namespace

void CControlLibraryBinding::SetLibraryFolder(const QString& folder)
{
    FolderSetting() = folder;
}

QString CControlLibraryBinding::LibraryFolder()
{
    if (!FolderSetting().isEmpty())
        return FolderSetting();
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

QString CControlLibraryBinding::LibraryPath() const
{
    return LibraryFolder() + QStringLiteral("/lib") + QString::fromLatin1(m_library.name) + QStringLiteral(".so");
}

bool CControlLibraryBinding::Load(int* pError)
{
    SetError(pError, MessageId::None);
    // A second load would take a second reference that Unload never gives back.
    Unload();
    const QString path = LibraryPath();
    if (!QFileInfo(path).isAbsolute()) {
        SetError(pError, MessageId::RequiredFileMissing);
        return false;
    }
    m_hModule = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    void* modelExport = m_hModule ? dlsym(m_hModule, m_library.modelExport) : nullptr;
    if (!modelExport) {
        SetError(pError, MessageId::RequiredFileMissing);
        return false;
    }
    if (!IsVersion(TakeModelInterface(modelExport), m_library.modelVersion)) {
        ClearModelInterface();
        SetError(pError, MessageId::RequiredFileMissing);
        return false;
    }
    auto* connectExport = reinterpret_cast<GetRemoteConnectAPIFunction>(dlsym(m_hModule, "GetRemoteConnectAPI"));
    if (!connectExport) {
        SetError(pError, MessageId::RequiredFileMissing);
        return false;
    }
    m_pConnect = connectExport();
    if (!m_pConnect || !IsVersion(m_pConnect->GetVersion(), REMOTE_API_VERSION)) {
        m_pConnect = nullptr;
        SetError(pError, MessageId::RequiredFileMissing);
        return false;
    }
    return true;
}

void CControlLibraryBinding::Unload()
{
    if (!m_hModule)
        return;
    // The interface objects live in the library: forget them before it goes.
    m_pConnect = nullptr;
    ClearModelInterface();
    dlclose(m_hModule);
    m_hModule = nullptr;
}

bool CControlLibraryBinding::GetActualPosition(double xyz[3], int* pError)
{
    xyz[0] = xyz[1] = xyz[2] = 0.0;
    std::string name;
    // A partly loaded library would be called through a null interface; a name that does not fit
    // the library's buffer would reach another printer once cut.
    if (!HasInterfaces() || !SelectedDevicePrinterName(name, kPrinterNameBuffer) ||
        !m_pConnect->Connect(name.c_str())) {
        SetError(pError, MessageId::NoDeviceResponse);
        return false;
    }
    int current[6] = {};
    int origin[6] = {};
    const bool read = ReadCurrentPosition(current) && ReadOrigin(origin);
    m_pConnect->Disconnect();
    if (!read) {
        SetError(pError, MessageId::NoDeviceResponse);
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        // In 64 bits: the difference of two 32-bit positions can exceed 32 bits.
        const std::int64_t micrometres = std::int64_t{current[i]} - std::int64_t{origin[i]};
        xyz[i] = static_cast<double>(micrometres) * MILLIMETRES_PER_DEVICE_UNIT;
    }
    SetError(pError, MessageId::None);
    return true;
}
