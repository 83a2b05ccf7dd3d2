#pragma once

#include "operations/MillingFactory.h"

// The Hole operation: a round hole, milled or drilled in pecks, or an oblong slot about a centre,
// or a V-tool chamfer along the edge of either.
class CHoleFactory : public CMillingFactory
{
public:
    static CHoleFactory* GetInstance() { return SingleInstance<CHoleFactory>(); }

    std::unique_ptr<CAbstractCalcurationMillParam> CreateCalcMillParam() const override;

protected:
    std::unique_ptr<CAbstractPostProcessor> CreatePostProcessor() override;
    std::unique_ptr<CAbstractPathGenerator> CreatePathGenerator() override;
    std::unique_ptr<CAbstractParamManager> CreateParamManager() override;
    std::unique_ptr<CAbstractViewer> CreateViewer() override;
    std::unique_ptr<CAbstractSwitcher> CreateSwitcher() override;
    std::unique_ptr<CAbstractToolSelector> CreateToolSelector() override;

    // 3 chamfer the edge, else 2 slot, else 1 milled hole, else 0 drilled hole.
    int OperationMode() const override;
};
