/*
 * Narrows the tool list by type alone, leaving the limit argument unused, and accepts no tool for
 * a mode other than 0 or 1.
 */
#include "operations/cutout/CutOutToolSelector.h"

void CCutOutToolSelector::Select(int nMode, QStringList* pNames, const QStringList* pTypes,
                                 const QStringList* pValues, double)
{
    Keep(pNames, pTypes, pValues, [nMode](const Candidate& tool) {
        switch (nMode) {
        case 0:
            return tool.type == ToolTypeText::Straight;
        case 1:
            return tool.type == ToolTypeText::Chamfer;
        default:
            return false;
        }
    });
}
