#pragma once

#include "operations/MillingFactory.h"

// The Chamfer operation: a straight edge chamfered with a V tool on the left or the right of the
// travel direction. It has one mode.
class CChamferFactory : public CMillingFactory
{
public:
    static CChamferFactory* GetInstance() { return SingleInstance<CChamferFactory>(); }

    std::unique_ptr<CAbstractCalcurationMillParam> CreateCalcMillParam() const override;

protected:
    std::unique_ptr<CAbstractPostProcessor> CreatePostProcessor() override;
    std::unique_ptr<CAbstractPathGenerator> CreatePathGenerator() override;
    std::unique_ptr<CAbstractParamManager> CreateParamManager() override;
    std::unique_ptr<CAbstractViewer> CreateViewer() override;
    std::unique_ptr<CAbstractSwitcher> CreateSwitcher() override;
    std::unique_ptr<CAbstractToolSelector> CreateToolSelector() override;
};
