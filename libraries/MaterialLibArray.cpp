#include "libraries/MaterialLibArray.h"

CMaterialLib* CMaterialLibArray::FindByMachineID(int id) const
{
    for (CMaterialLib* lib : *this) {
        if (lib && lib->m_Spec.MachineID == id)
            return lib;
    }
    return nullptr;
}
