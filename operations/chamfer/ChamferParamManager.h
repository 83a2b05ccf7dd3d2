#pragma once

#include "operations/AbstractParamManager.h"

// The record of a chamfer along an edge.
class CChamferParamManager : public CAbstractParamManager
{
};
