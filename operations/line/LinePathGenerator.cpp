#include "operations/line/LinePathGenerator.h"

#include "common/Units.h"
#include "operations/AbstractParamManager.h"
#include "operations/AbstractPostProcessor.h"

#include <algorithm>
#include <cmath>

namespace {

// Extensions shorter than this are none.
constexpr double kMinExtension = 0.00002;
// More legs than this come only from an absurd depth of cut; such a job is refused.
constexpr double kMaxLegs = 1.0e6;

// The entered line in the plan, extended beyond either point, with its direction and the normal to
// the right of the travel direction.
struct LineFrame
{
    CVector start;
    CVector end;
    CVector right;
};

CVector Scaled(const CVector& v, double f)
{
    return {v.x * f, v.y * f, 0.0};
}

// False for a line without length, which has no direction.
bool ExtendedLine(const CAbstractParamManager& p, LineFrame& frame)
{
    CVector u(p.m_vEnd.x - p.m_vStart.x, p.m_vEnd.y - p.m_vStart.y);
    if (IsEqual(std::hypot(u.x, u.y), 0.0))
        return false;
    u.Normalize();
    frame.start = CVector(p.m_vStart.x, p.m_vStart.y);
    frame.end = CVector(p.m_vEnd.x, p.m_vEnd.y);
    if (p.m_dStartExtension > kMinExtension)
        frame.start = frame.start + Scaled(u, -p.m_dStartExtension);
    if (p.m_dEndExtension > kMinExtension)
        frame.end = frame.end + Scaled(u, p.m_dEndExtension);
    frame.right = CVector(u.y, -u.x);
    return true;
}

// A line from `from` to `to` without a return leg.
bool MakeSegment(TVArray<>& path, const CAbstractParamManager& param, const CVector& from, const CVector& to)
{
    CAbstractParamManager copy;
    copy.Copy(param);
    copy.m_vStart = from;
    copy.m_vEnd = to;
    return CAbstractPathGenerator::MakeLine(path, copy, false);
}

} // namespace

CLinePathGenerator::~CLinePathGenerator()
{
    m_aGroove.RemoveAll();
}

bool CLinePathGenerator::Execute(CAbstractParamManager* pParam, CAbstractPostProcessor* pPost)
{
    LineFrame frame;
    if (!ExtendedLine(*pParam, frame))
        return false;
    if (pParam->m_bChamferEdge) {
        const bool result = ChamferWithVTool(pParam, pPost, true);
        m_nOutlineCount = 1;
        return result;
    }
    return BuildGroove(*pParam) && CutGroove(*pParam, pPost);
}

bool CLinePathGenerator::BuildGroove(const CAbstractParamManager& param)
{
    m_aGroove.RemoveAll();
    LineFrame frame;
    if (!ExtendedLine(param, frame))
        return false;
    if (!IsEqual(param.m_dOffset, 0.0)) {
        const CVector shift = Scaled(frame.right, param.m_dOffset);
        frame.start = frame.start + shift;
        frame.end = frame.end + shift;
    }
    return MakeSegment(m_aGroove, param, frame.start, frame.end);
}

bool CLinePathGenerator::CutGroove(const CAbstractParamManager& p, CAbstractPostProcessor* pPost)
{
    if (m_aGroove.GetSize() != 2)
        return false;
    const double a = p.m_dRampAngle * PI / 180.0;
    if (!IsGreater(a, 0.0))
        return false;
    const CVector P0 = m_aGroove[0], P1 = m_aGroove[1];
    const double L = std::hypot(P1.x - P0.x, P1.y - P0.y);
    if (!IsGreater(L, 0.0))
        return false;
    // A leg no steeper than the ramp angle descends at most L tan(a).
    double step = p.m_dFinishZPitch;
    const double steepest = L * std::tan(a);
    if (IsGreater(step, steepest))
        step = steepest;
    // A step that is not positive would never reach the bottom.
    if (!IsGreater(step, 0.0) || std::max(p.m_dDepth, 0.0) / step + 1.0 > kMaxLegs)
        return false;

    const double z0 = p.m_vStart.z;
    const double bottom = z0 - p.m_dDepth;
    const auto at = [](const CVector& point, double z) { return CVector(point.x, point.y, z); };
    if (!pPost->BeginJob(p.m_vOrigin, at(P0, z0 + std::max(step, p.m_dToolUpHeight)), p.m_nFinishSpindle,
                         p.m_dMaxXYSpeed, p.m_dMaxZSpeed, p.m_nStockerNo))
        return false;
    if (!pPost->CutTo(at(P0, z0 + step), p.m_dPlungeXYSpeed, p.m_dPlungeZSpeed))
        return false;
    // The first outward leg ends at the work top; each later one a step lower, the last at the bottom.
    for (int k = 0;; ++k) {
        double z = z0 - k * step;
        const bool last = IsLessOrEqual(z, bottom);
        if (last)
            z = bottom;
        if (!pPost->CutTo(at(P1, z), p.m_dPlungeXYSpeed, p.m_dPlungeZSpeed) ||
            !pPost->CutTo(at(P0, z), p.m_dFinishXYSpeed, p.m_dFinishZSpeed))
            return false;
        if (last)
            break;
    }
    return pPost->EndJob(p.m_dMaxZSpeed, p.m_nStockerNo);
}

bool CLinePathGenerator::MakeOutline(CAbstractParamManager* pParam, double dOffset, bool)
{
    const CAbstractParamManager& p = *pParam;
    LineFrame frame;
    if (!ExtendedLine(p, frame))
        return false;
    // Sideways positions of the left (A) and right (B) edge along the right-hand normal: the groove
    // lies right of the line, left of it, or centred on it.
    const double W = p.m_dWidth;
    double a = -W / 2.0, b = W / 2.0;
    if (IsGreater(p.m_dOffset, 0.0)) {
        a = 0.0;
        b = W;
    } else if (IsGreater(0.0, p.m_dOffset)) {
        a = -W;
        b = 0.0;
    }
    a -= dOffset;
    b += dOffset;
    const CVector aStart = frame.start + Scaled(frame.right, a), aEnd = frame.end + Scaled(frame.right, a);
    const CVector bStart = frame.start + Scaled(frame.right, b), bEnd = frame.end + Scaled(frame.right, b);
    m_nOutlineCount = 2;
    if (p.m_bReverse)
        return MakeSegment(m_aOutline[0], p, aStart, aEnd) && MakeSegment(m_aOutline[1], p, bEnd, bStart);
    return MakeSegment(m_aOutline[0], p, aEnd, aStart) && MakeSegment(m_aOutline[1], p, bStart, bEnd);
}
