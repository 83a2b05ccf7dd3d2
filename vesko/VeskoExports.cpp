// The Vesko library's frame: three exports, each returning one interface object that is constant
// data, and the one controller behind them, built on first use. Loading the library runs none of
// this, so it creates nothing shared with the simulator or the machine until a host calls in.

#include "abi/RemoteConnectAPI.h"
#include "abi/RemoteControlAPI.h"
#include "abi/VeskoControlAPI.h"
#include "remote/LibraryController.h"
#include "remote/RemoteConnectAPI.h"
#include "remote/RemoteControlAPI.h"
#include "vesko/VeskoControlAPI.h"
#include "vesko/VeskoRemoteController.h"

namespace {

constinit CRemoteConnectAPI g_connect(&LibraryRemoteController<CVeskoRemoteController>);
constinit CRemoteControlAPI g_control(&LibraryRemoteController<CVeskoRemoteController>);
constinit VeskoControlAPI g_model(&LibraryMillingController<CVeskoRemoteController>);

} // namespace

IRemoteConnectAPI* GetRemoteConnectAPI(void)
{
    return &g_connect;
}

IRemoteControlAPI* GetRemoteControlAPI(void)
{
    return &g_control;
}

IVeskoControlAPI* GetVeskoControlAPI(void)
{
    return &g_model;
}
