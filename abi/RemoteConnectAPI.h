#pragma once

#include "abi/DeviceExport.h"

// Finding, connecting and disconnecting the machine of a control library. The operations are
// declared in slot order: the order is the contract with the host, which calls them through the
// object's table of virtual operations. Texts are NUL-terminated UTF-8; texts returned through
// (char* buf, int len) follow abi/TextBuffer.h. No operation throws.
//
// The object belongs to the library: the host never deletes it and stops using it when it unloads
// the library.
class IRemoteConnectAPI
{
public:
    // "V100", a static text.
    virtual const char* GetVersion() noexcept = 0;
    // Connects to the named printer's machine; a null name counts as the empty name.
    virtual bool Connect(const char* printerName) noexcept = 0;
    // Connects again to the printer that the current port names.
    virtual bool Reconnect() noexcept = 0;
    // Whether the connected machine still answers.
    virtual bool IsDeviceAlive() noexcept = 0;
    // Lists the printers of the library's driver: their number, -1 when they cannot be listed.
    virtual int EnumeratePrinters() noexcept = 0;
    // A name of the last listing, valid until the next; null outside 0..count-1.
    virtual const char* GetPrinterNameAt(int index) noexcept = 0;
    // The current port's printer name (the empty text when none).
    virtual int GetPrinterName(char* buf, int len) noexcept = 0;
    // Closes the connection; always true.
    virtual bool Disconnect() noexcept = 0;
    // The two status words (-1 each when unread); false when either is -1.
    virtual bool GetStatus(int* status0, int* status1) noexcept = 0;

protected:
    ~IRemoteConnectAPI() = default;
};

// The interface version of the connect, control and Vesko model objects.
inline constexpr const char REMOTE_API_VERSION[] = "V100";

// Exported by the Halvo and Vesko libraries: the same object on every call.
extern "C" DRAVIK_DEVICE_EXPORT IRemoteConnectAPI* GetRemoteConnectAPI(void);
using GetRemoteConnectAPIFunction = IRemoteConnectAPI* (*)(void);
