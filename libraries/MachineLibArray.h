#pragma once

#include "libraries/LibArray.h"
#include "libraries/MachineLib.h"

// The machine profiles.
class CMachineLibArray : public TLibArray<CMachineLib>
{
public:
    // The first record, in array order, with that MachineID; null when none.
    CMachineLib* FindByMachineID(int id) const;
    // Ascending MachineID.
    void SortByMachineID();
};
