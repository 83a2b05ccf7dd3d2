/*
 * Supplies the classes that together make up the Line operation. Each creator returns a new object
 * that the caller owns. Of the record only the chamfer flag is read, to give the mode number that
 * CLineSwitcher and CLineToolSelector tell apart, so all three must agree on its meaning.
 */
#include "operations/line/LineFactory.h"

#include "operations/CalcuationMillParam.h"
#include "operations/line/LineParamManager.h"
#include "operations/line/LinePathGenerator.h"
#include "operations/line/LinePostProcessor.h"
#include "operations/line/LineSwitcher.h"
#include "operations/line/LineToolSelector.h"
#include "operations/line/LineViewer.h"

std::unique_ptr<CAbstractCalcurationMillParam> CLineFactory::CreateCalcMillParam() const
{
    return std::make_unique<CCalcuationMillParam>();
}

int CLineFactory::OperationMode() const
{
    // The pointer is tested before the flag is read; without a record the mode is that of a cut
    // groove.
    return m_pParamManager && m_pParamManager->m_bChamferEdge ? 1 : 0;
}

std::unique_ptr<CAbstractPostProcessor> CLineFactory::CreatePostProcessor()
{
    return std::make_unique<CLinePostProcessor>();
}

std::unique_ptr<CAbstractPathGenerator> CLineFactory::CreatePathGenerator()
{
    return std::make_unique<CLinePathGenerator>();
}

std::unique_ptr<CAbstractParamManager> CLineFactory::CreateParamManager()
{
    return std::make_unique<CLineParamManager>();
}

std::unique_ptr<CAbstractViewer> CLineFactory::CreateViewer()
{
    return std::make_unique<CLineViewer>();
}

std::unique_ptr<CAbstractSwitcher> CLineFactory::CreateSwitcher()
{
    return std::make_unique<CLineSwitcher>();
}

std::unique_ptr<CAbstractToolSelector> CLineFactory::CreateToolSelector()
{
    return std::make_unique<CLineToolSelector>();
}
