/*
 * Finds and orders tools by ToolID or Diameter, handing small key functions to the shared search
 * and sort helpers.
 */
#include "libraries/ToolLibArray.h"

namespace {

int ToolID(const CToolLib& tool)
{
    return tool.m_Spec.ToolID;
}

double Diameter(const CToolLib& tool)
{
    return tool.m_Spec.Diameter;
}

} // namespace

CToolLib* CToolLibArray::FindByToolID(int id) const
{
    return FindFirst([id](const CToolLib& tool) { return tool.m_Spec.ToolID == id; });
}

void CToolLibArray::SortByToolID()
{
    QuickSortLibsByIntKey(*this, true, 0, GetSize() - 1, &ToolID);
}

void CToolLibArray::SortByDiameter()
{
    QuickSortLibsByDoubleKey(*this, false, 0, GetSize() - 1, &Diameter);
}

double CToolLibArray::GetLargestDiameter()
{
    if (IsEmpty())
        return 0.0;
    SortByDiameter();
    // Descending order puts the largest at index 0; it must be read before the next sort moves it.
    const double largest = GetAt(0)->m_Spec.Diameter;
    SortByToolID();
    return largest;
}
