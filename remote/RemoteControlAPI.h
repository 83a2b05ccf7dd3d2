/*
 * Declares the control object, whose methods pass a request on and hand back a plain result. Text
 * requests fill a caller's buffer, number requests return the int itself, and setters and sends
 * return a bool. Each method is noexcept, so a failure can reach the caller only as a return
 * value.
 */
#pragma once

#include "abi/RemoteControlAPI.h"
#include "remote/InterfaceCall.h"
#include "remote/RemoteController.h"

// The control object of a control library: the generic device requests, each forwarded to the
// library's one controller. Like the connect object it is constant data.
class CRemoteControlAPI final : public IRemoteControlAPI
{
public:
    // Being constexpr, it allows an instance to be initialised at compile time, before any dynamic
    // initialiser runs.
    constexpr explicit CRemoteControlAPI(ControllerAccess<CRemoteController> controller) noexcept
        : m_controller(controller)
    {
    }

    const char* GetVersion() noexcept override;
    bool GetStatus(int* status0, int* status1) noexcept override;
    int ReadStatusBlock(void* buf, int len) noexcept override;
    int GetString0211(char* buf, int len) noexcept override;
    int GetString0101(char* buf, int len) noexcept override;
    int GetString0200(char* buf, int len) noexcept override;
    int GetString0202(char* buf, int len) noexcept override;
    int Get0207() noexcept override;
    int GetDeviceId(char* buf, int len) noexcept override;
    int Get0230() noexcept override;
    int Get023A() noexcept override;
    bool Set023F(int value) noexcept override;
    bool Set0240(int value) noexcept override;
    bool Set0241(int value) noexcept override;
    bool Send0275() noexcept override;
    bool Send0274() noexcept override;
    bool Set0290(int a, int b, int c) noexcept override;
    int NotSupported(int a, int b) noexcept override;
    bool Send02E6() noexcept override;

private:
    // Passed by value into every forwarded call.
    ControllerAccess<CRemoteController> m_controller;
};
