#pragma once

#include "operations/AbstractParamManager.h"

// The record of a chamfer along an edge. The V tool decides the depth, so none is checked.
class CChamferParamManager : public CAbstractParamManager
{
public:
    int Validate(QString& strMessage) override;
    // Only a chamfer tool can cut it.
    int CheckTool(int nToolType, double dToolDiameter, double dToolEffectLength, QString& strMessage) override;
};
