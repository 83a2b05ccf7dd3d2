/*
 * Supplies the parts of the cut-out operation, a fresh object for each call, which the caller owns
 * through the returned pointer. The one decision made here is the mode, read from the current
 * record; its 0 and 1 are the numbers by which the tool selector filters.
 */
#include "operations/cutout/CutOutFactory.h"

#include "operations/CalcuationMillParam.h"
#include "operations/cutout/CutOutParamManager.h"
#include "operations/cutout/CutOutPathGenerator.h"
#include "operations/cutout/CutOutPostProcessor.h"
#include "operations/cutout/CutOutSwitcher.h"
#include "operations/cutout/CutOutToolSelector.h"
#include "operations/cutout/CutOutViewer.h"

std::unique_ptr<CAbstractCalcurationMillParam> CCutOutFactory::CreateCalcMillParam() const
{
    return std::make_unique<CCalcuationMillParam>();
}

// Until a record exists the mode is 0, plain cutting out. The pointer is tested first because the
// flag is read through it.
int CCutOutFactory::OperationMode() const
{
    return m_pParamManager && m_pParamManager->m_bChamferEdge ? 1 : 0;
}

std::unique_ptr<CAbstractPostProcessor> CCutOutFactory::CreatePostProcessor()
{
    return std::make_unique<CCutOutPostProcessor>();
}

std::unique_ptr<CAbstractPathGenerator> CCutOutFactory::CreatePathGenerator()
{
    return std::make_unique<CCutOutPathGenerator>();
}

std::unique_ptr<CAbstractParamManager> CCutOutFactory::CreateParamManager()
{
    return std::make_unique<CCutOutParamManager>();
}

std::unique_ptr<CAbstractViewer> CCutOutFactory::CreateViewer()
{
    return std::make_unique<CCutOutViewer>();
}

std::unique_ptr<CAbstractSwitcher> CCutOutFactory::CreateSwitcher()
{
    return std::make_unique<CCutOutSwitcher>();
}

std::unique_ptr<CAbstractToolSelector> CCutOutFactory::CreateToolSelector()
{
    return std::make_unique<CCutOutToolSelector>();
}
