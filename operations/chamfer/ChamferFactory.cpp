/*
 * Binds the chamfer operation to its concrete classes. Each method builds a fresh object and
 * returns it as a unique_ptr to an abstract base, so the caller owns it and the factory keeps no
 * pointer to it. Replacing one part of the operation therefore means changing one method here.
 */
#include "operations/chamfer/ChamferFactory.h"

#include "operations/CalcuationMillParam.h"
#include "operations/chamfer/ChamferParamManager.h"
#include "operations/chamfer/ChamferPathGenerator.h"
#include "operations/chamfer/ChamferPostProcessor.h"
#include "operations/chamfer/ChamferSwitcher.h"
#include "operations/chamfer/ChamferToolSelector.h"
#include "operations/chamfer/ChamferViewer.h"

// Unlike the other parts, the calculator is not a chamfer class of its own.
std::unique_ptr<CAbstractCalcurationMillParam> CChamferFactory::CreateCalcMillParam() const
{
    return std::make_unique<CCalcuationMillParam>();
}

std::unique_ptr<CAbstractPostProcessor> CChamferFactory::CreatePostProcessor()
{
    return std::make_unique<CChamferPostProcessor>();
}

std::unique_ptr<CAbstractPathGenerator> CChamferFactory::CreatePathGenerator()
{
    return std::make_unique<CChamferPathGenerator>();
}

std::unique_ptr<CAbstractParamManager> CChamferFactory::CreateParamManager()
{
    return std::make_unique<CChamferParamManager>();
}

std::unique_ptr<CAbstractViewer> CChamferFactory::CreateViewer()
{
    return std::make_unique<CChamferViewer>();
}

std::unique_ptr<CAbstractSwitcher> CChamferFactory::CreateSwitcher()
{
    return std::make_unique<CChamferSwitcher>();
}

std::unique_ptr<CAbstractToolSelector> CChamferFactory::CreateToolSelector()
{
    return std::make_unique<CChamferToolSelector>();
}
