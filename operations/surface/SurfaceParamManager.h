#pragma once

#include "operations/AbstractParamManager.h"

// The record of a faced surface.
class CSurfaceParamManager : public CAbstractParamManager
{
};
