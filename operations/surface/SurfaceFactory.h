#pragma once

#include "operations/MillingFactory.h"

// The Surface operation: a rectangular area faced down to a depth, optionally moving the machine's
// Z origin onto the faced surface. It has a single mode.
class CSurfaceFactory : public CMillingFactory
{
public:
    static CSurfaceFactory* GetInstance() { return SingleInstance<CSurfaceFactory>(); }

    std::unique_ptr<CAbstractCalcurationMillParam> CreateCalcMillParam() const override;

protected:
    std::unique_ptr<CAbstractPostProcessor> CreatePostProcessor() override;
    std::unique_ptr<CAbstractPathGenerator> CreatePathGenerator() override;
    std::unique_ptr<CAbstractParamManager> CreateParamManager() override;
    std::unique_ptr<CAbstractViewer> CreateViewer() override;
    std::unique_ptr<CAbstractSwitcher> CreateSwitcher() override;
    std::unique_ptr<CAbstractToolSelector> CreateToolSelector() override;
};
