#pragma once

#include "operations/AbstractParamManager.h"

// The record of a hole or slot.
class CHoleParamManager : public CAbstractParamManager
{
public:
    // Chamfering the hole's edge sends the V tool's tip below the edge.
    bool ConfirmDepth(double dToolAngle) override { return AskChamferDepth(dToolAngle); }
};
