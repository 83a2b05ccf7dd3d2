#pragma once

#include "operations/AbstractParamManager.h"

// The record of a pocket.
class CPocketParamManager : public CAbstractParamManager
{
public:
    // Chamfering the pocket's edge sends the V tool's tip below the edge.
    bool ConfirmDepth(double dToolAngle) override { return AskChamferDepth(dToolAngle); }
};
