#pragma once

#include "operations/AbstractParamManager.h"

// The record of a pocket: a rectangle by its corners, or a circle or ellipse by its centre and
// radii, cleared to a depth, with corner squaring, corners only or a chamfered edge as options.
class CPocketParamManager : public CAbstractParamManager
{
public:
    int Validate(QString& strMessage) override;
    int CheckTool(int nToolType, double dToolDiameter, double dToolEffectLength, QString& strMessage) override;
    // Chamfering the pocket's edge sends the V tool's tip below the edge.
    bool ConfirmDepth(double dToolAngle) override { return AskChamferDepth(dToolAngle); }

    // A rectangle's chamfered corner radius above limit.
    bool IsCornerRTooLarge(double limit) const;
    // The largest corner radius of a chamfered rectangle: half its shorter side, and no more than
    // half the largest tool, which must still fit the corner.
    double GetCornerRLimit() const;
    // The V tool's tip goes no further than the middle of the pocket.
    double GetChamferOvershoot() const override;

private:
    int ValidateShape(QString& strMessage) const;
    int ValidateChamferEdge(QString& strMessage) const;
};
