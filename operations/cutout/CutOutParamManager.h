#pragma once

#include "operations/AbstractParamManager.h"

// The record of a cut-out.
class CCutOutParamManager : public CAbstractParamManager
{
};
