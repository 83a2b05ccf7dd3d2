/*
 * Works out default cutting conditions by running seven steps over one result record. Data flows
 * from step to step through the roughing values: the spindle speed feeds the XY feed, which feeds
 * the Z feed. Each step fetches the current machine and tool afresh, and the material only where
 * it needs one, so a step can also be called alone once the values it reads are in the record.
 */
#include "operations/CalcuationMillParam.h"

#include "common/Units.h"
#include "libraries/LibraryManager.h"
#include "libraries/MachineLib.h"
#include "libraries/MaterialLib.h"
#include "libraries/MillParam.h"
#include "libraries/ToolLib.h"

#include <algorithm>
#include <cmath>

namespace {

// The length-to-diameter ratio that the feed and the depth of cut are divided by.
double SlendernessRatio(const tagTOOLSPEC& tool, bool raiseShortTools)
{
    // Dividing by this ratio slows long thin tools. An effective length of 24 on diameter 6 gives
    // 4; a length of 12 gives 2, which is raised to 3 when asked. GetMachineAndTool has to accept
    // the tool first, as it rules out a zero diameter.
    const double a = tool.EffectLength / tool.Diameter;
    return raiseShortTools && a < 3.0 ? 3.0 : a;
}

void SetBoth(tagMILLPARAM& out, double tagMILLCONDITION::*field, double value)
{
    out.Rough.*field = value;
    out.Finish.*field = value;
}

} // namespace

bool CCalcuationMillParam::Calculate(tagMILLPARAM& out)
{
    using Step = bool (CCalcuationMillParam::*)(tagMILLPARAM&);
    // The order matters: CalcXYSpeed reads Rough.Spindle and CalcZSpeed reads Rough.XYSpeed, so
    // running either earlier would use whatever the record held before.
    static constexpr Step kSteps[] = {
        &CCalcuationMillParam::CalcSpindle, &CCalcuationMillParam::CalcXYSpeed, &CCalcuationMillParam::CalcZSpeed,
        &CCalcuationMillParam::CalcXYPitch, &CCalcuationMillParam::CalcZPitch,  &CCalcuationMillParam::CalcAllowance,
        &CCalcuationMillParam::CalcDwellTime,
    };
    for (Step step : kSteps) {
        // The steps are virtual, and a call through a member pointer still reaches a subclass's
        // override.
        if (!(this->*step)(out)) {
            // Half-calculated conditions must not look usable.
            out = tagMILLPARAM{};
            return false;
        }
    }
    return true;
}

bool CCalcuationMillParam::GetMachineAndTool(Inputs& in)
{
    CLibraryManager* manager = CLibraryManager::GetInstance();
    if (!manager)
        return false;
    const CMachineLib* machine = manager->GetCurrentMachine();
    const CToolLib* tool = manager->GetCurrentTool();
    if (!machine || !tool)
        return false;
    in.machine = machine->m_Spec;
    in.tool = tool->m_Spec;
    // Both are divided by; NaN fails here too.
    return in.tool.Diameter > 0.0 && in.tool.EffectLength > 0.0 && std::isfinite(in.tool.Diameter) &&
           std::isfinite(in.tool.EffectLength);
}

bool CCalcuationMillParam::LookUpMaterial(Inputs& in) const
{
    // The manager is not tested for null here, so GetMachineAndTool must have succeeded first; the
    // callers keep that order.
    const CMaterialLib* lib = CLibraryManager::GetInstance()->GetCurrentMaterialLib();
    if (!lib)
        return false;
    const CMaterialMap materials = lib->GetMaterialMap();
    const auto it = materials.find(m_strMaterialName);
    if (it == materials.end())
        return false;
    // Copied out, because the map is a local that ends with this call.
    in.material = it->second;
    return true;
}

bool CCalcuationMillParam::CalcSpindle(tagMILLPARAM& out)
{
    Inputs in;
    if (!GetMachineAndTool(in))
        return false;
    const tagMACHINESPEC& m = in.machine;
    int spindle = m.MinimumSpindle;
    // A machine with one fixed speed, or a drill, runs at the minimum spindle speed and needs no
    // material for this step.
    if (m.MaximumSpindle != m.MinimumSpindle && in.tool.ToolType != TOOL_TYPE_DRILL) {
        if (!LookUpMaterial(in))
            return false;
        // Revolutions per minute for the rim speed in m/min, cut to whole hundreds.
        const double s = 100.0 * std::trunc(in.material.RimSpeed * 10.0 / (in.tool.Diameter * kPi));
        // NaN would fail both comparisons below and reach the cast to int, which is undefined for
        // it. Infinity is caught by the maximum.
        if (std::isnan(s))
            return false;
        if (s >= m.MaximumSpindle)
            spindle = m.MaximumSpindle;
        else if (s <= m.MinimumSpindle)
            spindle = m.MinimumSpindle;
        else
            spindle = static_cast<int>(s);
    }
    out.Rough.Spindle = spindle;
    out.Finish.Spindle = spindle;
    return true;
}

bool CCalcuationMillParam::CalcXYSpeed(tagMILLPARAM& out)
{
    Inputs in;
    if (!GetMachineAndTool(in))
        return false;
    const tagMACHINESPEC& m = in.machine;
    const tagTOOLSPEC& t = in.tool;
    // The slower of the X and Z axes sets the upper limit, converted from per second to per
    // minute.
    const double upper = kSecondsPerMinute * std::min(m.MaximumSpeed.X, m.MaximumSpeed.Z);
    const double lower = kSecondsPerMinute * std::min(m.MinimumSpeed.X, m.MinimumSpeed.Z);
    // A drill brings its feed in its own record, so no material is looked up; CalcZSpeed still
    // holds the Z feed to the Z limits.
    if (t.ToolType == TOOL_TYPE_DRILL) {
        SetBoth(out, &tagMILLCONDITION::XYSpeed, t.DrillSpeed_Tobrin);
        return true;
    }
    if (!LookUpMaterial(in))
        return false;
    const double S = out.Rough.Spindle;
    const double D = t.Diameter;
    // Recomputed from the spindle speed actually chosen, after its clamping and rounding: 3100 rpm
    // at diameter 10 gives 97.4 m/min.
    const double rimSpeed = S * kPi * D / 1000.0;
    const double a = SlendernessRatio(t, t.ToolType == TOOL_TYPE_STRAIGHT);
    // The squared term is zero at diameter 10 and lowers the feed on both sides; diameters 4 and
    // 16 each take 36 off the bracket. With 3100 rpm, diameter 10, 2 flutes, 0.05 per flute and
    // ratio 4, this is 139.7 * 6.2 / 4 = 216.6.
    const double f = (kSpeedWeight * rimSpeed - (D - 10.0) * (D - 10.0) + kFeedBase) *
                     (kFeedFactor * S * t.Flute * in.material.FeedPerFlute) / a;
    if (std::isnan(f))
        return false;
    double speed = 0.0;
    if (f >= upper)
        speed = upper;
    else if (f <= lower)
        speed = lower;
    else
        speed = RoundToTens(f);
    SetBoth(out, &tagMILLCONDITION::XYSpeed, speed);
    return true;
}

bool CCalcuationMillParam::CalcZSpeed(tagMILLPARAM& out)
{
    Inputs in;
    if (!GetMachineAndTool(in))
        return false;
    const double upper = kSecondsPerMinute * in.machine.MaximumSpeed.Z;
    const double lower = kSecondsPerMinute * in.machine.MinimumSpeed.Z;
    // The roughing feed serves for both, since CalcXYSpeed sets the two alike. A feed of 1200 with
    // a Z maximum of 15 per second becomes 900.
    const double v = out.Rough.XYSpeed;
    SetBoth(out, &tagMILLCONDITION::ZSpeed, v > upper ? upper : v < lower ? lower : v);
    return true;
}

bool CCalcuationMillParam::CalcXYPitch(tagMILLPARAM& out)
{
    Inputs in;
    // The material is required for every tool type here, so Calculate fails for a drill too when
    // the material is unknown.
    if (!GetMachineAndTool(in) || !LookUpMaterial(in))
        return false;
    double pitch = kPitchRatio * in.tool.Diameter;
    if (in.tool.ToolType == TOOL_TYPE_CHAMFER)
        pitch = in.material.HardKey == 1 ? 1.0 : 0.5;
    SetBoth(out, &tagMILLCONDITION::XYPitch, pitch);
    return true;
}

bool CCalcuationMillParam::CalcZPitch(tagMILLPARAM& out)
{
    Inputs in;
    if (!GetMachineAndTool(in) || !LookUpMaterial(in))
        return false;
    const tagTOOLSPEC& t = in.tool;
    const tagMATERIALPARAM& mat = in.material;
    if (t.ToolType == TOOL_TYPE_CHAMFER) {
        SetBoth(out, &tagMILLCONDITION::ZPitch, mat.HardKey == 1 ? 1.0 : 0.5);
        return true;
    }
    if (t.ToolType == TOOL_TYPE_DRILL) {
        SetBoth(out, &tagMILLCONDITION::ZPitch, 0.8 * t.Diameter);
        return true;
    }
    const double D = t.Diameter;
    // The depth shrinks as the diameter moves away from ToolCorect. With ZCorrect 6, ToolCorect
    // 10, HardnessFactor 0.05, diameter 6 and ratio 4 it is (6 - 16 * 0.05) / 4 = 1.3.
    const double p = (mat.ZCorrect - (D - mat.ToolCorect) * (D - mat.ToolCorect) * mat.HardnessFactor) /
                     SlendernessRatio(t, true);
    if (!std::isfinite(p))
        return false;
    // Rounded to hundredths; a step below the smallest the machine takes is raised to it.
    out.Rough.ZPitch = std::max(std::trunc((p + 0.005) * 100.0) / 100.0, 0.01);
    // The finishing depth depends on the diameter alone: 2.5 for diameter 10.
    out.Finish.ZPitch = kFinishDepthRatio * D;
    return true;
}

bool CCalcuationMillParam::CalcAllowance(tagMILLPARAM& out)
{
    Inputs in;
    // Nothing is read from the inputs; the call only makes this step fail without a machine or a
    // usable tool, as the others do.
    if (!GetMachineAndTool(in))
        return false;
    out.Rough.Allowance = kRoughAllowance;
    out.Finish.Allowance = kFinishAllowance;
    return true;
}

bool CCalcuationMillParam::CalcDwellTime(tagMILLPARAM& out)
{
    Inputs in;
    if (!GetMachineAndTool(in))
        return false;
    SetBoth(out, &tagMILLCONDITION::DwellTime, kDwellTime);
    return true;
}
