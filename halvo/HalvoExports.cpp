// The Halvo library's frame: three exports, each returning one interface object that is constant
// data, and the one controller behind them, built on first use. Loading the library runs none of
// this, so it creates nothing shared with the simulator or the machine until a host calls in.

#include "abi/HalvoControlAPI.h"
#include "abi/RemoteConnectAPI.h"
#include "abi/RemoteControlAPI.h"
#include "halvo/HalvoControlAPI.h"
#include "halvo/HalvoRemoteController.h"
#include "remote/RemoteConnectAPI.h"
#include "remote/RemoteControlAPI.h"

namespace {

// Null when the controller cannot be built; a later call tries again.
CHalvoRemoteController* Controller() noexcept
{
    try
    {
        static CHalvoRemoteController controller;
        return &controller;
    }
    catch (...)
    {
        return nullptr;
    }
}

CRemoteController* RemoteController() noexcept
{
    return Controller();
}

CMillingRemoteController* MillingController() noexcept
{
    return Controller();
}

constinit CRemoteConnectAPI g_connect(&RemoteController);
constinit CRemoteControlAPI g_control(&RemoteController);
constinit HalvoControlAPI g_model(&MillingController);

} // namespace

IRemoteConnectAPI* GetRemoteConnectAPI(void)
{
    return &g_connect;
}

IRemoteControlAPI* GetRemoteControlAPI(void)
{
    return &g_control;
}

IHalvoControlAPI* GetHalvoControlAPI(void)
{
    return &g_model;
}
