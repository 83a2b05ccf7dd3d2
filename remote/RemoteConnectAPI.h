#pragma once

#include "abi/RemoteConnectAPI.h"
#include "remote/InterfaceCall.h"
#include "remote/RemoteController.h"

// The connect object of a control library: finding, connecting and disconnecting its machine, on the
// library's one controller. It holds nothing but the way to that controller, so a library keeps it as
// constant data.
class CRemoteConnectAPI final : public IRemoteConnectAPI
{
public:
    constexpr explicit CRemoteConnectAPI(ControllerAccess<CRemoteController> controller) noexcept
        : m_controller(controller)
    {
    }

    const char* GetVersion() noexcept override;
    bool Connect(const char* printerName) noexcept override;
    bool Reconnect() noexcept override;
    bool IsDeviceAlive() noexcept override;
    int EnumeratePrinters() noexcept override;
    const char* GetPrinterNameAt(int index) noexcept override;
    int GetPrinterName(char* buf, int len) noexcept override;
    bool Disconnect() noexcept override;
    bool GetStatus(int* status0, int* status1) noexcept override;

    // The status words under the port lock, each stored where a pointer is given (-1 when unread);
    // false when either is -1. The control object offers the same operation.
    static bool ReadStatusWords(ControllerAccess<CRemoteController> controller, int* status0, int* status1) noexcept;

private:
    ControllerAccess<CRemoteController> m_controller;
};
