#pragma once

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
    // Chamfering the groove's edge sends the V tool's tip below the edge.
    bool ConfirmDepth(double dToolAngle) override { return AskChamferDepth(dToolAngle); }
};
