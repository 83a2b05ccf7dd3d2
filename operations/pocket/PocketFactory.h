#pragma once

#include "operations/MillingFactory.h"

// The Pocket operation: a rectangle, circle or ellipse cleared to a depth, with corner squaring,
// corners only or a chamfered edge as options.
class CPocketFactory : public CMillingFactory
{
public:
    static CPocketFactory* GetInstance() { return SingleInstance<CPocketFactory>(); }

    // Corner squaring finishes the floor at the roughing depth of cut.
    std::unique_ptr<CAbstractCalcurationMillParam> CreateCalcMillParam() const override;

protected:
    std::unique_ptr<CAbstractPostProcessor> CreatePostProcessor() override;
    std::unique_ptr<CAbstractPathGenerator> CreatePathGenerator() override;
    std::unique_ptr<CAbstractParamManager> CreateParamManager() override;
    std::unique_ptr<CAbstractViewer> CreateViewer() override;
    std::unique_ptr<CAbstractSwitcher> CreateSwitcher() override;
    std::unique_ptr<CAbstractToolSelector> CreateToolSelector() override;

    // 1 corners only, else 2 chamfer the edge, else 0.
    int OperationMode() const override;
};
