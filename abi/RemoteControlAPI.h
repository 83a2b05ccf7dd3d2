#pragma once

#include "abi/DeviceExport.h"

// Generic device requests that every machine of the family answers. Declared in slot order (the
// order is the contract with the host). "Value" operations return the device's 32-bit value or -1
// when the read failed (a device value of -1 cannot be told from a failure). Texts through
// (char* buf, int len) follow abi/TextBuffer.h. No operation throws.
class IRemoteControlAPI
{
public:
    virtual const char* GetVersion() noexcept = 0;                    // 0: "V100"
    virtual bool GetStatus(int* status0, int* status1) noexcept = 0; // 1: as IRemoteConnectAPI
    virtual int ReadStatusBlock(void* buf, int len) noexcept = 0;     // 2: 0x0100, bytes read or -1
    virtual int GetString0211(char* buf, int len) noexcept = 0;       // 3
    virtual int GetString0101(char* buf, int len) noexcept = 0;       // 4: index 0
    virtual int GetString0200(char* buf, int len) noexcept = 0;       // 5
    virtual int GetString0202(char* buf, int len) noexcept = 0;       // 6
    virtual int Get0207() noexcept = 0;                               // 7: value
    virtual int GetDeviceId(char* buf, int len) noexcept = 0;         // 8: IEEE 1284 device id
    virtual int Get0230() noexcept = 0;                               // 9: value
    virtual int Get023A() noexcept = 0;                               // 10: value
    virtual bool Set023F(int value) noexcept = 0;                     // 11
    virtual bool Set0240(int value) noexcept = 0;                     // 12
    virtual bool Set0241(int value) noexcept = 0;                     // 13
    virtual bool Send0275() noexcept = 0;                             // 14: 0x0275 with the value 0
    virtual bool Send0274() noexcept = 0;                             // 15
    virtual bool Set0290(int a, int b, int c) noexcept = 0;           // 16
    virtual int NotSupported(int a, int b) noexcept = 0;              // 17: always -1, no exchange
    virtual bool Send02E6() noexcept = 0;                             // 18

protected:
    ~IRemoteControlAPI() = default;
};

// Exported by the Halvo and Vesko libraries: the same object on every call.
extern "C" DRAVIK_DEVICE_EXPORT IRemoteControlAPI* GetRemoteControlAPI(void);
using GetRemoteControlAPIFunction = IRemoteControlAPI* (*)(void);
