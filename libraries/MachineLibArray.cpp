#include "libraries/MachineLibArray.h"

namespace {

int MachineID(const CMachineLib& lib)
{
    return lib.m_Spec.MachineID;
}

} // namespace

CMachineLib* CMachineLibArray::FindByMachineID(int id) const
{
    for (CMachineLib* lib : *this) {
        if (lib && lib->m_Spec.MachineID == id)
            return lib;
    }
    return nullptr;
}

void CMachineLibArray::SortByMachineID()
{
    QuickSortLibsByIntKey(*this, true, 0, GetSize() - 1, &MachineID);
}
