/*
 * Forwards each connection call to the library's controller as a small lambda given to Run,
 * together with the value that means failure for that call: false, -1 or a null pointer. The
 * object keeps nothing but its access to the controller, so the connection itself lives in the
 * controller and its port. Reading the status is a static function, which lets the control object
 * share it.
 */
#include "remote/RemoteConnectAPI.h"

#include <string>

using namespace InterfaceCall;

const char* CRemoteConnectAPI::GetVersion() noexcept
{
    return REMOTE_API_VERSION;
}

bool CRemoteConnectAPI::Connect(const char* printerName) noexcept
{
    // A null name becomes an empty one, because a std::string must not be built from a null
    // pointer.
    return Run(m_controller, false, [printerName](CRemoteController& c) {
        return c.Connect(printerName ? printerName : "");
    });
}

bool CRemoteConnectAPI::Reconnect() noexcept
{
    return Run(m_controller, false, [](CRemoteController& c) {
        // A copy: connecting replaces the name the port holds.
        const std::string name = c.GetPrinterName();
        return c.Connect(name);
    });
}

bool CRemoteConnectAPI::IsDeviceAlive() noexcept
{
    return Run(m_controller, false, [](CRemoteController& c) { return c.IsDeviceAlive(); });
}

int CRemoteConnectAPI::EnumeratePrinters() noexcept
{
    return Run(m_controller, -1, [](CRemoteController& c) { return c.EnumeratePrinters(); });
}

const char* CRemoteConnectAPI::GetPrinterNameAt(int index) noexcept
{
    return Run(m_controller, static_cast<const char*>(nullptr), [index](CRemoteController& c) {
        const std::string* name = c.GetPrinterNameAt(index);
        // This points into the controller's own string, so it is usable only while that string
        // exists unchanged.
        return name ? name->c_str() : nullptr;
    });
}

int CRemoteConnectAPI::GetPrinterName(char* buf, int len) noexcept
{
    return Run(m_controller, -1, [buf, len](CRemoteController& c) {
        return CopyTextToBuffer(c.GetPrinterName(), buf, len);
    });
}

bool CRemoteConnectAPI::Disconnect() noexcept
{
    // The outcome of Run is dropped: the caller gets true whatever happened inside.
    Run(m_controller, false, [](CRemoteController& c) {
        c.Disconnect();
        return true;
    });
    return true;
}

bool CRemoteConnectAPI::GetStatus(int* status0, int* status1) noexcept
{
    return ReadStatusWords(m_controller, status0, status1);
}

bool CRemoteConnectAPI::ReadStatusWords(ControllerAccess<CRemoteController> controller, int* status0,
                                        int* status1) noexcept
{
    const CRemoteController::Status status =
        Run(controller, CRemoteController::Status{CRemoteController::STATUS_FAILED, CRemoteController::STATUS_FAILED},
            [](CRemoteController& c) { return c.GetStatus(); });
    // STATUS_FAILED, 0xFFFFFFFF, turns into -1 here, which is how an unread status reaches the
    // caller.
    const int word0 = static_cast<int>(status.word0);
    const int word1 = static_cast<int>(status.word1);
    // Only the words asked for are stored.
    if (status0)
        *status0 = word0;
    if (status1)
        *status1 = word1;
    // Tested on the local copies, so the result is the same when the caller passed null pointers.
    return word0 != -1 && word1 != -1;
}
