/*
 * Supplies the parts of the surface operation: each method makes a new object on the heap and
 * returns it as a unique_ptr to its abstract base, so the caller owns it and sees only the base
 * interface. The factory keeps no pointer to what it made, so two calls give two independent
 * objects.
 */
#include "operations/surface/SurfaceFactory.h"

#include "operations/CalcuationMillParam.h"
#include "operations/surface/SurfaceParamManager.h"
#include "operations/surface/SurfacePathGenerator.h"
#include "operations/surface/SurfacePostProcessor.h"
#include "operations/surface/SurfaceSwitcher.h"
#include "operations/surface/SurfaceToolSelector.h"
#include "operations/surface/SurfaceViewer.h"

std::unique_ptr<CAbstractCalcurationMillParam> CSurfaceFactory::CreateCalcMillParam() const
{
    // Unlike the other six parts, this class comes from the operations folder itself, not from the
    // surface one.
    return std::make_unique<CCalcuationMillParam>();
}

std::unique_ptr<CAbstractPostProcessor> CSurfaceFactory::CreatePostProcessor()
{
    return std::make_unique<CSurfacePostProcessor>();
}

std::unique_ptr<CAbstractPathGenerator> CSurfaceFactory::CreatePathGenerator()
{
    return std::make_unique<CSurfacePathGenerator>();
}

std::unique_ptr<CAbstractParamManager> CSurfaceFactory::CreateParamManager()
{
    return std::make_unique<CSurfaceParamManager>();
}

std::unique_ptr<CAbstractViewer> CSurfaceFactory::CreateViewer()
{
    return std::make_unique<CSurfaceViewer>();
}

std::unique_ptr<CAbstractSwitcher> CSurfaceFactory::CreateSwitcher()
{
    return std::make_unique<CSurfaceSwitcher>();
}

std::unique_ptr<CAbstractToolSelector> CSurfaceFactory::CreateToolSelector()
{
    return std::make_unique<CSurfaceToolSelector>();
}
