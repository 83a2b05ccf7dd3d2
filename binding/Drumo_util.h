#pragma once

#include "abi/DrumoRemoteController.h"
#include "binding/PositionFunctionBinding.h"

// The Drumo model: its library is linked, so it is always usable.
class CDrumo_util final : public CPositionFunctionBinding
{
public:
    CDrumo_util() : CPositionFunctionBinding({OpenPrinterDrumo, GetActualPositionDrumo, CloseDrumo}) {}
};
