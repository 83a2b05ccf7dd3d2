#pragma once

#include "operations/AbstractToolSelector.h"

// Straight tools for a pocket; in corners-only mode only those thinner than the shank of the tool
// that cut it (dLimit); chamfer tools when the edge is chamfered.
class CPocketToolSelector : public CAbstractToolSelector
{
public:
    void Select(int nMode, QStringList* pNames, const QStringList* pTypes, const QStringList* pValues,
                double dLimit) override;
};
