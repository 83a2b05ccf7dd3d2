#pragma once

#include "libraries/MachineSpec.h"
#include "libraries/MaterialParam.h"
#include "libraries/ToolSpec.h"
#include "operations/AbstractCalcurationMillParam.h"

#include <QString>

// The default cutting conditions of the current machine and tool for one material of the current
// material library: spindle speed from the material's rim speed, feed from the feed per flute,
// path interval and depth of cut from the tool and the material's hardness, each clamped to what
// the machine can do. A failed calculation leaves every value zero, which no cut accepts.
class CCalcuationMillParam : public CAbstractCalcurationMillParam
{
public:
    bool Calculate(tagMILLPARAM& out) override;
    void SetMaterialName(const QString& strName) override { m_strMaterialName = strName; }

    // The steps of Calculate in their order; each fills the roughing and the finishing value of its
    // quantity and may read what earlier steps wrote into out. False, writing nothing, when the
    // machine, the tool or (where the step needs it) the material is missing, or the tool has no
    // diameter or effective length.
    virtual bool CalcSpindle(tagMILLPARAM& out);
    virtual bool CalcXYSpeed(tagMILLPARAM& out);
    virtual bool CalcZSpeed(tagMILLPARAM& out);
    virtual bool CalcXYPitch(tagMILLPARAM& out);
    virtual bool CalcZPitch(tagMILLPARAM& out);
    virtual bool CalcAllowance(tagMILLPARAM& out);
    virtual bool CalcDwellTime(tagMILLPARAM& out);

protected:
    // Copies of the records a step reads.
    struct Inputs
    {
        tagMACHINESPEC machine;
        tagTOOLSPEC tool;
        tagMATERIALPARAM material;
    };
    // The current machine and tool; false when one is missing or the tool has no diameter or
    // effective length to divide by.
    static bool GetMachineAndTool(Inputs& in);
    // The entry of the material name in the current material library; false when there is none.
    bool LookUpMaterial(Inputs& in) const;

    QString m_strMaterialName;

    static constexpr double kPi = 3.1415926535;
    static constexpr double kSecondsPerMinute = 60.0;
    static constexpr double kFeedFactor = 0.02;
    static constexpr double kSpeedWeight = 0.1;
    static constexpr double kFeedBase = 130.0;
    static constexpr double kPitchRatio = 0.5;
    static constexpr double kFinishDepthRatio = 0.25;
    static constexpr double kRoughAllowance = 0.2;
    static constexpr double kFinishAllowance = 0.0;
    static constexpr double kDwellTime = 0.0;
};
