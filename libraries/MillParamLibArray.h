#pragma once

#include "libraries/LibArray.h"
#include "libraries/MillParamLib.h"

// The user's cutting-condition libraries, in the order their files were found.
class CMillParamLibArray : public TLibArray<CMillParamLib>
{
};
