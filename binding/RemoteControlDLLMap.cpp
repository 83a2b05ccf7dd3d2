/*
 * Holds one binding for each supported driver name and forwards loading, unloading and position
 * reads to the one that m_strCurrentModel names. The name is looked up again on each call, so a
 * changed name redirects the very next call. ChangeModel is the path that unloads, switches and
 * loads in the right order.
 */
#include "binding/RemoteControlDLLMap.h"

#include "binding/Drumo_util.h"
#include "binding/Halvo_util.h"
#include "binding/Tobrin_util.h"
#include "binding/Vesko_util.h"
#include "common/Constants.h"
#include "common/MessageIds.h"
#include "libraries/PrinterList.h"

std::unique_ptr<CRemoteControlDLLMap> CRemoteControlDLLMap::s_instance;

CRemoteControlDLLMap* CRemoteControlDLLMap::GetInstance()
{
    if (!s_instance)
        s_instance.reset(new CRemoteControlDLLMap);
    return s_instance.get();
}

void CRemoteControlDLLMap::ResetInstance()
{
    if (s_instance)
        s_instance->Unload();
    s_instance.reset();
}

CRemoteControlDLLMap::CRemoteControlDLLMap() : m_strCurrentModel(DEVICE_NAME_VESKO)
{
    m_bindings.emplace(DEVICE_NAME_TOBRIN, std::make_unique<CTobrin_util>());
    m_bindings.emplace(DEVICE_NAME_DRUMO, std::make_unique<CDrumo_util>());
    m_bindings.emplace(DEVICE_NAME_VESKO, std::make_unique<CVesko_util>());
    m_bindings.emplace(DEVICE_NAME_HALVO, std::make_unique<CHalvo_util>());
}

CRemoteControlDLLMap::~CRemoteControlDLLMap() = default;

void CRemoteControlDLLMap::GetSupportedDriverNames(QStringList& names)
{
    names << DEVICE_NAME_TOBRIN << DEVICE_NAME_DRUMO << DEVICE_NAME_VESKO << DEVICE_NAME_HALVO;
}

// Only the name changes here. A binding loaded under the old name must be unloaded first, because
// Unload afterwards looks up the new one. A driver outside the map is accepted as well;
// GetCurrentBinding then returns null.
void CRemoteControlDLLMap::SetCurrentModelByPrinter(const QString& printerName)
{
    QString driver;
    if (CPrinterList().GetDriverName(printerName, driver))
        m_strCurrentModel = driver;
}

CAbstractRemoteControlDLL* CRemoteControlDLLMap::GetCurrentBinding() const
{
    const auto it = m_bindings.find(m_strCurrentModel);
    return it == m_bindings.end() ? nullptr : it->second.get();
}

bool CRemoteControlDLLMap::Load(int* pError)
{
    if (CAbstractRemoteControlDLL* binding = GetCurrentBinding())
        return binding->Load(pError);
    if (pError)
        *pError = MessageId::RequiredFileMissing;
    return false;
}

void CRemoteControlDLLMap::Unload()
{
    if (CAbstractRemoteControlDLL* binding = GetCurrentBinding())
        binding->Unload();
}

bool CRemoteControlDLLMap::GetActualPosition(double xyz[3], int* pError)
{
    if (CAbstractRemoteControlDLL* binding = GetCurrentBinding())
        return binding->GetActualPosition(xyz, pError);
    xyz[0] = xyz[1] = xyz[2] = 0.0;
    if (pError)
        *pError = MessageId::NoDeviceResponse;
    return false;
}

bool CRemoteControlDLLMap::ChangeModel(const QString& driverName, int* pError)
{
    const QString previous = m_strCurrentModel;
    Unload();
    m_strCurrentModel = driverName;
    // A local, because pError may be null and the reload of the previous model must not replace
    // this id.
    int error = MessageId::None;
    if (Load(&error)) {
        // CPositionFunctionBinding::Load succeeds without writing an id, so None is set here.
        if (pError)
            *pError = MessageId::None;
        return true;
    }
    // Must run before the name is put back, since Unload acts on the binding of the current name.
    Unload();
    m_strCurrentModel = previous;
    int ignored = MessageId::None;
    Load(&ignored);
    if (pError)
        *pError = error;
    return false;
}

void CRemoteControlDLLMap::DeleteAll()
{
    // The name stays set but finds no binding any more, and pointers obtained from
    // GetCurrentBinding dangle.
    m_bindings.clear();
}
