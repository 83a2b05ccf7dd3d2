/*
 * Turns a straight edge into one offset pass and leaves the writing of the job to the base class's
 * ChamferWithVTool.
 */
#include "operations/chamfer/ChamferPathGenerator.h"

#include "common/Units.h"
#include "operations/AbstractParamManager.h"

#include <cmath>

namespace {

constexpr int kLeftSide = 1;
constexpr int kRightSide = 2;

// Measured in plan: points that differ only in z give zero.
double EdgeLength(const CAbstractParamManager& p)
{
    return std::hypot(p.m_vEnd.x - p.m_vStart.x, p.m_vEnd.y - p.m_vStart.y);
}

} // namespace

bool CChamferPathGenerator::Execute(CAbstractParamManager* pParam, CAbstractPostProcessor* pPost)
{
    // An edge without length has no sides to chamfer.
    if (IsEqual(EdgeLength(*pParam), 0.0))
        return false;
    return ChamferWithVTool(pParam, pPost, pParam->m_nChamferSide == kRightSide);
}

bool CChamferPathGenerator::MakeOutline(CAbstractParamManager* pParam, double dOffset, bool)
{
    const CAbstractParamManager& p = *pParam;
    const double length = EdgeLength(p);
    if (IsEqual(length, 0.0))
        return false;
    const double ux = (p.m_vEnd.x - p.m_vStart.x) / length, uy = (p.m_vEnd.y - p.m_vStart.y) / length;
    // The unit direction turned a quarter clockwise, times the offset: from (0, 0) to (10, 0) with
    // dOffset 2 the shift is (0, -2).
    const CVector shift(uy * dOffset, -ux * dOffset);
    const CVector S(p.m_vStart.x + shift.x, p.m_vStart.y + shift.y);
    const CVector E(p.m_vEnd.x + shift.x, p.m_vEnd.y + shift.y);
    // The travel direction that keeps the cut on the same hand of the tool for either side.
    const bool endFirst = (p.m_nChamferSide == kLeftSide && !p.m_bReverse) ||
                          (p.m_nChamferSide == kRightSide && p.m_bReverse);

    // The ends are set on a copy, so the caller's record keeps its own start and end for the next
    // outline.
    CAbstractParamManager edge;
    edge.Copy(p);
    edge.m_vStart = endFirst ? E : S;
    edge.m_vEnd = endFirst ? S : E;
    m_nOutlineCount = 1;
    return MakeLine(m_aOutline[0], edge, false);
}
