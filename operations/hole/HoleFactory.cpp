/*
 * Supplies the parts of the hole operation, a fresh object for each call, owned by the caller. The
 * mode is the one thing worked out here, and it is read from the current record at each call, so
 * it follows later changes to that record.
 */
#include "operations/hole/HoleFactory.h"

#include "operations/CalcuationMillParam.h"
#include "operations/hole/HoleParamManager.h"
#include "operations/hole/HolePathGenerator.h"
#include "operations/hole/HolePostProcessor.h"
#include "operations/hole/HoleSwitcher.h"
#include "operations/hole/HoleToolSelector.h"
#include "operations/hole/HoleViewer.h"

std::unique_ptr<CAbstractCalcurationMillParam> CHoleFactory::CreateCalcMillParam() const
{
    return std::make_unique<CCalcuationMillParam>();
}

// The order of the tests sets the priority: chamfering wins over the slot shape, and the slot over
// the drill flag. A slot with the drill flag set gives 2, and 3 once its edge is chamfered.
int CHoleFactory::OperationMode() const
{
    // Without a record the result is 0, the same as for drilling.
    if (!m_pParamManager)
        return 0;
    if (m_pParamManager->m_bChamferEdge)
        return 3;
    if (m_pParamManager->m_nShapeType == ShapeType::Slot)
        return 2;
    return m_pParamManager->m_bDrillMode ? 0 : 1;
}

std::unique_ptr<CAbstractPostProcessor> CHoleFactory::CreatePostProcessor()
{
    return std::make_unique<CHolePostProcessor>();
}

std::unique_ptr<CAbstractPathGenerator> CHoleFactory::CreatePathGenerator()
{
    return std::make_unique<CHolePathGenerator>();
}

std::unique_ptr<CAbstractParamManager> CHoleFactory::CreateParamManager()
{
    return std::make_unique<CHoleParamManager>();
}

std::unique_ptr<CAbstractViewer> CHoleFactory::CreateViewer()
{
    return std::make_unique<CHoleViewer>();
}

std::unique_ptr<CAbstractSwitcher> CHoleFactory::CreateSwitcher()
{
    return std::make_unique<CHoleSwitcher>();
}

std::unique_ptr<CAbstractToolSelector> CHoleFactory::CreateToolSelector()
{
    return std::make_unique<CHoleToolSelector>();
}
