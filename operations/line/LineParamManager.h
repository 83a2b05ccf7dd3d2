#pragma once

#include "common/Units.h"
#include "operations/AbstractParamManager.h"

// The record of a groove along a line.
class CLineParamManager : public CAbstractParamManager
{
public:
    // The side factor becomes the tool centre's distance from the line; a chamfered edge keeps the
    // line itself as the edge.
    void Prepare() override
    {
        if (!m_bChamferEdge)
            m_dOffset *= m_dToolRadius;
    }
    int Validate(QString& strMessage) override;
    // A chamfered groove needs a chamfer tool; a cut groove a tool long enough for the depth.
    int CheckTool(int nToolType, double dToolDiameter, double dToolEffectLength, QString& strMessage) override;
    // Chamfering the groove's edge sends the V tool's tip below the edge.
    bool ConfirmDepth(double dToolAngle) override { return AskChamferDepth(dToolAngle); }

    // A groove to chamfer wider than the largest tool, which must have cut it.
    bool IsGrooveTooWide(double dLargestDiameter) const { return IsGreater(m_dWidth, dLargestDiameter); }
    // The V tool's tip goes no further than the groove's middle, so neither edge's pass cuts into
    // the other's chamfer.
    double GetChamferOvershoot() const override;
};
