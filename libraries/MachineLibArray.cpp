/*
 * Looks up and sorts machine profiles by the MachineID in their specs.
 */
#include "libraries/MachineLibArray.h"

namespace {

int MachineID(const CMachineLib& lib)
{
    return lib.m_Spec.MachineID;
}

} // namespace

CMachineLib* CMachineLibArray::FindByMachineID(int id) const
{
    return FindFirst([id](const CMachineLib& lib) { return lib.m_Spec.MachineID == id; });
}

void CMachineLibArray::SortByMachineID()
{
    // For an empty array the bounds are 0 and -1.
    QuickSortLibsByIntKey(*this, true, 0, GetSize() - 1, &MachineID);
}
