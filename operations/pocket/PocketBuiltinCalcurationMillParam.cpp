/*
 * Calculates the depths of cut as usual, then gives finishing the roughing value, even on failure.
 */
#include "operations/pocket/PocketBuiltinCalcurationMillParam.h"

#include "libraries/MillParam.h"

bool CPocketBuiltinCalcurationMillParam::CalcZPitch(tagMILLPARAM& out)
{
    const bool ok = CCalcuationMillParam::CalcZPitch(out);
    out.Finish.ZPitch = out.Rough.ZPitch;
    return ok;
}
