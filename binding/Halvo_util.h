#pragma once

#include "abi/HalvoControlAPI.h"
#include "binding/ControlLibraryBinding.h"

// The Halvo model, through libHalvoControlAPI.so; the origin comes from IHalvoControlAPI::GetOrigin.
class CHalvo_util final : public TControlLibraryBinding<IHalvoControlAPI, &IHalvoControlAPI::GetOrigin>
{
public:
    CHalvo_util() : TControlLibraryBinding({"HalvoControlAPI", "GetHalvoControlAPI", HALVO_API_VERSION}) {}
};
