#pragma once

#include "abi/TobrinRemoteController.h"
#include "binding/PositionFunctionBinding.h"

// The Tobrin model: its library is linked, so it is always usable.
class CTobrin_util final : public CPositionFunctionBinding
{
public:
    CTobrin_util() : CPositionFunctionBinding({OpenPrinterTobrin, GetActualPositionTobrin, CloseTobrin}) {}
};
