#pragma once

#include "operations/MillingFactory.h"

// The Line operation: a straight groove from a start point to an end point, extended beyond either
// and shifted to one side by the tool radius, or its two edges chamfered with a V tool.
class CLineFactory : public CMillingFactory
{
public:
    static CLineFactory* GetInstance() { return SingleInstance<CLineFactory>(); }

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
