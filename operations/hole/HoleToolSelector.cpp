/*
 * Narrows the tool list by mode: drills for 0, straight tools for 1 and 2, chamfer tools for 3. An
 * unknown mode matches no tool, and the size limit is ignored.
 */
#include "operations/hole/HoleToolSelector.h"

void CHoleToolSelector::Select(int nMode, QStringList* pNames, const QStringList* pTypes,
                               const QStringList* pValues, double)
{
    Keep(pNames, pTypes, pValues, [nMode](const Candidate& tool) {
        switch (nMode) {
        case 0:
            return tool.type == ToolTypeText::Drill;
        case 1:
        case 2:
            return tool.type == ToolTypeText::Straight;
        case 3:
            return tool.type == ToolTypeText::Chamfer;
        default:
            return false;
        }
    });
}
