#pragma once

#include <QString>

struct tagMILLPARAM;

// Works out default cutting conditions for the current machine, tool and a material. The cut
// dialog gets one from the shape's factory, names the material, calculates once and deletes it.
// The base calculates nothing and succeeds.
class CAbstractCalcurationMillParam
{
public:
    virtual ~CAbstractCalcurationMillParam() = default;

    // Fills out; false when the conditions cannot be worked out.
    virtual bool Calculate(tagMILLPARAM& out);
    virtual void SetMaterialName(const QString& strName);
};
