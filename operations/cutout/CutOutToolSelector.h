#pragma once

#include "operations/AbstractToolSelector.h"

// Straight tools for cutting out (mode 0), chamfer tools for chamfering the edge (mode 1).
class CCutOutToolSelector : public CAbstractToolSelector
{
public:
    void Select(int nMode, QStringList* pNames, const QStringList* pTypes, const QStringList* pValues,
                double dLimit) override;
};
