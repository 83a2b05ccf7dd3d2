#include "operations/pocket/PocketPathGenerator.h"

#include "common/Units.h"
#include "operations/AbstractParamManager.h"
#include "operations/AbstractPostProcessor.h"
#include "operations/PathMath.h"

#include <algorithm>
#include <cmath>
#include <utility>

using namespace PathMath;

namespace {

// Chord tolerances of elliptical rings and contours are loosened by this factor.
constexpr double kEllipseToleranceFactor = 1.5;
// Ring counts beyond this come only from absurd pitches; such a job is refused rather than run for ever.
constexpr double kMaxRings = 1.0e6;

CAbstractParamManager CopyOf(const CAbstractParamManager& param)
{
    CAbstractParamManager copy;
    copy.Copy(param);
    return copy;
}

// A ring spanning (x0, y0)-(x1, y1), collapsed to a line or a point where a span has closed.
bool MakeRectPath(TVArray<>& path, const CAbstractParamManager& param, double x0, double y0, double x1, double y1)
{
    CAbstractParamManager copy = CopyOf(param);
    copy.m_vStart = CVector(x0, y0);
    copy.m_vEnd = CVector(x1, y1);
    return CAbstractPathGenerator::MakeRectangleRing(path, copy);
}

// The line through the centre from -half to +half along `along` and back.
bool MakeCentreLine(TVArray<>& path, const CAbstractParamManager& param, const CVector& half)
{
    CAbstractParamManager copy = CopyOf(param);
    const CVector c = param.m_vStart;
    copy.m_vStart = CVector(c.x - half.x, c.y - half.y);
    copy.m_vEnd = CVector(c.x + half.x, c.y + half.y);
    return CAbstractPathGenerator::MakeLine(path, copy, true);
}

bool MakeCircleOfRadius(TVArray<>& path, const CAbstractParamManager& param, double r, bool bFinish)
{
    CAbstractParamManager copy = CopyOf(param);
    copy.m_vSize = CVector(r, r);
    return CAbstractPathGenerator::MakeCircle(path, copy, bFinish, false);
}

// How far from the wall a pass along the medial axis starts: the roughing rings' distance, but no
// further than one tool diameter, so that it also takes what a wide allowance leaves between the wall
// pass and the first ring.
double MedialAxisInset(const CAbstractParamManager& p)
{
    return p.m_dToolRadius + std::min(p.m_dRoughAllowance, p.m_dToolRadius);
}

// Half the length of the part of an ellipse's medial axis (a stretch of its major axis) that lies at
// least `inset` from the curve.
double EllipseMedialAxisHalf(double rx, double ry, double inset)
{
    const double major = std::max(rx, ry), minor = std::min(rx, ry);
    if (!IsGreater(minor, inset))
        return 0.0;
    const double focal = major * major - minor * minor;
    const double t = inset / minor;
    return std::min(focal / major, std::sqrt(focal * (1.0 - t * t)));
}

// How many rings a pitch apart fit into `room`, what is left from the first ring to the middle: 0
// when not even one does, -1 when absurdly many would.
int RingCount(double room, double pitch)
{
    if (IsNegative(room))
        return 0;
    const int n = StepCount(std::max(room, 0.0), pitch, kMaxRings);
    return n == 0 ? -1 : n;
}

// How far in from the wall the innermost of n rings runs, or the wall pass when there are none.
double InnermostInset(const CAbstractParamManager& p, int n)
{
    return n > 0 ? p.m_dToolRadius + p.m_dRoughAllowance + (n - 1) * p.m_dRoughXYPitch : p.m_dToolRadius;
}

double WorkTop(const CAbstractParamManager& p)
{
    return p.m_vStart.z;
}

// Roughing runs only while the allowance leaves something above the floor to rough.
bool NeedsRoughing(const CAbstractParamManager& p)
{
    return !IsGreaterOrEqual(p.m_dRoughAllowance, p.m_dDepth);
}

// Whether every loop of the job ends: positive sizes and steps, and level counts a job can hold.
bool HasFiniteJob(const CAbstractParamManager& p)
{
    // Levels counted down from a top that is not a number never reach the floor.
    if (!std::isfinite(WorkTop(p)))
        return false;
    if (!IsPositive(p.m_dToolRadius) || !IsPositive(p.m_dFinishZPitch))
        return false;
    if (StepCount(std::max(p.m_dDepth, 0.0), p.m_dFinishZPitch, kMaxLevels) == 0)
        return false;
    if (p.m_bCornersOnly)
        return IsPositive(p.m_dFinishXYPitch);
    // A negative allowance would cut below the floor and into the walls; a ramp steeper than a plunge
    // never descends.
    if (IsNegative(p.m_dRoughAllowance) || !IsPositive(p.m_dRoughXYPitch) || !IsPositive(p.m_dRampAngle) ||
        p.m_dRampAngle >= 90.0)
        return false;
    if (!IsBridgedByTool(p.m_dRoughAllowance, p.m_dToolRadius) || !IsBridgedByTool(p.m_dRoughXYPitch, p.m_dToolRadius))
        return false;
    if (NeedsRoughing(p)) {
        if (!IsPositive(p.m_dRoughZPitch))
            return false;
        if (StepCount(p.m_dDepth - p.m_dRoughAllowance, p.m_dRoughZPitch, kMaxLevels) == 0)
            return false;
    }
    return true;
}

} // namespace

CPocketPathGenerator::~CPocketPathGenerator()
{
    Clear();
}

void CPocketPathGenerator::Clear()
{
    m_pRampPath = nullptr;
    m_aRings.RemoveAll();
    m_aFinishContour.RemoveAll();
    for (TVArray<>& loop : m_aCornerLoops)
        loop.RemoveAll();
}

bool CPocketPathGenerator::Execute(CAbstractParamManager* pParam, CAbstractPostProcessor* pPost)
{
    Clear();
    const CAbstractParamManager& p = *pParam;
    if (p.m_bChamferEdge)
        return ChamferWithVTool(pParam, pPost, true);
    if (!HasFiniteJob(p))
        return false;

    if (p.m_bCornersOnly) {
        if (!BuildCornerLoops(p))
            return false;
    } else {
        bool built = false;
        switch (p.m_nShapeType) {
        case ShapeType::Rectangle:
            built = BuildRectRings(p) && BuildRectFinish(p);
            break;
        case ShapeType::Circle:
            built = BuildCircleRings(p) && BuildCircleFinish(p);
            break;
        case ShapeType::Ellipse:
            built = BuildEllipseRings(p) && BuildEllipseFinish(p);
            break;
        default:
            break;
        }
        if (!built)
            return false;
    }
    return CutPocket(p, pPost);
}

bool CPocketPathGenerator::MakeOutline(CAbstractParamManager* pParam, double dOffset, bool bFinish)
{
    switch (pParam->m_nShapeType) {
    case ShapeType::Rectangle:
        return OffsetRectangle(*pParam, dOffset, bFinish);
    case ShapeType::Circle:
        return OffsetCircle(*pParam, dOffset, bFinish);
    case ShapeType::Ellipse:
        return OffsetEllipse(*pParam, dOffset, bFinish);
    default:
        return false;
    }
}

bool CPocketPathGenerator::OffsetRectangle(const CAbstractParamManager& param, double dOffset, bool bFinish)
{
    CAbstractParamManager copy = CopyOf(param);
    copy.m_vStart = CVector(param.m_vStart.x - dOffset, param.m_vStart.y - dOffset);
    copy.m_vEnd = CVector(param.m_vEnd.x + dOffset, param.m_vEnd.y + dOffset);
    if (IsGreater(copy.m_vStart.x, copy.m_vEnd.x) || IsGreater(copy.m_vStart.y, copy.m_vEnd.y)) {
        m_nOutlineCount = 0;
        return true;
    }
    const double b = dOffset + param.m_dCornerR;
    bool built;
    if (IsPositive(param.m_dCornerR) && IsPositive(b)) {
        copy.m_vSize = CVector(b, b);
        built = MakeRoundRectangle(m_aOutline[0], copy, bFinish);
    } else {
        built = MakeRectangle(m_aOutline[0], copy);
    }
    m_nOutlineCount = 1;
    return built;
}

bool CPocketPathGenerator::OffsetCircle(const CAbstractParamManager& param, double dOffset, bool bFinish)
{
    // A circle and an ellipse differ only in which primitive draws the grown curve.
    return OffsetEllipse(param, dOffset, bFinish);
}

bool CPocketPathGenerator::OffsetEllipse(const CAbstractParamManager& param, double dOffset, bool bFinish)
{
    const double rx = param.m_vSize.x, ry = param.m_vSize.y;
    // An inward offset beyond a semi-axis leaves nothing to chamfer along; one that just reaches the
    // smaller leaves the centre alone, the only point that far from the whole curve.
    if (IsNegative(std::min(rx, ry) + dOffset)) {
        m_nOutlineCount = 0;
        return true;
    }
    m_nOutlineCount = 1;
    if (!IsPositive(std::min(rx, ry) + dOffset))
        return MakePoint(m_aOutline[0], param);
    if (IsEqual(rx, ry)) {
        CAbstractParamManager copy = CopyOf(param);
        copy.m_vSize = CVector(rx + dOffset, ry + dOffset);
        return MakeCircle(m_aOutline[0], copy, bFinish, false);
    }
    return MakeEllipse(m_aOutline[0], param, dOffset, bFinish);
}

bool CPocketPathGenerator::AddRing(TVArray<>&& ring)
{
    return m_aRings.Add(std::move(ring));
}

bool CPocketPathGenerator::AddRectRing(const CAbstractParamManager& param, double x0, double y0, double x1,
                                       double y1)
{
    TVArray<> ring;
    return MakeRectPath(ring, param, x0, y0, x1, y1) && AddRing(std::move(ring));
}

bool CPocketPathGenerator::BuildRectRings(const CAbstractParamManager& param)
{
    const double x0 = param.m_vStart.x, y0 = param.m_vStart.y;
    const double x1 = param.m_vEnd.x, y1 = param.m_vEnd.y;
    const double R = param.m_dToolRadius, a = param.m_dRoughAllowance, p = param.m_dRoughXYPitch;
    const double half = std::min(y1 - y0, x1 - x0) / 2.0;
    const int n = RingCount(half - R - a, p);
    if (n < 0)
        return false;
    // The wall pass, then the rings, stand in from the wall; the innermost must reach the middle.
    const double corneredGap = n > 0 ? std::max(a, n > 1 ? p : 0.0) : 0.0;
    if (RingsLeaveStock(half - InnermostInset(param, n), 0.0, corneredGap, R)) {
        const double d = std::min(MedialAxisInset(param), half);
        CAbstractParamManager copy = CopyOf(param);
        copy.m_vStart = CVector(x0 + d, y0 + d);
        copy.m_vEnd = CVector(x1 - d, y1 - d);
        TVArray<> axis;
        if (!MakeRectangleMedialAxis(axis, copy) || !AddRing(std::move(axis)))
            return false;
    }
    const double X0 = x0 + a + R, X1 = x1 - a - R, Y0 = y0 + a + R, Y1 = y1 - a - R;
    // Innermost first: the list runs outward.
    for (int i = n - 1; i >= 0; --i) {
        const double g = i * p;
        if (!AddRectRing(param, X0 + g, Y0 + g, X1 - g, Y1 - g))
            return false;
    }
    return true;
}

bool CPocketPathGenerator::BuildCircleRings(const CAbstractParamManager& param)
{
    if (!HasPositiveRadii(param.m_vSize))
        return false;
    if (!IsEqual(param.m_vSize.x, param.m_vSize.y))
        return BuildEllipseRings(param);
    const double p = param.m_dRoughXYPitch, R = param.m_dToolRadius, a = param.m_dRoughAllowance;
    const double r0 = param.m_vSize.x - R - a;
    const int n = RingCount(r0, p);
    if (n < 0)
        return false;
    // Circles a diameter apart leave nothing between them; only the middle may stay uncut.
    if (RingsLeaveStock(param.m_vSize.x - InnermostInset(param, n), 0.0, 0.0, R)) {
        TVArray<> centre;
        if (!MakePoint(centre, param) || !AddRing(std::move(centre)))
            return false;
    }
    for (int i = n - 1; i >= 0; --i) {
        const double r = r0 - i * p;
        TVArray<> ring;
        const bool built = IsPositive(r) ? MakeCircleOfRadius(ring, param, r, false) : MakePoint(ring, param);
        if (!built || !AddRing(std::move(ring)))
            return false;
    }
    return true;
}

bool CPocketPathGenerator::BuildEllipseRings(const CAbstractParamManager& param)
{
    if (!HasPositiveRadii(param.m_vSize))
        return false;
    if (IsEqual(param.m_vSize.x, param.m_vSize.y))
        return BuildCircleRings(param);
    CAbstractParamManager copy = CopyOf(param);
    copy.m_dRoughArcTolerance *= kEllipseToleranceFactor;
    const double rx = param.m_vSize.x, ry = param.m_vSize.y, p = param.m_dRoughXYPitch;
    const double R = param.m_dToolRadius, a = param.m_dRoughAllowance;
    const double inset = R + a;
    const double minor = std::min(rx, ry);
    const int n = RingCount(minor - inset, p);
    if (n < 0)
        return false;
    // Near the ends of an ellipse the offset rings meet in sharp points that lie further apart than
    // the rings do, so any gap a tool's radius cannot bridge is closed along the major axis.
    const double widestGap = n > 0 ? std::max(a, n > 1 ? p : 0.0) : 0.0;
    if (RingsLeaveStock(minor - InnermostInset(param, n), widestGap, 0.0, R)) {
        const double half = EllipseMedialAxisHalf(rx, ry, MedialAxisInset(param));
        TVArray<> axis;
        const bool built = IsPositive(half)
                               ? MakeCentreLine(axis, copy, rx > ry ? CVector(half, 0.0) : CVector(0.0, half))
                               : MakePoint(axis, copy);
        if (!built || !AddRing(std::move(axis)))
            return false;
    }
    for (int i = n - 1; i >= 0; --i) {
        const double d = inset + i * p;
        TVArray<> ring;
        // An offset as deep as the smaller radius leaves only the centre.
        const bool built = IsPositive(minor - d) ? MakeEllipse(ring, copy, -d, false) : MakePoint(ring, copy);
        if (!built || !AddRing(std::move(ring)))
            return false;
    }
    return true;
}

bool CPocketPathGenerator::BuildRectFinish(const CAbstractParamManager& param)
{
    if (param.m_bCornerSquaring)
        return BuildSquaredCorners(param);
    const double R = param.m_dToolRadius;
    return MakeRectPath(m_aFinishContour, param, param.m_vStart.x + R, param.m_vStart.y + R, param.m_vEnd.x - R,
                        param.m_vEnd.y - R);
}

bool CPocketPathGenerator::BuildSquaredCorners(const CAbstractParamManager& param)
{
    const double x0 = param.m_vStart.x, y0 = param.m_vStart.y;
    const double x1 = param.m_vEnd.x, y1 = param.m_vEnd.y;
    const double R = param.m_dToolRadius;
    const CVector LL(x0 + R, y0 + R), LR(x1 - R, y0 + R), UR(x1 - R, y1 - R), UL(x0 + R, y1 - R);
    // Around the inset rectangle, out to each true corner and back.
    const CVector points[] = {LL, LR, {x1, y0}, LR, UR, {x1, y1}, UR, UL, {x0, y1}, UL, LL, {x0, y0}, LL};
    m_aFinishContour.RemoveAll();
    for (const CVector& pt : points) {
        // Corners of a side that collapsed to nothing are visited once.
        const int size = m_aFinishContour.GetSize();
        if (size > 0 && IsEqual(m_aFinishContour[size - 1].x, pt.x) && IsEqual(m_aFinishContour[size - 1].y, pt.y))
            continue;
        if (!m_aFinishContour.Add(pt))
            return false;
    }
    return true;
}

bool CPocketPathGenerator::BuildCircleFinish(const CAbstractParamManager& param)
{
    if (!HasPositiveRadii(param.m_vSize))
        return false;
    if (!IsEqual(param.m_vSize.x, param.m_vSize.y))
        return BuildEllipseFinish(param);
    const double r = param.m_vSize.x - param.m_dToolRadius;
    if (IsNegative(r))
        return true;
    if (!IsPositive(r))
        return MakePoint(m_aFinishContour, param);
    return MakeCircleOfRadius(m_aFinishContour, param, r, true);
}

bool CPocketPathGenerator::BuildEllipseFinish(const CAbstractParamManager& param)
{
    if (!HasPositiveRadii(param.m_vSize))
        return false;
    if (IsEqual(param.m_vSize.x, param.m_vSize.y))
        return BuildCircleFinish(param);
    CAbstractParamManager copy = CopyOf(param);
    copy.m_dFinishArcTolerance *= kEllipseToleranceFactor;
    const double R = param.m_dToolRadius;
    if (IsNegative(std::min(param.m_vSize.x, param.m_vSize.y) - R))
        return true;
    // A tool as wide as the ellipse is narrow fits at its centre only.
    if (!IsPositive(std::min(param.m_vSize.x, param.m_vSize.y) - R))
        return MakePoint(m_aFinishContour, copy);
    return MakeEllipse(m_aFinishContour, copy, -R, true);
}

bool CPocketPathGenerator::BuildCornerLoops(const CAbstractParamManager& param)
{
    if (param.m_nShapeType != ShapeType::Rectangle)
        return false;
    const double x0 = param.m_vStart.x, y0 = param.m_vStart.y;
    const double x1 = param.m_vEnd.x, y1 = param.m_vEnd.y;
    const double S = param.m_dShankDiameter, c = param.m_dFinishXYPitch;
    const double o = S / 2.0 - param.m_dToolRadius;
    if (IsGreater(S, std::min(x1 - x0, y1 - y0)) || !IsPositive(o) || !IsPositive(c))
        return false;
    const double loops = std::ceil(o / c);
    if (loops > kMaxRings)
        return false;
    const int m = static_cast<int>(loops);
    const double h = S / 2.0;
    // Each corner's anchor and the direction from it towards the pocket's corner.
    const struct
    {
        CVector anchor;
        double sx, sy;
    } corners[4] = {{{x0 + h, y0 + h}, -1, -1}, {{x1 - h, y0 + h}, 1, -1}, {{x1 - h, y1 - h}, 1, 1},
                    {{x0 + h, y1 - h}, -1, 1}};
    for (int k = 0; k < 4; ++k) {
        const CVector A = corners[k].anchor;
        const double sx = corners[k].sx, sy = corners[k].sy;
        // Every square runs counter-clockwise from the anchor.
        const bool xFirst = sx * sy > 0;
        TVArray<>& list = m_aCornerLoops[k];
        if (!list.SetSize(5 * m))
            return false;
        for (int j = 1; j <= m; ++j) {
            double D = j * c;
            if (IsGreaterOrEqual(D, o))
                D = o;
            const CVector alongX(A.x + sx * D, A.y), alongY(A.x, A.y + sy * D);
            const int at = 5 * (j - 1);
            list[at] = A;
            list[at + 1] = xFirst ? alongX : alongY;
            list[at + 2] = CVector(A.x + sx * D, A.y + sy * D);
            list[at + 3] = xFirst ? alongY : alongX;
            list[at + 4] = A;
        }
        if (param.m_bReverse)
            list.Reverse();
    }
    return true;
}

void CPocketPathGenerator::ChooseRampPath()
{
    const int n = m_aRings.GetSize();
    if (n == 0)
        m_pRampPath = m_aFinishContour.IsEmpty() ? nullptr : &m_aFinishContour;
    else
        m_pRampPath = m_aRings[n < 4 ? n - 1 : n / 2];
}

bool CPocketPathGenerator::RampDown(const CAbstractParamManager& p, CAbstractPostProcessor* pPost, double from,
                                    double to)
{
    if (!m_pRampPath || !IsPositive(p.m_dRampAngle))
        return false;
    return m_pRampPath->IsEmpty() || RampAlongLaps(*m_pRampPath, p, pPost, from, to);
}

bool CPocketPathGenerator::CutRings(const CAbstractParamManager& p, CAbstractPostProcessor* pPost, double level,
                                    bool bFinish)
{
    const double xySpeed = bFinish ? p.m_dFinishXYSpeed : p.m_dRoughXYSpeed;
    const double zSpeed = bFinish ? p.m_dFinishZSpeed : p.m_dRoughZSpeed;
    for (int i = 0; i < m_aRings.GetSize(); ++i) {
        for (const CVector& pt : *m_aRings[i]) {
            if (!pPost->CutTo({pt.x, pt.y, level}, xySpeed, zSpeed))
                return false;
        }
    }
    return true;
}

bool CPocketPathGenerator::CutFinishContour(const CAbstractParamManager& p, CAbstractPostProcessor* pPost,
                                            double level, double approach, bool bContinuing)
{
    for (int k = 0; k < m_aFinishContour.GetSize(); ++k) {
        const CVector& pt = m_aFinishContour[k];
        if (k == 0 && !bContinuing &&
            !pPost->TraverseTo({pt.x, pt.y, approach}, approach, p.m_dMaxXYSpeed, p.m_dMaxZSpeed))
            return false;
        const bool ok = k == 0 ? pPost->CutTo({pt.x, pt.y, level}, p.m_dPlungeXYSpeed, p.m_dPlungeZSpeed)
                               : pPost->CutTo({pt.x, pt.y, level}, p.m_dFinishXYSpeed, p.m_dFinishZSpeed);
        if (!ok)
            return false;
    }
    return true;
}

bool CPocketPathGenerator::CutCornerLoops(const CAbstractParamManager& p, CAbstractPostProcessor* pPost,
                                          double level, double approach)
{
    for (const TVArray<>& list : m_aCornerLoops) {
        if (list.IsEmpty())
            continue;
        if (!pPost->TraverseTo({list[0].x, list[0].y, approach}, approach, p.m_dMaxXYSpeed, p.m_dMaxZSpeed))
            return false;
        for (const CVector& pt : list) {
            if (!pPost->CutTo({pt.x, pt.y, level}, p.m_dFinishXYSpeed, p.m_dFinishZSpeed))
                return false;
        }
    }
    return true;
}

bool CPocketPathGenerator::CutPocket(const CAbstractParamManager& p, CAbstractPostProcessor* pPost)
{
    const bool cornersOnly = p.m_nShapeType == ShapeType::Rectangle && p.m_bCornersOnly;
    const double top = WorkTop(p);
    const double bottom = top - p.m_dDepth;
    const double up = p.m_dToolUpHeight;
    const double Rp = p.m_dRoughZPitch, Fp = p.m_dFinishZPitch;
    const double floor = bottom + p.m_dRoughAllowance;

    int n = m_aRings.GetSize();
    const int f = m_aFinishContour.GetSize();
    const int c = m_aCornerLoops[0].GetSize();
    // The rings still serve as ramp path and clear the floor when there is nothing to rough.
    if (!NeedsRoughing(p))
        n = 0;
    if (cornersOnly) {
        if (c == 0)
            return false;
    } else {
        if (n == 0 && f == 0)
            return false;
        ChooseRampPath();
    }

    CVector P = n > 0 ? (*m_aRings[0])[0] : f > 0 ? m_aFinishContour[0] : m_aCornerLoops[0][0];
    P.z = (n > 0 ? Rp : Fp) + top + up;
    if (!pPost->BeginJob(p.m_vOrigin, P, p.m_nRoughSpindle, p.m_dMaxXYSpeed, p.m_dMaxZSpeed, p.m_nStockerNo))
        return false;

    if (n > 0) {
        for (int i = 0;; ++i) {
            const double J = top - i * Rp;
            const bool last = IsGreaterOrEqual(floor, J);
            const double level = last ? floor : J;
            if (!RampDown(p, pPost, J + Rp, level) || !CutRings(p, pPost, level, false))
                return false;
            if (last)
                break;
        }
    }

    if (f > 0 && !cornersOnly) {
        if (n > 0 && p.m_nFinishSpindle != p.m_nRoughSpindle) {
            if (!pPost->CutTo(P, p.m_dMaxXYSpeed, p.m_dMaxZSpeed) || !pPost->SetSpindle(p.m_nFinishSpindle))
                return false;
        }
        // Lowest height down to which the ramp path is already cut when the floor is finished: the
        // roughed floor, the previous level where the ramp runs on the contour, else the untouched top.
        const double cleared = n > 0 ? floor : top;
        // A point is entered by a plunge; one deeper than a depth of cut (through a thick floor
        // allowance, or without roughing the whole depth) is made along the wall pass instead.
        if (m_pRampPath && m_pRampPath->GetSize() == 1 && f > 1 && IsGreater(cleared - bottom, Fp))
            m_pRampPath = &m_aFinishContour;
        const bool rampOnContour = m_pRampPath == &m_aFinishContour;
        for (int i = 0;; ++i) {
            const double J = top - i * Fp;
            if (IsGreaterOrEqual(bottom, J)) {
                const double from = rampOnContour ? J + Fp : std::max(J + Fp, cleared);
                if (!RampDown(p, pPost, from, bottom) || !CutRings(p, pPost, bottom, true) ||
                    !CutFinishContour(p, pPost, bottom, J + Fp, true))
                    return false;
                break;
            }
            if (!CutFinishContour(p, pPost, J, J + Fp, false))
                return false;
        }
    }

    if (cornersOnly) {
        for (int i = 0;; ++i) {
            const double J = top - i * Fp;
            const double approach = (i == 0 ? top : J + Fp) + up;
            const bool last = IsGreaterOrEqual(bottom, J);
            if (!CutCornerLoops(p, pPost, last ? bottom : J, approach))
                return false;
            if (last)
                break;
        }
    }

    return pPost->EndJob(p.m_dMaxZSpeed, p.m_nStockerNo);
}
