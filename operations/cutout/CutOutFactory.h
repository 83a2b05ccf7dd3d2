#pragma once

#include "operations/MillingFactory.h"

// The CutOut operation: a rectangle, rounded rectangle, circle or ellipse cut free along its
// outside, or its outer edge chamfered with a V tool.
class CCutOutFactory : public CMillingFactory
{
public:
    static CCutOutFactory* GetInstance() { return SingleInstance<CCutOutFactory>(); }

    std::unique_ptr<CAbstractCalcurationMillParam> CreateCalcMillParam() const override;

protected:
    std::unique_ptr<CAbstractPostProcessor> CreatePostProcessor() override;
    std::unique_ptr<CAbstractPathGenerator> CreatePathGenerator() override;
    std::unique_ptr<CAbstractParamManager> CreateParamManager() override;
    std::unique_ptr<CAbstractViewer> CreateViewer() override;
    std::unique_ptr<CAbstractSwitcher> CreateSwitcher() override;
    std::unique_ptr<CAbstractToolSelector> CreateToolSelector() override;

    // 1 chamfer the edge, else 0.
    int OperationMode() const override;
};
