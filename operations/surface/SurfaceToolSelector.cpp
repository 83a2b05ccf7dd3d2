/*
 * Narrows the tool lists through Keep by type text alone; mode and limit are ignored.
 */
#include "operations/surface/SurfaceToolSelector.h"

void CSurfaceToolSelector::Select(int, QStringList* pNames, const QStringList* pTypes, const QStringList* pValues,
                                  double)
{
    Keep(pNames, pTypes, pValues, [](const Candidate& tool) { return tool.type == ToolTypeText::Straight; });
}
