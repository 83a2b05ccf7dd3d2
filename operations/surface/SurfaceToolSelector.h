#pragma once

#include "operations/AbstractToolSelector.h"

// Straight tools face a surface, in every mode.
class CSurfaceToolSelector : public CAbstractToolSelector
{
public:
    void Select(int nMode, QStringList* pNames, const QStringList* pTypes, const QStringList* pValues,
                double dLimit) override;
};
