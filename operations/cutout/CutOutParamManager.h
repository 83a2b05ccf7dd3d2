#pragma once

#include "operations/AbstractParamManager.h"

// The record of a cut-out: a rectangle (with or without rounded corners), a circle or an ellipse cut
// free along its outside, or its outer edge chamfered with a V tool.
class CCutOutParamManager : public CAbstractParamManager
{
public:
    int Validate(QString& strMessage) override;
    int CheckTool(int nToolType, double dToolDiameter, double dToolEffectLength, QString& strMessage) override;

    // The larger corner radius of a rounded rectangle exceeds half its shorter side.
    bool IsCornerRadiusTooLarge() const;

private:
    int ValidateShape(QString& strMessage) const;
};
