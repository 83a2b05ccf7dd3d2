#pragma once

#include "operations/CalcuationMillParam.h"

// The conditions of a pocket whose corners are squared: the finishing pass runs into the corners
// at the roughing depth of cut.
class CPocketBuiltinCalcurationMillParam : public CCalcuationMillParam
{
public:
    bool CalcZPitch(tagMILLPARAM& out) override;
};
