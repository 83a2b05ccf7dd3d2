#pragma once

#include "operations/AbstractToolSelector.h"

// Drills for a drilled hole, straight tools for a milled hole or slot, chamfer tools when the edge
// is chamfered.
class CHoleToolSelector : public CAbstractToolSelector
{
public:
    void Select(int nMode, QStringList* pNames, const QStringList* pTypes, const QStringList* pValues,
                double dLimit) override;
};
