#pragma once

#include "libraries/LibArray.h"
#include "libraries/MaterialLib.h"

// The material libraries, in the order their files were found.
class CMaterialLibArray : public TLibArray<CMaterialLib>
{
public:
    // The first library, in array order, with that MachineID; null when none.
    CMaterialLib* FindByMachineID(int id) const;
};
