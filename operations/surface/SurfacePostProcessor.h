#pragma once

#include "operations/AbstractPostProcessor.h"

// Every shape writes the same command language.
class CSurfacePostProcessor : public CAbstractPostProcessor
{
};
