#pragma once

#include "operations/AbstractToolSelector.h"

// Chamfer tools only, in every mode.
class CChamferToolSelector : public CAbstractToolSelector
{
public:
    void Select(int nMode, QStringList* pNames, const QStringList* pTypes, const QStringList* pValues,
                double dLimit) override;
};
