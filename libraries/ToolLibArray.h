#pragma once

#include "libraries/LibArray.h"
#include "libraries/ToolLib.h"

// The tools.
class CToolLibArray : public TLibArray<CToolLib>
{
public:
    // The first tool, in array order, with that ToolID; null when none. User tools share
    // USER_TOOL_ID, so this finds the first of them.
    CToolLib* FindByToolID(int id) const;
    // Ascending ToolID.
    void SortByToolID();
    // Descending Diameter.
    void SortByDiameter();
    // The largest Diameter; leaves the array sorted by ToolID. 0 for an empty array.
    double GetLargestDiameter();
};
