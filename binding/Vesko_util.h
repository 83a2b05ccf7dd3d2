#pragma once

#include "abi/VeskoControlAPI.h"
#include "binding/ControlLibraryBinding.h"

// The Vesko model, through libVeskoControlAPI.so; the origin comes from
// IVeskoControlAPI::GetOriginPosition.
class CVesko_util final : public TControlLibraryBinding<IVeskoControlAPI, &IVeskoControlAPI::GetOriginPosition>
{
public:
    CVesko_util() : TControlLibraryBinding({"VeskoControlAPI", "GetVeskoControlAPI", VESKO_API_VERSION}) {}
};
