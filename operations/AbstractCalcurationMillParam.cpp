/*
 * Succeeds with the caller's conditions left as passed in; material names are ignored.
 */
#include "operations/AbstractCalcurationMillParam.h"

bool CAbstractCalcurationMillParam::Calculate(tagMILLPARAM&)
{
    return true;
}

void CAbstractCalcurationMillParam::SetMaterialName(const QString&)
{
}
