#include "operations/AbstractPathGenerator.h"

#include "common/Units.h"
#include "operations/AbstractParamManager.h"
#include "operations/AbstractPostProcessor.h"
#include "operations/PathMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

using namespace PathMath;

namespace {

constexpr double kHalfPi = 1.57079632675;
constexpr double kFinishStepCap = 5.0; // degrees
constexpr double kRoughStepCap = 15.0; // degrees
// More divisions than this would only come from an absurd radius; such an arc is refused.
constexpr double kMaxDivisions = 1.0e6;
// Point counts beyond this cannot be held by an outline.
constexpr double kMaxPoints = 5.0e7;
// How far outside an edge a point may lie and still count as on it when an outline is cut back.
constexpr double kClipSlack = 1.0e-9;

// How many even steps divide dSweepDegrees within the chord tolerance; 0 when none can.
int ArcDivisions(double dRadius, double dTolerance, double dSweepDegrees, bool bFinish)
{
    if (!(dTolerance > 0.0) || !(dRadius >= 0.0) || !std::isfinite(dRadius) || !(dSweepDegrees > 0.0))
        return 0;
    const double ratio = dRadius > 0.0 ? std::min(dTolerance / (2.0 * dRadius), 1.0) : 1.0;
    const double step = std::min(std::asin(ratio) * 180.0 / PI, bFinish ? kFinishStepCap : kRoughStepCap);
    const double n = std::floor(dSweepDegrees / step);
    if (!(n >= 1.0) || n > kMaxDivisions)
        return 0;
    return static_cast<int>(n);
}

double ArcTolerance(const CAbstractParamManager& param, bool bFinish)
{
    return bFinish ? param.m_dFinishArcTolerance : param.m_dRoughArcTolerance;
}

CVector Flat(const CVector& p)
{
    return {p.x, p.y, 0.0};
}

// Turns the polyline by `degrees` about centre; a zero angle leaves it exactly as it is.
void TurnAbout(TVArray<>& path, const CVector& centre, double degrees)
{
    const double angle = Radians(degrees);
    if (IsEqual(angle, 0.0))
        return;
    const CVector c = Flat(centre);
    path.Translate(CVector() - c);
    path.Rotate(angle);
    path.Translate(c);
}

// The common end of the closed primitives: reversal, then the shape's rotation.
void ReverseAndTurn(TVArray<>& path, const CAbstractParamManager& param, const CVector& centre)
{
    if (param.m_bReverse)
        path.Reverse();
    TurnAbout(path, centre, param.m_dAngle);
}

CVector OnArc(const CVector& centre, double rx, double ry, double angle)
{
    return {centre.x + rx * std::cos(angle), centre.y + ry * std::sin(angle), 0.0};
}

// How finely a quarter of an ellipse moved outward along its normals is divided: steps even in the
// ellipse's parameter t for its flat part, and steps even in the normal's direction where it bends
// sharply and its normal swings fast.
struct OffsetArcSteps
{
    OffsetArcSteps(double rx, double ry, double dOffset, double dTolerance, bool bFinish)
    {
        const double sharpest = std::min(rx, ry) * std::min(rx, ry) / std::max(rx, ry);
        even = ArcDivisions(std::max(rx, ry) + dOffset, dTolerance, 90.0, bFinish);
        turning = ArcDivisions(sharpest + dOffset, dTolerance, 90.0, bFinish);
    }
    bool Valid() const { return even > 0 && turning > 0; }

    int even = 0;
    int turning = 0;
};

// Appends the quarter of the ellipse of radii (rx, ry) about centre that starts at t0Degrees, each
// point moved by dOffset along its normal, (ry cos t, rx sin t) for the point (rx cos t, ry sin t);
// the quarter's first point is left out when it continues a previous one.
bool AppendOffsetArc(TVArray<>& path, const CVector& centre, double rx, double ry, double dOffset, double t0Degrees,
                     const OffsetArcSteps& steps, bool bSkipFirst)
{
    const double t0 = Radians(t0Degrees), quarter = Radians(90.0);
    TArray<double> ts;
    for (int k = bSkipFirst ? 1 : 0; k <= steps.even; ++k) {
        if (!ts.Add(t0 + k * quarter / steps.even))
            return false;
    }
    for (int k = 1; k < steps.turning; ++k) {
        const double phi = t0 + k * quarter / steps.turning;
        double t = std::atan2(ry * std::sin(phi), rx * std::cos(phi));
        // The point whose normal points at phi lies in the same quarter turn.
        t += 2.0 * PI * std::round((t0 + quarter / 2.0 - t) / (2.0 * PI));
        if (!ts.Add(std::clamp(t, t0, t0 + quarter)))
            return false;
    }
    std::sort(ts.begin(), ts.end());
    for (const double t : ts) {
        CVector normal(ry * std::cos(t), rx * std::sin(t));
        normal.Normalize();
        const CVector on = OnArc(centre, rx, ry, t);
        if (!path.Add(CVector(on.x + dOffset * normal.x, on.y + dOffset * normal.y)))
            return false;
    }
    return true;
}

// The corner arcs of a rounded rectangle in the order they are run, counter-clockwise from the lower
// left: each arc's centre and the angle of its ellipse where it starts.
struct RoundCorner
{
    CVector centre;
    double startDegrees;
};

std::array<RoundCorner, 4> RoundCorners(const CAbstractParamManager& param)
{
    const double rx = param.m_vSize.x, ry = param.m_vSize.y;
    const double x0 = param.m_vStart.x, y0 = param.m_vStart.y;
    const double x1 = param.m_vEnd.x, y1 = param.m_vEnd.y;
    return {{{{x0 + rx, y0 + ry}, 180.0}, {{x1 - rx, y0 + ry}, 270.0}, {{x1 - rx, y1 - ry}, 0.0},
             {{x0 + rx, y1 - ry}, 90.0}}};
}

} // namespace

CAbstractPathGenerator::~CAbstractPathGenerator()
{
    m_aOutline[0].RemoveAll();
    m_aOutline[1].RemoveAll();
}

bool CAbstractPathGenerator::Execute(CAbstractParamManager*, CAbstractPostProcessor*)
{
    return true;
}

bool CAbstractPathGenerator::MakeOutline(CAbstractParamManager*, double, bool)
{
    return true;
}

double CAbstractPathGenerator::CalcArcStep(double dRadius, double dTolerance, double dSweepDegrees, bool bFinish)
{
    const int n = ArcDivisions(dRadius, dTolerance, dSweepDegrees, bFinish);
    return n == 0 ? 0.0 : Radians(dSweepDegrees / n);
}

bool CAbstractPathGenerator::MakePoint(TVArray<>& path, const CAbstractParamManager& param)
{
    if (!path.SetSize(1))
        return false;
    path[0] = Flat(param.m_vStart);
    return true;
}

bool CAbstractPathGenerator::MakeLine(TVArray<>& path, const CAbstractParamManager& param, bool bBack)
{
    if (!path.SetSize(bBack ? 3 : 2))
        return false;
    path[0] = Flat(param.m_vStart);
    path[1] = Flat(param.m_vEnd);
    if (bBack)
        path[2] = path[0];
    const CVector mid((param.m_vStart.x + param.m_vEnd.x) / 2.0, (param.m_vStart.y + param.m_vEnd.y) / 2.0);
    TurnAbout(path, mid, param.m_dAngle);
    return true;
}

bool CAbstractPathGenerator::MakeRectangle(TVArray<>& path, const CAbstractParamManager& param)
{
    if (!path.SetSize(5))
        return false;
    const double x0 = param.m_vStart.x, y0 = param.m_vStart.y;
    const double x1 = param.m_vEnd.x, y1 = param.m_vEnd.y;
    path[0] = {x0, y0};
    path[1] = {x1, y0};
    path[2] = {x1, y1};
    path[3] = {x0, y1};
    path[4] = {x0, y0};
    ReverseAndTurn(path, param, param.m_vStart);
    return true;
}

bool CAbstractPathGenerator::MakeRectangleRing(TVArray<>& path, const CAbstractParamManager& param)
{
    const CVector from = param.m_vStart, to = param.m_vEnd;
    const bool xClosed = IsGreaterOrEqual(from.x, to.x);
    const bool yClosed = IsGreaterOrEqual(from.y, to.y);
    if (!xClosed && !yClosed)
        return MakeRectangle(path, param);
    if (xClosed && yClosed)
        return MakePoint(path, param);
    CAbstractParamManager line(param);
    line.m_vEnd = yClosed ? CVector(to.x, from.y) : CVector(from.x, to.y);
    return MakeLine(path, line, true);
}

bool CAbstractPathGenerator::MakeRoundRectangle(TVArray<>& path, const CAbstractParamManager& param, bool bFinish)
{
    if (!HasPositiveRadii(param.m_vSize))
        return MakeRectangle(path, param);
    const double rx = param.m_vSize.x, ry = param.m_vSize.y;
    const int n = ArcDivisions(std::max(rx, ry), ArcTolerance(param, bFinish), 90.0, bFinish);
    if (n == 0 || !path.SetSize(4 * n + 5))
        return false;
    const double step = Radians(90.0 / n);
    const auto corners = RoundCorners(param);
    int i = 0;
    for (const auto& corner : corners) {
        for (int k = 0; k <= n; ++k)
            path[i++] = OnArc(corner.centre, rx, ry, Radians(corner.startDegrees) + k * step);
    }
    path[i] = path[0];
    ReverseAndTurn(path, param, corners[0].centre);
    return true;
}

bool CAbstractPathGenerator::MakeOffsetRoundRectangle(TVArray<>& path, const CAbstractParamManager& param,
                                                      double dOffset, bool bFinish)
{
    CAbstractParamManager grown(param);
    grown.m_vStart = CVector(param.m_vStart.x - dOffset, param.m_vStart.y - dOffset, param.m_vStart.z);
    grown.m_vEnd = CVector(param.m_vEnd.x + dOffset, param.m_vEnd.y + dOffset, param.m_vEnd.z);
    const double rx = param.m_vSize.x, ry = param.m_vSize.y;
    if (!HasPositiveRadii(param.m_vSize) || (IsEqual(rx, ry) && IsLessOrEqual(rx + dOffset, 0.0)))
        return MakeRectangle(path, grown);
    if (IsEqual(rx, ry)) {
        grown.m_vSize = CVector(rx + dOffset, ry + dOffset);
        return MakeRoundRectangle(path, grown, bFinish);
    }
    if (dOffset < 0.0)
        return ErodeRoundRectangle(path, param, -dOffset, bFinish);

    const OffsetArcSteps steps(rx, ry, dOffset, ArcTolerance(param, bFinish), bFinish);
    if (!steps.Valid())
        return false;
    const auto corners = RoundCorners(param);
    path.RemoveAll();
    for (const auto& corner : corners) {
        if (!AppendOffsetArc(path, corner.centre, rx, ry, dOffset, corner.startDegrees, steps, false))
            return false;
    }
    const CVector first = path[0];
    if (!path.Add(first))
        return false;
    ReverseAndTurn(path, param, corners[0].centre);
    return true;
}

bool CAbstractPathGenerator::ErodeRoundRectangle(TVArray<>& path, const CAbstractParamManager& param, double dInset,
                                                 bool bFinish)
{
    // The outline as a convex polygon running counter-clockwise, cut back by every one of its edges
    // moved inward by the inset.
    CAbstractParamManager plain(param);
    plain.m_bReverse = false;
    plain.m_dAngle = 0.0;
    TVArray<> polygon;
    if (!MakeRoundRectangle(polygon, plain, bFinish))
        return false;
    const int edges = polygon.GetSize() - 1;
    TVArray<> kept;
    if (!kept.SetSize(edges))
        return false;
    for (int k = 0; k < edges; ++k)
        kept[k] = polygon[k];
    for (int e = 0; e < edges && kept.GetSize() > 0; ++e) {
        const CVector a = polygon[e], b = polygon[e + 1];
        CVector inward(-(b.y - a.y), b.x - a.x);
        if (!IsPositive(std::hypot(inward.x, inward.y)))
            continue;
        inward.Normalize();
        // Signed distance inside the moved edge; a hair of slack keeps an outline shrunk to a line.
        const auto side = [&](const CVector& p) {
            return (p.x - a.x) * inward.x + (p.y - a.y) * inward.y - dInset + kClipSlack;
        };
        TVArray<> next;
        const int m = kept.GetSize();
        for (int k = 0; k < m; ++k) {
            const CVector from = kept[(k + m - 1) % m], to = kept[k];
            const double sFrom = side(from), sTo = side(to);
            if ((sFrom >= 0.0) != (sTo >= 0.0)) {
                const double t = sFrom / (sFrom - sTo);
                if (!next.Add(CVector(from.x + t * (to.x - from.x), from.y + t * (to.y - from.y))))
                    return false;
            }
            if (sTo >= 0.0 && !next.Add(to))
                return false;
        }
        kept = std::move(next);
    }
    if (kept.IsEmpty())
        return false;
    // Start where the unmoved outline starts, on its left side: the kept point nearest to it.
    const CVector start(param.m_vStart.x + dInset, param.m_vStart.y + param.m_vSize.y);
    int first = 0;
    for (int k = 1; k < kept.GetSize(); ++k) {
        if (std::hypot(kept[k].x - start.x, kept[k].y - start.y) <
            std::hypot(kept[first].x - start.x, kept[first].y - start.y))
            first = k;
    }
    const int m = kept.GetSize();
    if (!path.SetSize(m + 1))
        return false;
    for (int k = 0; k <= m; ++k)
        path[k] = kept[(first + k) % m];
    ReverseAndTurn(path, param, CVector(param.m_vStart.x + param.m_vSize.x, param.m_vStart.y + param.m_vSize.y));
    return true;
}

bool CAbstractPathGenerator::MakeCircle(TVArray<>& path, const CAbstractParamManager& param, bool bFinish,
                                        bool bAltTolerance)
{
    if (!HasPositiveRadii(param.m_vSize))
        return false;
    const double rx = param.m_vSize.x, ry = param.m_vSize.y;
    const double tolerance = bAltTolerance ? param.m_dAltArcTolerance : ArcTolerance(param, bFinish);
    const int n = ArcDivisions(std::max(rx, ry), tolerance, 360.0, bFinish);
    if (n == 0 || !path.SetSize(n + 1))
        return false;
    const double step = Radians(360.0 / n) * (param.m_bReverse ? -1.0 : 1.0);
    for (int k = 0; k < n; ++k)
        path[k] = OnArc(param.m_vStart, rx, ry, k * step);
    path[n] = path[0];
    // Turning a true circle about its centre would change nothing but its start point.
    if (!IsEqual(rx, ry))
        TurnAbout(path, param.m_vStart, param.m_dAngle);
    return true;
}

bool CAbstractPathGenerator::MakeSlot(TVArray<>& path, const CAbstractParamManager& param, bool bFinish)
{
    const double r = param.m_vSize.y;
    if (!IsGreater(r, 0.0))
        return false;
    const double h = param.m_dWidth - 2.0 * r;
    if (!IsGreater(h, 0.0)) {
        // No straight part: the slot is the circle of its end radius.
        CAbstractParamManager circle;
        circle.Copy(param);
        circle.m_vSize = CVector(r, r);
        return MakeCircle(path, circle, bFinish, false);
    }
    const int n = ArcDivisions(r, ArcTolerance(param, bFinish), 360.0, bFinish);
    const int t = n / 2;
    if (n == 0 || !path.SetSize(2 * t + 3))
        return false;
    const double step = Radians(360.0 / n);
    const CVector left(param.m_vStart.x - h / 2.0, param.m_vStart.y);
    const CVector right(param.m_vStart.x + h / 2.0, param.m_vStart.y);
    for (int k = 0; k <= t; ++k) {
        path[k] = OnArc(left, r, r, Radians(90.0) + k * step);
        path[t + 1 + k] = OnArc(right, r, r, Radians(-90.0) + k * step);
    }
    path[2 * t + 2] = path[0];
    ReverseAndTurn(path, param, param.m_vStart);
    return true;
}

bool CAbstractPathGenerator::MakeSpiral(TVArray<>& path, const CAbstractParamManager& param, bool bFinish)
{
    const double r0 = param.m_vSize.x, r1 = param.m_vSize.y;
    const double pitch = param.m_dRoughXYPitch;
    // Without growth per turn the spiral would never reach its outer radius.
    if (!IsGreater(pitch, 0.0))
        return false;
    const int n = ArcDivisions(r1, ArcTolerance(param, bFinish), 360.0, bFinish);
    if (n == 0)
        return false;
    const double turns = std::max(0.0, std::ceil((r1 - r0) / pitch + 1.0));
    if (turns * n + 1.0 > kMaxPoints)
        return false;
    const int m = static_cast<int>(turns);
    if (!path.SetSize(n * m + 1))
        return false;
    const double step = Radians(360.0 / n) * (param.m_bReverse ? -1.0 : 1.0);
    int at = 0;
    for (int i = 0; i < m; ++i) {
        for (int k = 0; k < n; ++k) {
            double radius = r0 + i * pitch + k * pitch / n;
            if (IsGreaterOrEqual(radius, r1))
                radius = r1;
            path[at++] = OnArc(param.m_vStart, radius, radius, k * step);
        }
    }
    path[at] = CVector(param.m_vStart.x + r1, param.m_vStart.y);
    return true;
}

bool CAbstractPathGenerator::MakeEllipse(TVArray<>& path, const CAbstractParamManager& param, double dOffset,
                                         bool bFinish)
{
    if (!HasPositiveRadii(param.m_vSize))
        return false;
    const double rx = param.m_vSize.x, ry = param.m_vSize.y;
    const double A = std::max(rx, ry), B = std::min(rx, ry);
    // An inward offset beyond the minor semi-axis leaves no curve.
    if (!IsGreater(B + dOffset, 0.0))
        return false;
    if (dOffset > 0.0)
        return MakeOutwardEllipse(path, param, dOffset, bFinish);
    const int n = ArcDivisions(A, ArcTolerance(param, bFinish), 90.0, bFinish);
    if (n == 0)
        return false;
    const int c = n + 1;
    const double step = Radians(90.0 / n);

    // The offset first quadrant, from the +Y axis towards the +X axis.
    TVArray<> quarter;
    if (!quarter.SetSize(c))
        return false;
    CVector previousQ(0.0, B);
    quarter[0] = {0.0, B + dOffset};
    int q = c;
    for (int i = 1; i < c; ++i) {
        const double angle = kHalfPi - i * step;
        const CVector Q(A * std::cos(angle), B * std::sin(angle));
        CVector o(A + dOffset, 0.0);
        if (i < c - 1) {
            CVector normal(-(Q.y - previousQ.y), Q.x - previousQ.x);
            normal.Normalize();
            o = CVector(Q.x + dOffset * normal.x, Q.y + dOffset * normal.y);
        }
        previousQ = Q;
        if (IsLessOrEqual(o.y, 0.0)) {
            // An inward offset reaches the X axis early: end the quarter where it crosses it.
            const CVector& p = quarter[i - 1];
            const double t = p.y / (p.y - o.y);
            quarter[i] = {p.x + t * (o.x - p.x), 0.0};
            q = i + 1;
            break;
        }
        quarter[i] = o;
    }

    if (!path.SetSize(4 * q - 3))
        return false;
    int at = 0;
    for (int k = q - 1; k >= 0; --k)
        path[at++] = quarter[k];
    for (int k = 1; k <= q - 1; ++k)
        path[at++] = {-quarter[k].x, quarter[k].y};
    for (int k = q - 2; k >= 0; --k)
        path[at++] = {-quarter[k].x, -quarter[k].y};
    for (int k = 1; k <= q - 2; ++k)
        path[at++] = {quarter[k].x, -quarter[k].y};
    path[at] = path[0];

    // The curve was built with its larger semi-axis along X.
    if (IsEqual(A, ry))
        path.Rotate(kHalfPi);
    ReverseAndTurn(path, param, CVector());
    path.Translate(Flat(param.m_vStart));
    return true;
}

bool CAbstractPathGenerator::MakeOutwardEllipse(TVArray<>& path, const CAbstractParamManager& param, double dOffset,
                                                bool bFinish)
{
    // Built as MakeEllipse builds it: from the end of the larger semi-axis, laid along X, round
    // counter-clockwise.
    const double A = std::max(param.m_vSize.x, param.m_vSize.y), B = std::min(param.m_vSize.x, param.m_vSize.y);
    const OffsetArcSteps steps(A, B, dOffset, ArcTolerance(param, bFinish), bFinish);
    if (!steps.Valid())
        return false;
    path.RemoveAll();
    for (int quarter = 0; quarter < 4; ++quarter) {
        if (!AppendOffsetArc(path, CVector(), A, B, dOffset, 90.0 * quarter, steps, quarter > 0))
            return false;
    }
    // The last point, a full turn on, is the first one exactly.
    path[path.GetSize() - 1] = path[0];
    if (IsEqual(A, param.m_vSize.y))
        path.Rotate(kHalfPi);
    ReverseAndTurn(path, param, CVector());
    path.Translate(Flat(param.m_vStart));
    return true;
}

bool CAbstractPathGenerator::MakeRectangleMedialAxis(TVArray<>& path, const CAbstractParamManager& param)
{
    const double x0 = param.m_vStart.x, y0 = param.m_vStart.y;
    const double x1 = param.m_vEnd.x, y1 = param.m_vEnd.y;
    const double m = std::max(0.0, std::min(x1 - x0, y1 - y0) / 2.0);
    // The middle line runs along the longer side; each end meets the diagonals of two corners.
    const bool wide = x1 - x0 >= y1 - y0;
    const CVector a(x0 + m, y0 + m);
    const CVector b = wide ? CVector(x1 - m, y0 + m) : CVector(x0 + m, y1 - m);
    const CVector aCorners[2] = {{x0, y0}, wide ? CVector(x0, y1) : CVector(x1, y0)};
    const CVector bCorners[2] = {{x1, y1}, wide ? CVector(x1, y0) : CVector(x0, y1)};
    const CVector walk[] = {a, aCorners[0], a, aCorners[1], a, b, bCorners[0], b, bCorners[1], b, a};
    if (!path.SetSize(static_cast<int>(std::size(walk))))
        return false;
    for (int i = 0; i < path.GetSize(); ++i)
        path[i] = walk[i];
    ReverseAndTurn(path, param, param.m_vStart);
    return true;
}

bool CAbstractPathGenerator::EmitPasses(CAbstractParamManager* pParam, CAbstractPostProcessor* pPost, double dLevel,
                                        bool bFinish)
{
    const CAbstractParamManager& p = *pParam;
    // Clearance is measured from the work top, so a raised top is never crossed at traverse speed.
    const double clearance = p.m_vStart.z + p.m_dToolUpHeight;
    const double xySpeed = bFinish ? p.m_dFinishXYSpeed : p.m_dRoughXYSpeed;
    const double zSpeed = bFinish ? p.m_dFinishZSpeed : p.m_dRoughZSpeed;
    const int count = std::clamp(m_nOutlineCount, 0, 2);
    for (int o = 0; o < count; ++o) {
        const TVArray<>& outline = m_aOutline[o];
        for (int k = 0; k < outline.GetSize(); ++k) {
            const CVector at(outline[k].x, outline[k].y, dLevel);
            if (k == 0) {
                if (!pPost->TraverseTo({at.x, at.y, clearance}, clearance, p.m_dMaxXYSpeed, p.m_dMaxZSpeed))
                    return false;
                if (!pPost->CutTo(at, p.m_dPlungeXYSpeed, p.m_dPlungeZSpeed))
                    return false;
            } else if (!pPost->CutTo(at, xySpeed, zSpeed)) {
                return false;
            }
        }
    }
    return true;
}

namespace {

// A ramp path without length is entered by a straight plunge at this share of the plunge feeds.
constexpr double kSlowPlungeShare = 1.0 / 5.0;

} // namespace

bool CAbstractPathGenerator::RampAlongLaps(const TVArray<>& path, const CAbstractParamManager& p,
                                           CAbstractPostProcessor* pPost, double dFrom, double dTo)
{
    const CVector first = path[0];
    const double above = p.m_dToolUpHeight + dFrom;
    if (!pPost->TraverseTo(At(first, above), above, p.m_dMaxXYSpeed, p.m_dMaxZSpeed))
        return false;

    double lap = 0.0;
    for (int k = 1; k < path.GetSize(); ++k)
        lap += std::hypot(path[k].x - path[k - 1].x, path[k].y - path[k - 1].y);
    if (!IsPositive(lap)) {
        return pPost->CutTo(At(first, dFrom), p.m_dPlungeXYSpeed, p.m_dPlungeZSpeed) &&
               pPost->CutTo(At(first, dTo), p.m_dPlungeXYSpeed * kSlowPlungeShare,
                            p.m_dPlungeZSpeed * kSlowPlungeShare);
    }

    const double slope = std::tan(Radians(p.m_dRampAngle));
    double z = dFrom;
    bool reached = false;
    while (!reached) {
        if (!pPost->CutTo(At(first, z), p.m_dPlungeXYSpeed, p.m_dPlungeZSpeed))
            return false;
        for (int k = 1; k < path.GetSize(); ++k) {
            if (!reached) {
                z -= std::hypot(path[k].x - path[k - 1].x, path[k].y - path[k - 1].y) * slope;
                if (IsGreaterOrEqual(dTo, z)) {
                    z = dTo;
                    reached = true;
                }
            }
            if (!pPost->CutTo(At(path[k], z), p.m_dPlungeXYSpeed, p.m_dPlungeZSpeed))
                return false;
        }
    }
    return true;
}

namespace {

constexpr double kChamferLateralStepDivisor = 3.0; // offsets lie 2R/3 apart
constexpr double kChamferDepthStepShare = 0.8;     // share of the effective length cut per pass
} // namespace

bool CAbstractPathGenerator::ChamferWithVTool(CAbstractParamManager* pParam, CAbstractPostProcessor* pPost,
                                              bool bPlusSide)
{
    const CAbstractParamManager& p = *pParam;
    const double w = p.m_dChamferWidth;
    if (!IsGreater(w, 0.0))
        return true;
    const double a = Radians(p.m_dToolAngle);
    if (!IsGreater(a, 0.0) || IsGreaterOrEqual(a, kHalfPi))
        return false;
    const double R = p.m_dToolRadius;
    const double pitch = p.m_dRoughXYPitch;
    const double tanA = std::tan(a);
    const double dz = std::min(pitch / tanA, kChamferDepthStepShare * p.m_dToolEffectLength);
    // Each of these would make an offset or depth loop that never ends.
    if (!IsGreater(R, 0.0) || !IsGreater(pitch, 0.0) || !IsGreater(p.m_dToolEffectLength, 0.0) || !IsGreater(dz, 0.0))
        return false;

    const double r = p.GetChamferOvershoot();
    const double s = bPlusSide ? 1.0 : -1.0;
    const double e = 2.0 * R / kChamferLateralStepDivisor;
    const double c = p.m_dRoughAllowance / std::cos(a);
    const double z0 = p.m_vStart.z;
    const double clearance = z0 + p.m_dToolUpHeight;
    const CVector start(p.m_vStart.x, p.m_vStart.y, clearance);

    // A chamfer wider than one tool position can cut is cut from several lateral offsets. Roughing
    // stops the allowance short of the flank, so an allowance as wide as the chamfer leaves it nothing
    // to take (its passes would go below the flank instead).
    const bool stepped = IsGreater(w + r, R);
    const bool roughing = (stepped || IsGreater(w, pitch)) && IsGreater(w, c);

    // The offset furthest out has the longest outline; without it there is no edge to chamfer, and
    // a job without a cut must not pass for a chamfer.
    const double limitF = w + r - e;
    const double outermost = std::max(-r * s, ((stepped ? limitF : 0.0) - r) * s);
    if (!MakeOutline(pParam, outermost, true) || m_nOutlineCount <= 0)
        return false;

    if (!pPost->BeginJob(p.m_vOrigin, start, roughing ? p.m_nRoughSpindle : p.m_nFinishSpindle, p.m_dMaxXYSpeed,
                         p.m_dMaxZSpeed, p.m_nStockerNo))
        return false;

    if (roughing) {
        const double limit = std::max(w + r - c - e, 0.0);
        double reach = 0.0; // where the previous offset's tool edge met the work top
        for (int i = 0;; ++i) {
            double j = i * e;
            bool lastOffset = !stepped;
            if (stepped && IsGreaterOrEqual(j, limit)) {
                j = limit;
                lastOffset = true;
            }
            const double L = (j - r) * s;
            const double d1 = std::fabs(reach - s * L) / tanA;
            const double d2 = std::fabs((w - c) - s * L) / tanA;
            if (!MakeOutline(pParam, L, false))
                return false;
            for (int k = 0;; ++k) {
                double d = k * dz + d1;
                const bool lastPass = IsGreaterOrEqual(d, d2);
                if (lastPass)
                    d = d2;
                if (!EmitPasses(pParam, pPost, z0 - d, false))
                    return false;
                if (lastPass)
                    break;
            }
            if (lastOffset)
                break;
            // Measured on the side-independent scale, so both sides cut the same depths.
            reach = R + s * L;
        }
        if (!pPost->TraverseTo(start, clearance, p.m_dMaxXYSpeed, p.m_dMaxZSpeed))
            return false;
        if (p.m_nFinishSpindle != p.m_nRoughSpindle && !pPost->SetSpindle(p.m_nFinishSpindle))
            return false;
    }

    for (int i = 0;; ++i) {
        double j = i * e;
        bool lastOffset = !stepped;
        if (stepped && IsGreaterOrEqual(j, limitF)) {
            j = limitF;
            lastOffset = true;
        }
        const double L = (j - r) * s;
        if (!MakeOutline(pParam, L, true))
            return false;
        if (!EmitPasses(pParam, pPost, z0 - std::fabs(w - s * L) / tanA, true))
            return false;
        if (lastOffset)
            break;
    }
    return pPost->EndJob(p.m_dMaxZSpeed, p.m_nStockerNo);
}
