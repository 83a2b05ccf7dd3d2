#pragma once

#include "operations/AbstractParamManager.h"

// The record of a faced surface: a rectangle by its corners, faced down to a depth, optionally
// moving the Z origin onto the faced surface. Any depth is accepted here: 0 skims the top.
class CSurfaceParamManager : public CAbstractParamManager
{
public:
    int Validate(QString& strMessage) override;
    int CheckTool(int nToolType, double dToolDiameter, double dToolEffectLength, QString& strMessage) override;
};
