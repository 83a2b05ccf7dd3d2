/*
 * Turns the record of a cut-out into tool moves outside the shape. A normal job first builds a
 * roughing and a finishing contour, then cuts them level by level: each roughing level is a ramp
 * down followed by a lap that clears what the ramp left, and finishing starts once roughing has
 * reached the bottom. The ramp leaves its arrival point in a member that the following lap reads,
 * so the two must run as a pair and in that order. A chamfer takes another way and uses just the
 * shape's offset outline.
 */
#include "operations/cutout/CutOutPathGenerator.h"

#include "common/Units.h"
#include "operations/AbstractParamManager.h"
#include "operations/AbstractPostProcessor.h"
#include "operations/PathMath.h"

#include <algorithm>
#include <cmath>

using namespace PathMath;

namespace {

// A single-point roughing contour is entered by a straight plunge at this share of the plunge feeds.
constexpr double kSlowPlungeShare = 1.0 / 5.0;
// Beyond this the tangent turns negative, so a ramp would climb and its loop would never arrive.
constexpr double kMaxRampDegrees = 90.0;

// A copy of the record whose outlines run against the primitives' usual direction.
CAbstractParamManager Reversed(const CAbstractParamManager& param)
{
    CAbstractParamManager copy;
    copy.Copy(param);
    // Flipped, not set, so a record that already asks for reverse still comes out opposite to its
    // own setting. The caller's record stays untouched.
    copy.m_bReverse = !param.m_bReverse;
    return copy;
}

// Corners given upper-right first would grow into an inverted rectangle.
bool HasOrderedCorners(const CAbstractParamManager& param)
{
    // Equal coordinates pass, so a side of zero length is not refused here.
    return !IsGreater(param.m_vStart.x, param.m_vEnd.x) && !IsGreater(param.m_vStart.y, param.m_vEnd.y);
}

// The pitches are tested against the depth because the level loops in CutContour end only when a
// multiple of the pitch covers it; with a positive depth, a zero pitch would never get there.
bool HasFiniteJob(const CAbstractParamManager& p)
{
    // A negative allowance would rough into the piece; one wider than the tool would leave a loose
    // ring of stock between the roughing and the finishing pass.
    return IsPositive(p.m_dToolRadius) && !IsGreater(0.0, p.m_dRoughAllowance) &&
           IsBridgedByTool(p.m_dRoughAllowance, p.m_dToolRadius) && IsPositive(p.m_dRampAngle) &&
           p.m_dRampAngle <= kMaxRampDegrees && HasFiniteLevels(p.m_dDepth, p.m_dRoughZPitch) &&
           HasFiniteLevels(p.m_dDepth, p.m_dFinishZPitch);
}

double SegmentLength(const CVector& a, const CVector& b)
{
    const CVector d = b - a;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

} // namespace

CCutOutPathGenerator::~CCutOutPathGenerator()
{
    Clear();
}

void CCutOutPathGenerator::Clear()
{
    m_aRoughContour.RemoveAll();
    m_aFinishContour.RemoveAll();
    m_nRampEndIndex = 0;
}

bool CCutOutPathGenerator::Execute(CAbstractParamManager* pParam, CAbstractPostProcessor* pPost)
{
    // Drops the contours of an earlier run, so that a refused record cannot leave them behind.
    Clear();
    const CAbstractParamManager& p = *pParam;
    // The chamfer lies on the outside of the shape.
    if (p.m_bChamferEdge)
        return ChamferWithVTool(pParam, pPost, false);
    // Tested after the chamfer branch has left, since ramp angle, allowance and pitches matter
    // just to the roughing and finishing below.
    if (!HasFiniteJob(p))
        return false;

    bool built = false;
    switch (p.m_nShapeType) {
    case ShapeType::RoundRectangle:
        built = BuildRoundRectangle(p);
        break;
    case ShapeType::Circle:
        built = BuildCircle(p);
        break;
    case ShapeType::Ellipse:
        built = BuildEllipse(p);
        break;
    // Takes the plain rectangle and also any type not named above.
    default:
        built = BuildRectangle(p);
        break;
    }
    return built && CutContour(p, pPost);
}

bool CCutOutPathGenerator::BuildRectangle(const CAbstractParamManager& param)
{
    return BuildGrownRectangle(param, false);
}

bool CCutOutPathGenerator::BuildRoundRectangle(const CAbstractParamManager& param)
{
    // Without positive radii the corners are treated as sharp instead of the job being refused.
    return BuildGrownRectangle(param, HasPositiveRadii(param.m_vSize));
}

bool CCutOutPathGenerator::BuildGrownRectangle(const CAbstractParamManager& param, bool bRounded)
{
    if (!HasOrderedCorners(param))
        return false;
    // Works on a fresh copy for each contour; clearing its size is what makes the corners sharp,
    // whatever radii the record still holds.
    const auto grown = [&param, bRounded](TVArray<>& contour, double g, bool bFinish) {
        CAbstractParamManager copy = Reversed(param);
        if (!bRounded)
            copy.m_vSize = CVector();
        return MakeOffsetRoundRectangle(contour, copy, g, bFinish);
    };
    // With a tool radius of 3 and an allowance of 0.2, the tool centre roughs 3.2 outside the
    // shape and finishes 3 outside, so 0.2 stays on the wall. For a 40 x 20 rectangle the
    // finishing path measures 46 x 26.
    const double r = param.m_dToolRadius;
    return grown(m_aRoughContour, r + param.m_dRoughAllowance, false) && grown(m_aFinishContour, r, true);
}

bool CCutOutPathGenerator::BuildCircle(const CAbstractParamManager& param)
{
    return BuildGrownRound(param);
}

bool CCutOutPathGenerator::BuildEllipse(const CAbstractParamManager& param)
{
    return BuildGrownRound(param);
}

bool CCutOutPathGenerator::BuildGrownRound(const CAbstractParamManager& param)
{
    // A radius typed negative would grow into an inverted curve.
    if (!HasPositiveRadii(param.m_vSize))
        return false;
    const CAbstractParamManager copy = Reversed(param);
    // The radii decide, not the shape type: an ellipse with equal radii is cut as a circle, and a
    // circle record with unequal radii as an ellipse.
    const bool circle = IsEqual(param.m_vSize.x, param.m_vSize.y);
    const auto grown = [&copy, circle](TVArray<>& contour, double g, bool bFinish) {
        if (!circle)
            return MakeEllipse(contour, copy, g, bFinish);
        // MakeCircle has no offset argument, so the growth goes into the radii first: radius 10
        // grown by 3.2 is passed as 13.2. MakeEllipse above gets the growth separately.
        CAbstractParamManager sized = copy;
        sized.m_vSize = CVector(copy.m_vSize.x + g, copy.m_vSize.y + g);
        return MakeCircle(contour, sized, bFinish, false);
    };
    const double r = param.m_dToolRadius;
    return grown(m_aRoughContour, r + param.m_dRoughAllowance, false) && grown(m_aFinishContour, r, true);
}

// The result and the outline count must be read together: false means the shape was refused, while
// true with a count of 0 means that it shrank to nothing.
bool CCutOutPathGenerator::MakeOutline(CAbstractParamManager* pParam, double dOffset, bool bFinish)
{
    switch (pParam->m_nShapeType) {
    case ShapeType::Rectangle:
        return OffsetRectangle(*pParam, dOffset);
    case ShapeType::RoundRectangle:
        return OffsetRoundRectangle(*pParam, dOffset, bFinish);
    case ShapeType::Circle:
        return OffsetCircle(*pParam, dOffset, bFinish);
    case ShapeType::Ellipse:
        return OffsetEllipse(*pParam, dOffset, bFinish);
    default:
        return false;
    }
}

bool CCutOutPathGenerator::OffsetRectangle(const CAbstractParamManager& param, double dOffset)
{
    return OffsetRoundRectangle(param, dOffset, false);
}

bool CCutOutPathGenerator::OffsetRoundRectangle(const CAbstractParamManager& param, double dOffset, bool bFinish)
{
    if (!HasOrderedCorners(param))
        return false;
    // A side 10 long with offset -6 would run from 6 to 4, so it has vanished. At -5 both ends
    // meet at 5, which still counts as an outline.
    if (IsGreater(param.m_vStart.x - dOffset, param.m_vEnd.x + dOffset) ||
        IsGreater(param.m_vStart.y - dOffset, param.m_vEnd.y + dOffset)) {
        m_nOutlineCount = 0;
        return true;
    }
    m_nOutlineCount = 1;
    // A sharp rectangle has square corners; radii typed negative count as sharp.
    CAbstractParamManager copy = Reversed(param);
    if (param.m_nShapeType != ShapeType::RoundRectangle)
        copy.m_vSize = CVector();
    return MakeOffsetRoundRectangle(m_aOutline[0], copy, dOffset, bFinish);
}

bool CCutOutPathGenerator::OffsetCircle(const CAbstractParamManager& param, double dOffset, bool bFinish)
{
    return OffsetRound(param, dOffset, bFinish);
}

bool CCutOutPathGenerator::OffsetEllipse(const CAbstractParamManager& param, double dOffset, bool bFinish)
{
    return OffsetRound(param, dOffset, bFinish);
}

bool CCutOutPathGenerator::OffsetRound(const CAbstractParamManager& param, double dOffset, bool bFinish)
{
    if (!HasPositiveRadii(param.m_vSize))
        return false;
    const double rx = param.m_vSize.x + dOffset, ry = param.m_vSize.y + dOffset;
    // One vanished radius is enough: radii 8 and 5 with offset -5 leave 3 and 0, hence no outline.
    if (!IsPositive(rx) || !IsPositive(ry)) {
        m_nOutlineCount = 0;
        return true;
    }
    m_nOutlineCount = 1;
    CAbstractParamManager copy = Reversed(param);
    // The ellipse gets the entered radii plus the offset, the circle the radii already grown;
    // handing over both would apply the offset twice.
    if (!IsEqual(rx, ry))
        return MakeEllipse(m_aOutline[0], copy, dOffset, bFinish);
    copy.m_vSize = CVector(rx, ry);
    return MakeCircle(m_aOutline[0], copy, bFinish, false);
}

bool CCutOutPathGenerator::CutContour(const CAbstractParamManager& p, CAbstractPostProcessor* pPost)
{
    if (m_aRoughContour.IsEmpty())
        return false;
    const CVector P0 = m_aRoughContour[0];
    const double z0 = p.m_vStart.z;
    const double bottom = z0 - p.m_dDepth;
    const double rp = p.m_dRoughZPitch, fp = p.m_dFinishZPitch, h = p.m_dToolUpHeight;
    // The job starts one roughing pitch higher than the clearance from which the ramps descend.
    const double above = z0 + h + rp;

    if (!pPost->BeginJob(p.m_vOrigin, At(P0, above), p.m_nRoughSpindle, p.m_dMaxXYSpeed, p.m_dMaxZSpeed,
                         p.m_nStockerNo))
        return false;

    // The first level is the work top itself; each ramp starts at the level before.
    for (int i = 0;; ++i) {
        // With the top at 0, depth 5 and pitch 2 the levels are 0, -2, -4 and, in place of -6, the
        // bottom at -5.
        const double z = z0 - i * rp;
        const bool last = IsGreaterOrEqual(bottom, z);
        const double level = last ? bottom : z;
        // The start height is taken from the unclipped level: in that example the last ramp starts
        // at -6 + 2 = -4, where the lap before ended. Starting from the clipped level would give
        // -3, in stock already removed.
        if (!RampDown(p, pPost, z + rp, level) || !CompleteLap(p, pPost, level))
            return false;
        if (last)
            break;
    }

    if (!m_aFinishContour.IsEmpty()) {
        if (p.m_nFinishSpindle != p.m_nRoughSpindle) {
            // Straight up first: roughing may end across the piece from the contour's first point.
            if (!pPost->TraverseTo(At(P0, above), above, p.m_dMaxXYSpeed, p.m_dMaxZSpeed) ||
                !pPost->SetSpindle(p.m_nFinishSpindle))
                return false;
        }
        // The same stepping with the finishing pitch. The approach height lies the tool-up height
        // above the level before: with the top at 0, pitch 3 and tool-up height 5, the pass at -3
        // is approached at 5.
        for (int j = 0;; ++j) {
            const double w = z0 - j * fp;
            const bool last = IsGreaterOrEqual(bottom, w);
            if (!FinishingPass(p, pPost, last ? bottom : w, w + h + fp))
                return false;
            if (last)
                break;
        }
    }
    return pPost->EndJob(p.m_dMaxZSpeed, p.m_nStockerNo);
}

bool CCutOutPathGenerator::RampDown(const CAbstractParamManager& p, CAbstractPostProcessor* pPost, double dFrom,
                                    double dTo)
{
    // The tangent and the descent loop below depend on this range, so it is tested here as well as
    // before the job.
    if (!IsPositive(p.m_dRampAngle) || p.m_dRampAngle > kMaxRampDegrees)
        return false;
    const TVArray<>& path = m_aRoughContour;
    const int n = path.GetSize();
    if (n == 0)
        return true;
    // Reset before any return that follows, so that after a straight plunge CompleteLap finds 0
    // and cuts the whole contour.
    m_nRampEndIndex = 0;
    const CVector P0 = path[0];
    // Clearance is measured from the work top, so a raised top is never crossed at traverse speed.
    const double clearance = p.m_vStart.z + p.m_dToolUpHeight;
    if (!pPost->TraverseTo(At(P0, clearance), clearance, p.m_dMaxXYSpeed, p.m_dMaxZSpeed))
        return false;

    // Measured first because the loop below loses height only along segments; with no length it
    // would never end.
    double lap = 0.0;
    for (int k = 1; k < n; ++k)
        lap += SegmentLength(path[k - 1], path[k]);
    // A contour that goes nowhere cannot be ramped along: it is plunged into like a point.
    if (!IsPositive(lap)) {
        return pPost->CutTo(At(P0, dFrom), p.m_dPlungeXYSpeed, p.m_dPlungeZSpeed) &&
               pPost->CutTo(At(P0, dTo), p.m_dPlungeXYSpeed * kSlowPlungeShare, p.m_dPlungeZSpeed * kSlowPlungeShare);
    }

    // Drop per millimetre travelled: 3 degrees gives about 0.052, so a descent of 2 takes some 38
    // mm of contour, over several laps if the contour is shorter.
    const double slope = std::tan(p.m_dRampAngle * PI / 180.0);
    double cur = dFrom;
    bool reached = false;
    // On the first lap base + k equals the index of the point arrived at. Each further lap adds n,
    // which pushes the index past the contour's end and so tells CompleteLap that the whole lap
    // was cut while descending.
    for (int base = 1; !reached; base += n) {
        if (!pPost->CutTo(At(P0, cur), p.m_dPlungeXYSpeed, p.m_dPlungeZSpeed))
            return false;
        // The lap goes on after the arrival, now at the target height, so the part behind the
        // arrival point needs no second cut.
        for (int k = 0; k + 1 < n; ++k) {
            if (!reached) {
                cur -= SegmentLength(path[k], path[k + 1]) * slope;
                if (IsGreaterOrEqual(dTo, cur)) {
                    m_nRampEndIndex = base + k;
                    // Clamped to the target, so the last sloping segment may be flatter than the
                    // ramp angle but never goes deeper.
                    cur = dTo;
                    reached = true;
                }
            }
            if (!pPost->CutTo(At(path[k + 1], cur), p.m_dPlungeXYSpeed, p.m_dPlungeZSpeed))
                return false;
        }
    }
    return true;
}

bool CCutOutPathGenerator::CompleteLap(const CAbstractParamManager& p, CAbstractPostProcessor* pPost, double dLevel)
{
    const int n = m_aRoughContour.GetSize();
    // For a contour of five points, arrival at point 2 on the first lap recuts points 0 to 2.
    // Arrival there on the second lap stores 7, which is not below 5, so all five are cut; 0 has
    // the same effect.
    const int count = m_nRampEndIndex > 0 && m_nRampEndIndex < n ? m_nRampEndIndex + 1 : n;
    for (int k = 0; k < count; ++k) {
        if (!pPost->CutTo(At(m_aRoughContour[k], dLevel), p.m_dRoughXYSpeed, p.m_dRoughZSpeed))
            return false;
    }
    return true;
}

// Relies on roughing having reached the bottom: the descent is a straight one at finishing feeds,
// with no ramp.
bool CCutOutPathGenerator::FinishingPass(const CAbstractParamManager& p, CAbstractPostProcessor* pPost, double dLevel,
                                         double dUpZ)
{
    // Down in the roughed slot, then sideways onto the finishing contour.
    const CVector P0 = m_aRoughContour[0];
    if (!pPost->TraverseTo(At(P0, dUpZ), dUpZ, p.m_dMaxXYSpeed, p.m_dMaxZSpeed) ||
        !pPost->CutTo(At(P0, dLevel), p.m_dFinishXYSpeed, p.m_dFinishZSpeed))
        return false;
    for (const CVector& pt : m_aFinishContour) {
        if (!pPost->CutTo(At(pt, dLevel), p.m_dFinishXYSpeed, p.m_dFinishZSpeed))
            return false;
    }
    return true;
}
