#pragma once

#include "operations/AbstractParamManager.h"

// The record of a round hole (milled or drilled) or an oblong slot about a centre.
class CHoleParamManager : public CAbstractParamManager
{
public:
    int Validate(QString& strMessage) override;
    int CheckTool(int nToolType, double dToolDiameter, double dToolEffectLength, QString& strMessage) override;
    // Chamfering the hole's edge sends the V tool's tip below the edge.
    bool ConfirmDepth(double dToolAngle) override { return AskChamferDepth(dToolAngle); }

    // The slot's rotation lies outside 0..360 degrees.
    bool IsAngleInvalid() const;
    // The slot is narrower across or shorter end to end than the tool.
    bool IsSlotTooNarrow(double dToolDiameter) const;
    // The V tool's tip goes no further than the hole's centre, or a slot's centre line.
    double GetChamferOvershoot() const override;
};
