#pragma once

#include "remote/MillingRemoteController.h"

// The one controller of a control library, built on the first call that needs it rather than at
// load time: building it prepares the simulator's shared events, and loading a library must create
// nothing. Null when it cannot be built; a later call tries again. The interface objects reach it
// through these functions, whose addresses are constants.
template <class TController>
TController* LibraryController() noexcept
{
    try
    {
        static TController controller;
        return &controller;
    }
    catch (...)
    {
        return nullptr;
    }
}

// The same controller seen as the layers that the connect, control and model objects drive.
template <class TController>
CRemoteController* LibraryRemoteController() noexcept
{
    return LibraryController<TController>();
}

template <class TController>
CMillingRemoteController* LibraryMillingController() noexcept
{
    return LibraryController<TController>();
}
