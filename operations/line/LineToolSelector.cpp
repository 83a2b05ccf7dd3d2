/*
 * Judges each candidate by its type text alone: a mode other than 0 or 1 keeps no tool, and the
 * limit plays no part.
 */
#include "operations/line/LineToolSelector.h"

void CLineToolSelector::Select(int nMode, QStringList* pNames, const QStringList* pTypes, const QStringList* pValues,
                               double)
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
