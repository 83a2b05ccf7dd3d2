/*
 * Gives the inherited Keep a test that judges one candidate by its type and, in mode 1, its
 * diameter too.
 */
#include "operations/pocket/PocketToolSelector.h"

void CPocketToolSelector::Select(int nMode, QStringList* pNames, const QStringList* pTypes,
                                 const QStringList* pValues, double dLimit)
{
    Keep(pNames, pTypes, pValues, [nMode, dLimit](const Candidate& tool) {
        switch (nMode) {
        case 0:
            return tool.type == ToolTypeText::Straight;
        case 1:
            // Strictly thinner: with dLimit 10, a tool of diameter 10 fails and 9.9 passes.
            return tool.type == ToolTypeText::Straight && tool.diameter < dLimit;
        case 2:
            return tool.type == ToolTypeText::Chamfer;
        default:
            return false;
        }
    });
}
