#include "operations/surface/SurfacePathGenerator.h"

#include "common/Constants.h"
#include "common/Units.h"
#include "libraries/PreferenceInfo.h"
#include "libraries/PrinterList.h"
#include "operations/AbstractParamManager.h"
#include "operations/AbstractPostProcessor.h"
#include "operations/PathMath.h"

#include <algorithm>
#include <cmath>
#include <utility>

using namespace PathMath;

namespace {

// Ring counts beyond this come only from absurd pitches; such a job is refused rather than run for ever.
constexpr double kMaxRings = 1.0e6;

double WorkTop(const CAbstractParamManager& p)
{
    return p.m_vStart.z;
}

// Whether every loop of the job ends and the job cuts where it should. A negative depth would face
// nothing and move the Z origin up into the air.
bool HasFiniteJob(const CAbstractParamManager& p)
{
    if (!IsPositive(p.m_dRoughXYPitch) || !IsPositive(p.m_dRampAngle) || IsNegative(p.m_dDepth))
        return false;
    // Rings further apart than the tool is wide would leave stock standing between them.
    if (!IsPositive(p.m_dToolRadius) || !IsBridgedByTool(p.m_dRoughXYPitch, p.m_dToolRadius))
        return false;
    return HasFiniteLevels(p.m_dDepth, p.m_dRoughZPitch);
}

// Whether the selected machine is the Drumo model, known by its queue's driver as everywhere else.
bool IsDrumoSelected()
{
    PrinterInfo info;
    return QueryPrinterInfo(CPreferenceInfo::GetInstance()->GetSelectDevice(), &info) &&
           info.driverName == DEVICE_NAME_DRUMO;
}

} // namespace

CSurfacePathGenerator::~CSurfacePathGenerator()
{
    m_aRings.RemoveAll();
}

bool CSurfacePathGenerator::Execute(CAbstractParamManager* pParam, CAbstractPostProcessor* pPost)
{
    m_aRings.RemoveAll();
    const CAbstractParamManager& p = *pParam;
    if (!HasFiniteJob(p))
        return false;
    return BuildRings(p) && CutSurface(p, pPost);
}

bool CSurfacePathGenerator::AddRing(const CAbstractParamManager& param, double left, double bottom, double right,
                                    double top)
{
    CAbstractParamManager copy;
    copy.Copy(param);
    copy.m_vStart = CVector(left, bottom);
    copy.m_vEnd = CVector(right, top);
    TVArray<> ring;
    return MakeRectangleRing(ring, copy) && m_aRings.Add(std::move(ring));
}

bool CSurfacePathGenerator::BuildRings(const CAbstractParamManager& param)
{
    m_aRings.RemoveAll();
    CAbstractParamManager copy;
    copy.Copy(param);
    // The Drumo model runs the rectangles in the builder's default order; every other machine the
    // other way round.
    if (!IsDrumoSelected())
        copy.m_bReverse = !copy.m_bReverse;

    const CVector S = param.m_vStart, E = param.m_vEnd;
    const double q = param.m_dRoughXYPitch;
    if (!IsPositive(q))
        return false;
    const double half = std::min(E.x - S.x, E.y - S.y) * 0.5;
    const int count = StepCount(half, q, kMaxRings);
    if (count == 0)
        return false;
    for (int i = 0; i < count; ++i) {
        const double b = i * q;
        if (!AddRing(copy, S.x + b, S.y + b, E.x - b, E.y - b))
            return false;
    }
    // Rings that stop short of the middle, or whose corners lie too far apart, leave stock that a
    // pass along the area's medial axis takes; it runs last, inside the innermost ring.
    if (RingsLeaveStock(half - (count - 1) * q, 0.0, count > 1 ? q : 0.0, param.m_dToolRadius)) {
        TVArray<> axis;
        if (!MakeRectangleMedialAxis(axis, copy) || !m_aRings.Add(std::move(axis)))
            return false;
    }
    return true;
}

bool CSurfacePathGenerator::CutSurface(const CAbstractParamManager& p, CAbstractPostProcessor* pPost)
{
    if (m_aRings.IsEmpty() || m_aRings[0]->IsEmpty())
        return false;
    const double z0 = WorkTop(p);
    const double bottom = z0 - p.m_dDepth;
    const double pitch = p.m_dRoughZPitch;
    CVector P0 = (*m_aRings[0])[0];
    P0.z = z0 + pitch + p.m_dToolUpHeight;
    if (!pPost->BeginJob(p.m_vOrigin, P0, p.m_nRoughSpindle, p.m_dMaxXYSpeed, p.m_dMaxZSpeed, p.m_nStockerNo))
        return false;

    // The first level is the work top itself.
    for (int i = 0;; ++i) {
        const double previous = z0 - (i - 1) * pitch;
        double z = z0 - i * pitch;
        const bool last = IsGreaterOrEqual(bottom, z);
        if (last)
            z = bottom;
        if (!SurfaceRamp(p, pPost, previous, z) || !SurfaceLevel(p, pPost, z))
            return false;
        if (last)
            break;
    }
    if (p.m_bResetZOrigin && !ResetZOrigin(p, pPost))
        return false;
    return pPost->EndJob(p.m_dMaxZSpeed, p.m_nStockerNo);
}

bool CSurfacePathGenerator::SurfaceRamp(const CAbstractParamManager& p, CAbstractPostProcessor* pPost, double from,
                                        double to)
{
    if (!IsPositive(Radians(p.m_dRampAngle)))
        return false;
    if (m_aRings.IsEmpty())
        return true;
    const TVArray<>& path = *m_aRings[0];
    if (path.IsEmpty())
        return false;
    // Clearance counts from the previous level, which the tool has already faced.
    return RampAlongLaps(path, p, pPost, from, to);
}

bool CSurfacePathGenerator::SurfaceLevel(const CAbstractParamManager& p, CAbstractPostProcessor* pPost, double z)
{
    for (int i = 0; i < m_aRings.GetSize(); ++i) {
        for (const CVector& pt : *m_aRings[i]) {
            if (!pPost->CutTo({pt.x, pt.y, z}, p.m_dRoughXYSpeed, p.m_dRoughZSpeed))
                return false;
        }
    }
    return true;
}

bool CSurfacePathGenerator::ResetZOrigin(const CAbstractParamManager& p, CAbstractPostProcessor* pPost)
{
    const TVArray<>& innermost = *m_aRings[m_aRings.GetSize() - 1];
    const CVector& last = innermost[innermost.GetSize() - 1];
    return pPost->CutTo({last.x, last.y, WorkTop(p)}, p.m_dRoughXYSpeed, p.m_dRoughZSpeed) &&
           pPost->ShiftZOrigin(-p.m_dDepth);
}
