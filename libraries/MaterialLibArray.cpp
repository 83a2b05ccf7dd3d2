/*
 * Finds a material library by the MachineID in its spec.
 */
#include "libraries/MaterialLibArray.h"

CMaterialLib* CMaterialLibArray::FindByMachineID(int id) const
{
    return FindFirst([id](const CMaterialLib& lib) { return lib.m_Spec.MachineID == id; });
}
