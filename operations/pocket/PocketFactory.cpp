/*
 * Supplies the classes that together make up the Pocket operation, each as a new object that the
 * caller owns. The record, when there is one, decides two things: which calculator of cutting
 * conditions is made, and which mode number stands for the job.
 */
#include "operations/pocket/PocketFactory.h"

#include "operations/CalcuationMillParam.h"
#include "operations/pocket/PocketBuiltinCalcurationMillParam.h"
#include "operations/pocket/PocketParamManager.h"
#include "operations/pocket/PocketPathGenerator.h"
#include "operations/pocket/PocketPostProcessor.h"
#include "operations/pocket/PocketSwitcher.h"
#include "operations/pocket/PocketToolSelector.h"
#include "operations/pocket/PocketViewer.h"

std::unique_ptr<CAbstractCalcurationMillParam> CPocketFactory::CreateCalcMillParam() const
{
    // The flag is read at creation, so a calculator made earlier does not follow a later change of
    // the option. Without a record the plain calculator is made.
    if (m_pParamManager && m_pParamManager->m_bCornerSquaring)
        return std::make_unique<CPocketBuiltinCalcurationMillParam>();
    return std::make_unique<CCalcuationMillParam>();
}

int CPocketFactory::OperationMode() const
{
    if (!m_pParamManager)
        return 0;
    // Corners only is tested first and hides the chamfer flag: with both set the mode is 1, not 2.
    if (m_pParamManager->m_bCornersOnly)
        return 1;
    return m_pParamManager->m_bChamferEdge ? 2 : 0;
}

std::unique_ptr<CAbstractPostProcessor> CPocketFactory::CreatePostProcessor()
{
    return std::make_unique<CPocketPostProcessor>();
}

std::unique_ptr<CAbstractPathGenerator> CPocketFactory::CreatePathGenerator()
{
    return std::make_unique<CPocketPathGenerator>();
}

std::unique_ptr<CAbstractParamManager> CPocketFactory::CreateParamManager()
{
    return std::make_unique<CPocketParamManager>();
}

std::unique_ptr<CAbstractViewer> CPocketFactory::CreateViewer()
{
    return std::make_unique<CPocketViewer>();
}

std::unique_ptr<CAbstractSwitcher> CPocketFactory::CreateSwitcher()
{
    return std::make_unique<CPocketSwitcher>();
}

std::unique_ptr<CAbstractToolSelector> CPocketFactory::CreateToolSelector()
{
    return std::make_unique<CPocketToolSelector>();
}
