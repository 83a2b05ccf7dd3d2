#pragma once

#include "operations/AbstractToolSelector.h"

// Straight tools for a groove, chamfer tools when its edges are chamfered.
class CLineToolSelector : public CAbstractToolSelector
{
public:
    void Select(int nMode, QStringList* pNames, const QStringList* pTypes, const QStringList* pValues,
                double dLimit) override;
};
