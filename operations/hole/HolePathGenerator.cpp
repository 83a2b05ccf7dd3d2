/*
 * Turns one hole record into tool moves in two stages: the Build methods lay out flat paths in the
 * member arrays, then the Cut methods replay those paths at chosen heights through the post
 * processor. Execute picks the branch: edge chamfer, long slot or round hole. The mode functions
 * derive from the radii and the allowance how much roughing a job needs. Builders and cutters
 * apply matching limits of their own, so a changed limit must change in all of them. A failed
 * write or outline travels back as false, and a milling job then stops before EndJob.
 */
#include "operations/hole/HolePathGenerator.h"

#include "common/Units.h"
#include "operations/AbstractParamManager.h"
#include "operations/AbstractPostProcessor.h"
#include "operations/PathMath.h"

#include <algorithm>
#include <cmath>
#include <utility>

using namespace PathMath;

namespace {

// Steepest helical descent of a clearing ring, and of the finishing circle (degrees).
constexpr double kRingHelixDegrees = 15.0;
constexpr double kFinishHelixDegrees = 10.0;
// Moves that enter material at a new pass run at this share of the feeds in force.
constexpr double kEntryShare = 1.0 / 5.0;
// Below this a dwell rounds to nothing and is left out.
constexpr double kMinDwell = 0.00002; // seconds
// Counts beyond these come only from absurd sizes; such a job is refused rather than run for ever.
constexpr double kMaxOutlines = 1.0e6;
constexpr double kMaxMoves = 1.0e7;

// Flat distance between the first two points, which callers multiply by the tangent of a ramp
// angle to get a drop per point. The angle holds along the whole path only if its segments are
// equally long. The path must have at least two points.
double ChordOf(const TVArray<>& path)
{
    return std::hypot(path[1].x - path[0].x, path[1].y - path[0].y);
}

// How many steps of `step` go down `span`; false when there are absurdly many.
bool FewEnoughSteps(double span, double step, double limit)
{
    // A negative span counts as zero. For a span of 10 and a step of 3 the count is 10 / 3 + 1,
    // about 4.3. The step is tested first, so a zero step is refused before the division.
    return step > 0.0 && std::max(span, 0.0) / step + 1.0 <= limit;
}

// Descends from `from` to `to` along the laps of a closed path, `step` lower at each point; the lap
// that reaches `to` runs on at that height back to its last point before the start.
bool HelixDown(const TVArray<>& path, CAbstractPostProcessor* pPost, double from, double to, double step,
               double xySpeed, double zSpeed)
{
    // The last point of a closed path repeats the first, so a lap has n - 1 drops and the loop
    // below ends at point n - 2. Callers must pass at least two points, since the limit divides by
    // n - 1.
    const int n = path.GetSize();
    const double lap = step * (n - 1);
    if (!FewEnoughSteps(from - to, lap, kMaxMoves / (n - 1)))
        return false;
    for (int c = 0;; ++c) {
        bool last = false;
        for (int i = 0; i <= n - 2; ++i) {
            // The height comes from the lap and point numbers, not from a running sum, so rounding
            // does not build up. With 5 points, a step of 0.5 and a descent from 1 to 0, the
            // heights are 1, 0.5, 0 and 0.
            double z = from - c * lap - i * step;
            if (IsLessOrEqual(z, to)) {
                z = to;
                last = true;
            }
            if (!pPost->CutTo(At(path[i], z), xySpeed, zSpeed))
                return false;
        }
        // The lap ends one point short of closing. The caller adds a closing move or a full level
        // lap; only the lap removes the slope left by the descent.
        if (last)
            return true;
    }
}

bool CutAlong(const TVArray<>& path, CAbstractPostProcessor* pPost, double z, double xySpeed, double zSpeed)
{
    for (const CVector& pt : path) {
        if (!pPost->CutTo(At(pt, z), xySpeed, zSpeed))
            return false;
    }
    return true;
}

// The round hole a record stands for: a slot no longer than it is wide is the circle of its end radius.
CAbstractParamManager RoundHoleOf(const CAbstractParamManager& param)
{
    // The round-hole methods read the radius from m_vSize.x, so a short slot must have its end
    // radius moved there.
    CAbstractParamManager hole(param);
    const double x = param.m_nShapeType == ShapeType::Slot ? param.m_vSize.y : param.m_vSize.x;
    hole.m_vSize = CVector(x, x);
    return hole;
}

CAbstractParamManager WithCircle(const CAbstractParamManager& param, double radius)
{
    CAbstractParamManager copy;
    copy.Copy(param);
    copy.m_vSize = CVector(radius, radius);
    return copy;
}

CAbstractParamManager WithSlot(const CAbstractParamManager& param, double endRadius, double length)
{
    // The length is measured end to end, so callers add twice the end radius to the straight part.
    CAbstractParamManager copy;
    copy.Copy(param);
    copy.m_vSize = CVector(0.0, endRadius);
    copy.m_dWidth = length;
    return copy;
}

// A round hole cut by its finishing circle alone (mode 2) whose circle leaves a core standing in the
// middle: the hole is more than two tools wide.
bool LeavesCore(const CAbstractParamManager& p)
{
    // The finishing circle runs at R - r and clears inward to R - 2r. With r = 2, R = 5 and an
    // allowance of 2.5 the mode is 2, and a core of radius 1 would be left.
    const double R = p.m_vSize.x, r = p.m_dToolRadius;
    return CHolePathGenerator::RoundHoleMode(p) == 2 && IsGreater(R, 2.0 * r);
}

bool IsLongSlot(const CAbstractParamManager& p)
{
    // A width of 20 with an end radius of 4 leaves a straight part of 12. Without a straight part
    // the record is cut as a round hole.
    return p.m_nShapeType == ShapeType::Slot && !IsLessOrEqual(p.m_dWidth - 2.0 * p.m_vSize.y, 0.0);
}

// The allowance reaches the bottom: nothing is left to rough.
bool IsFull(const CAbstractParamManager& p)
{
    return IsGreaterOrEqual(p.m_dRoughAllowance, p.m_dDepth);
}

// Whether every loop of the job ends: positive tool, steps and ramp, an allowance that stays above
// the bottom, and level counts a job can hold.
bool HasFiniteJob(const CAbstractParamManager& p)
{
    if (!IsPositive(p.m_dToolRadius) || !IsPositive(p.m_dRoughZPitch) || !IsPositive(p.m_dFinishZPitch) ||
        !IsPositive(p.m_dRampAngle) || IsGreater(0.0, p.m_dRoughAllowance))
        return false;
    // Passes further apart than the tool is wide would leave a ring of stock between them.
    if (!p.m_bDrillMode && (!IsBridgedByTool(p.m_dRoughAllowance, p.m_dToolRadius) ||
                            !IsBridgedByTool(p.m_dRoughXYPitch, p.m_dToolRadius)))
        return false;
    // Levels are counted over the full depth, which also covers the roughing passes that stop an
    // allowance higher.
    return FewEnoughSteps(p.m_dDepth, p.m_dRoughZPitch, kMaxLevels) &&
           FewEnoughSteps(p.m_dDepth, p.m_dFinishZPitch, kMaxLevels);
}

} // namespace

CHolePathGenerator::~CHolePathGenerator()
{
    Clear();
}

void CHolePathGenerator::Clear()
{
    m_aEntryPath.RemoveAll();
    m_aClearPaths.RemoveAll();
    m_aFinishPath.RemoveAll();
}

bool CHolePathGenerator::AddClearPath(TVArray<>&& path)
{
    return m_aClearPaths.Add(std::move(path));
}

bool CHolePathGenerator::Execute(CAbstractParamManager* pParam, CAbstractPostProcessor* pPost)
{
    // Paths of an earlier run must go first, because the cutters take a filled path as one that
    // this job needs.
    Clear();
    // The chamfer branches off before the checks on pitches and ramp angle, so those limits do not
    // hold it back.
    if (pParam->m_bChamferEdge)
        return ChamferWithVTool(pParam, pPost, true);
    if (!HasFiniteJob(*pParam))
        return false;
    if (IsLongSlot(*pParam))
        return BuildSlot(*pParam) && CutSlot(*pParam, pPost);
    const CAbstractParamManager hole = RoundHoleOf(*pParam);
    return BuildRoundHole(hole) && CutRoundHole(hole, pPost);
}

bool CHolePathGenerator::MakeOutline(CAbstractParamManager* pParam, double dOffset, bool bFinish)
{
    const CAbstractParamManager& p = *pParam;
    double radius;
    switch (p.m_nShapeType) {
    case ShapeType::Circle:
        radius = p.m_vSize.x + dOffset;
        break;
    case ShapeType::Slot:
        radius = p.m_vSize.y + dOffset;
        break;
    default:
        return false;
    }
    // An inward offset past the centre leaves nothing to chamfer along; one that just reaches it
    // leaves the centre, or a slot's centre line.
    if (IsNegative(radius)) {
        m_nOutlineCount = 0;
        return true;
    }
    m_nOutlineCount = 1;
    // The offset leaves the straight part alone, because length and width grow alike. A slot 30
    // long with end radius 5 and an offset of -2 gets end radius 3 and length 20 + 6 = 26.
    const double straight = p.m_nShapeType == ShapeType::Slot ? p.m_dWidth - 2.0 * p.m_vSize.y : 0.0;
    if (!IsPositive(radius)) {
        if (!IsPositive(straight))
            return MakePoint(m_aOutline[0], p);
        CAbstractParamManager line(p);
        line.m_vStart = CVector(p.m_vStart.x - straight / 2.0, p.m_vStart.y);
        line.m_vEnd = CVector(p.m_vStart.x + straight / 2.0, p.m_vStart.y);
        return MakeLine(m_aOutline[0], line, true);
    }
    if (IsPositive(straight))
        return MakeSlot(m_aOutline[0], WithSlot(p, radius, straight + 2.0 * radius), bFinish);
    return MakeCircle(m_aOutline[0], WithCircle(p, radius), bFinish, false);
}

int CHolePathGenerator::RoundHoleMode(const CAbstractParamManager& p)
{
    const double R = p.m_vSize.x, r = p.m_dToolRadius;
    // g is the radius of the outermost roughing path, on which the tool's edge stays one allowance
    // short of the wall. With r = 4 the limits below are 1, 2 and 6: g = 0.5 gives mode 2, 1.5
    // mode 3, 5.5 mode 4 and 7.5 mode 5.
    const double g = R - p.m_dRoughAllowance - r;
    if (p.m_bDrillMode || IsEqual(R, r))
        return 1;
    if (IsLessOrEqual(g, std::min(r / 2.0, 1.0)))
        return 2;
    // This case needs r above 2. For a smaller tool both limits equal r / 2, and mode 2 has
    // already taken it.
    if (IsLessOrEqual(g, r / 2.0))
        return 3;
    // Up to 1.5r one ring is enough: the entry circle at r / 2 has cleared out to 1.5r, so the
    // ring widens the pocket by r at most.
    return IsLessOrEqual(g, 1.5 * r) ? 4 : 5;
}

int CHolePathGenerator::SlotMode(const CAbstractParamManager& p)
{
    const double ry = p.m_vSize.y, r = p.m_dToolRadius;
    // d is the distance of the outermost roughing path from the centre line. With ry = 5 and r =
    // 3, an allowance of 2.5 gives d = -0.5 and mode 2, 2 gives 0 and mode 3, and 0.5 gives 1.5
    // and mode 4.
    const double d = ry - p.m_dRoughAllowance - r;
    if (IsEqual(ry, r))
        return 1;
    if (IsEqual(d, 0.0))
        return 3;
    return IsGreater(0.0, d) ? 2 : 4;
}

bool CHolePathGenerator::BuildRoundHole(const CAbstractParamManager& param)
{
    Clear();
    // This return comes before the size tests, because a drilled hole takes its size from the
    // drill and needs no path.
    if (param.m_bDrillMode)
        return true;
    const double R = param.m_vSize.x, r = param.m_dToolRadius;
    if (IsGreater(r, R))
        return false;
    // A tool that fills the hole has no sideways path to follow; RoundHoleMode sends this case to
    // pecking.
    if (IsEqual(R, r))
        return true;
    const double g = R - param.m_dRoughAllowance - r;
    if (!MakeCircle(m_aFinishPath, WithCircle(param, R - r), true, false))
        return false;
    if (IsGreater(g, std::min(r / 2.0, 1.0))) {
        TVArray<> clearing;
        bool built;
        if (IsGreater(g, r / 2.0) && !IsLessOrEqual(g, 1.5 * r)) {
            CAbstractParamManager spiral;
            spiral.Copy(param);
            // The spiral takes its two radii from m_vSize: r / 2, where the entry circle runs, and
            // g.
            spiral.m_vSize = CVector(r / 2.0, g);
            built = MakeSpiral(clearing, spiral, false);
        } else {
            built = MakeCircle(clearing, WithCircle(param, g), false, false);
        }
        if (!built || !AddClearPath(std::move(clearing)))
            return false;
    }
    // The entry circle is built when the clearing path lies outside r / 2 or the finishing circle
    // would leave a core. A smaller ring serves as its own entry.
    if (IsGreater(g, r / 2.0) || LeavesCore(param))
        return MakeCircle(m_aEntryPath, WithCircle(param, r / 2.0), false, true);
    return true;
}

bool CHolePathGenerator::BuildSlot(const CAbstractParamManager& param)
{
    Clear();
    const double ry = param.m_vSize.y, r = param.m_dToolRadius, A = param.m_dRoughAllowance;
    const double s = param.m_dWidth - 2.0 * ry;
    if (IsGreater(r, ry) || IsGreater(0.0, ry))
        return false;

    // The centre line joins the centres of the two end arcs. For a width of 30 and an end radius
    // of 5 it reaches 10 to either side of the start point.
    CAbstractParamManager line;
    line.Copy(param);
    line.m_vStart = CVector(param.m_vStart.x - s / 2.0, param.m_vStart.y);
    line.m_vEnd = CVector(param.m_vStart.x + s / 2.0, param.m_vStart.y);
    if (!MakeLine(m_aEntryPath, line, false))
        return false;

    // A tool as wide as the slot cuts both walls from the centre line, so no contour is built.
    if (ry - r > 2.0 * TOLERANCE &&
        !MakeSlot(m_aFinishPath, WithSlot(param, ry - r, 2.0 * (ry - r) + s), true))
        return false;

    const double d = ry - A - r;
    if (!(d > 2.0 * TOLERANCE))
        return true;
    // The bound on d / pitch also keeps the cast to int below in range.
    const double pitch = param.m_dRoughXYPitch;
    if (!IsPositive(pitch) || d / pitch > kMaxOutlines)
        return false;
    // The outlines start one pitch out, since the centre line is cut separately, and the last one
    // is pulled in to d. With d = 2.5 and a pitch of 1 they lie at 1, 2 and 2.5.
    const int k = static_cast<int>(std::ceil(d / pitch));
    for (int i = 1; i <= k; ++i) {
        double p = i * pitch;
        if (IsGreaterOrEqual(p, d))
            p = d;
        TVArray<> outline;
        if (!MakeSlot(outline, WithSlot(param, p, 2.0 * p + s), false) || !AddClearPath(std::move(outline)))
            return false;
    }
    return true;
}

bool CHolePathGenerator::CutRoundHole(const CAbstractParamManager& p, CAbstractPostProcessor* pPost)
{
    const int mode = RoundHoleMode(p);
    // Pecking stays at the centre whatever the radii, so mode 1 is exempt from this test.
    if (mode != 1 && IsGreater(p.m_dToolRadius, p.m_vSize.x))
        return false;
    // The same allowance serves the wall and the floor, so roughing stops at B + A and finishing
    // takes the rest down to B.
    const double z0 = p.m_vStart.z, B = z0 - p.m_dDepth, A = p.m_dRoughAllowance;
    const double rp = p.m_dRoughZPitch, fp = p.m_dFinishZPitch;
    const bool full = IsFull(p);
    // Approach heights stay above the real work top even when nothing is left to rough.
    const double approach = z0 + (mode >= 3 ? rp : fp);
    const CVector S = At(p.m_vStart, approach);

    // Mode 2 only finishes and therefore starts at the finishing spindle speed; the other modes
    // start with roughing or pecking.
    if (!pPost->BeginJob(p.m_vOrigin, At(S, z0 + std::max(approach - z0, p.m_dToolUpHeight)),
                         mode == 2 ? p.m_nFinishSpindle : p.m_nRoughSpindle, p.m_dMaxXYSpeed, p.m_dMaxZSpeed,
                         p.m_nStockerNo))
        return false;
    if (!pPost->CutTo(S, p.m_dPlungeXYSpeed, p.m_dPlungeZSpeed))
        return false;

    if (mode == 1 && !Drill(p, pPost))
        return false;

    if (!full && mode == 3 && !ClearRing(p, pPost, z0 + rp, B + A, false))
        return false;
    if (!full && mode >= 4) {
        for (int i = 0;; ++i) {
            // Each pass starts at the height the one before it reached. With the top at 0, a depth
            // of 10, a pitch of 4 and an allowance of 0.5, the passes run at 0, -4, -8 and -9.5.
            const double level = z0 - i * rp;
            const bool last = IsLessOrEqual(level, B + A);
            const double Z = last ? B + A : level;
            if (!EntryHelix(p, pPost, level + rp, Z) || !ClearRing(p, pPost, Z, Z, false))
                return false;
            if (last)
                break;
        }
    }

    // The tool goes back above the work before the spindle speed changes, so the change does not
    // happen in the cut.
    if (mode >= 3 && p.m_nFinishSpindle != p.m_nRoughSpindle) {
        if (!pPost->CutTo(S, p.m_dMaxXYSpeed, p.m_dMaxZSpeed) || !pPost->SetSpindle(p.m_nFinishSpindle))
            return false;
    }
    // A hole only finished is cut from the top whatever the allowance, so it is never left uncut;
    // a core its circle leaves in the middle is taken first by a helix down the middle.
    if (mode == 2 && LeavesCore(p) &&
        (!EntryHelix(p, pPost, z0 + fp, B) ||
         !CutAlong(m_aEntryPath, pPost, B, p.m_dPlungeXYSpeed, p.m_dPlungeZSpeed)))
        return false;
    if (mode == 2 && !FinishHelix(p, pPost, z0 + fp, B))
        return false;
    // The wall comes down to B + A first, then the floor is taken to B from the middle outwards,
    // and a last level lap finishes the wall at the floor. When the allowance is no less than the
    // depth, B + A is at or above the work top and these floor passes take the whole depth.
    if (mode >= 3) {
        if (!full && !FinishHelix(p, pPost, z0 + fp, B + A))
            return false;
        if (mode >= 4 && !EntryHelix(p, pPost, B + A, B))
            return false;
        if (!ClearRing(p, pPost, mode == 3 ? B + A : B, B, true) || !FinishHelix(p, pPost, B, B))
            return false;
    }
    return pPost->EndJob(p.m_dMaxZSpeed, p.m_nStockerNo);
}

bool CHolePathGenerator::Drill(const CAbstractParamManager& p, CAbstractPostProcessor* pPost)
{
    const bool dwell = p.m_dDwellTime > kMinDwell;
    const double z0 = p.m_vStart.z, B = z0 - p.m_dDepth;
    const double above = z0 + std::max(p.m_dRoughZPitch, p.m_dToolUpHeight);
    const double xy = p.m_dRoughXYSpeed, zs = p.m_dRoughZSpeed;
    if (!pPost->TraverseTo(At(p.m_vStart, above), above, p.m_dMaxXYSpeed, p.m_dMaxZSpeed))
        return false;
    for (int i = 0;; ++i) {
        // The first peck only reaches the work top. With the top at 0, a depth of 5 and a pitch of
        // 2, the pecks end at 0, -2, -4 and -5.
        double z = z0 - i * p.m_dRoughZPitch;
        const bool last = IsLessOrEqual(z, B);
        if (last)
            z = B;
        if (!pPost->CutTo(At(p.m_vStart, z), xy, zs) || (dwell && !pPost->Dwell(p.m_dDwellTime)))
            return false;
        // Back out to clear the chips, then a zero dwell.
        if (!pPost->CutTo(At(p.m_vStart, z0 + p.m_dToolUpHeight), xy, zs) || (dwell && !pPost->Dwell(0.0)))
            return false;
        // Tested after the retract, so the tool is out of the hole after the last peck as well.
        if (last)
            return true;
    }
}

bool CHolePathGenerator::EntryHelix(const CAbstractParamManager& p, CAbstractPostProcessor* pPost, double from,
                                    double to)
{
    const double a = Radians(p.m_dRampAngle);
    if (!IsPositive(a))
        return false;
    const int n = m_aEntryPath.GetSize();
    // A missing entry path means there is nothing to cut, which counts as success.
    if (n < 2)
        return true;
    // The drop from point to point follows the ramp angle along one segment of the circle.
    // HelixDown stops one point short, so the move after it closes the circle.
    const double step = ChordOf(m_aEntryPath) * std::tan(a);
    return HelixDown(m_aEntryPath, pPost, from, to, step, p.m_dPlungeXYSpeed, p.m_dPlungeZSpeed) &&
           pPost->CutTo(At(m_aEntryPath[n - 1], to), p.m_dPlungeXYSpeed, p.m_dPlungeZSpeed);
}

bool CHolePathGenerator::ClearRing(const CAbstractParamManager& p, CAbstractPostProcessor* pPost, double from,
                                   double to, bool bFinish)
{
    const double r = p.m_dToolRadius;
    const double g = p.m_vSize.x - p.m_dRoughAllowance - r;
    // The limit is the one BuildRoundHole uses for a clearing path; without such a path this step
    // counts as done.
    if (!IsGreater(g, std::min(r / 2.0, 1.0)) || m_aClearPaths.IsEmpty() || m_aClearPaths[0]->GetSize() < 2)
        return true;
    const TVArray<>& ring = *m_aClearPaths[0];
    const int n = ring.GetSize();
    const double xy = p.m_dRoughXYSpeed, zs = p.m_dRoughZSpeed;
    if (!pPost->CutTo(At(p.m_vStart, from), xy, zs))
        return false;
    // A ring inside the tool's own radius is entered along itself.
    if (IsLessOrEqual(g, r / 2.0)) {
        // The smaller of two drops wins: the finishing pitch spread over one lap, or the helix
        // angle along one segment. With 36 segments and a pitch of 1.8 a point drops 0.05 at most.
        const double step = std::min(p.m_dFinishZPitch / (n - 1), ChordOf(ring) * std::tan(Radians(kRingHelixDegrees)));
        if (!HelixDown(ring, pPost, from, to, step, xy * kEntryShare, zs * kEntryShare))
            return false;
    }
    // A ring entered by a helix still has a sloping floor, which this level lap removes. The tool
    // then returns to the centre, away from the wall.
    return CutAlong(ring, pPost, to, bFinish ? p.m_dFinishXYSpeed : xy, bFinish ? p.m_dFinishZSpeed : zs) &&
           pPost->CutTo(At(p.m_vStart, to), xy, zs);
}

bool CHolePathGenerator::FinishHelix(const CAbstractParamManager& p, CAbstractPostProcessor* pPost, double from,
                                     double to)
{
    const double R = p.m_vSize.x, r = p.m_dToolRadius;
    if (IsGreater(r, R))
        return false;
    if (IsEqual(R, r))
        return true;
    // Must agree with the limit for a clearing path in BuildRoundHole, since it decides whether
    // the descent runs at full feed.
    const bool roughed = IsGreater(R - p.m_dRoughAllowance - r, std::min(r / 2.0, 1.0));
    // With equal heights the helix is left out and only the level lap is cut, as CutRoundHole asks
    // for at the bottom.
    const bool descend = from - to > 2.0 * TOLERANCE;
    const int n = m_aFinishPath.GetSize();
    if (n < 2)
        return true;
    const double xy = p.m_dFinishXYSpeed, zs = p.m_dFinishZSpeed;
    if (!pPost->CutTo(At(p.m_vStart, from), xy, zs))
        return false;
    if (descend) {
        // Without roughing the circle's whole width is new material.
        const double share = roughed ? 1.0 : kEntryShare;
        const double step =
            std::min(p.m_dFinishZPitch / (n - 1), ChordOf(m_aFinishPath) * std::tan(Radians(kFinishHelixDegrees)));
        if (!HelixDown(m_aFinishPath, pPost, from, to, step, xy * share, zs * share))
            return false;
    }
    return CutAlong(m_aFinishPath, pPost, to, xy, zs) && pPost->CutTo(At(p.m_vStart, to), xy, zs);
}

bool CHolePathGenerator::CutSlot(const CAbstractParamManager& p, CAbstractPostProcessor* pPost)
{
    // SlotZigZag and SlotContour index the centre line without checking its size, so both ends
    // must exist here.
    if (m_aEntryPath.GetSize() < 2 || IsGreater(p.m_dToolRadius, p.m_vSize.y))
        return false;
    const int mode = SlotMode(p);
    const double z0 = p.m_vStart.z, B = z0 - p.m_dDepth, A = p.m_dRoughAllowance;
    const double rp = p.m_dRoughZPitch, fp = p.m_dFinishZPitch;
    const bool full = IsFull(p);
    // Approach heights stay above the real work top even when nothing is left to rough.
    const double approach = z0 + (mode >= 3 ? rp : fp);
    const CVector P0 = At(m_aEntryPath[0], approach);

    if (!pPost->BeginJob(p.m_vOrigin, At(P0, z0 + std::max(approach - z0, p.m_dToolUpHeight)),
                         mode <= 2 ? p.m_nFinishSpindle : p.m_nRoughSpindle, p.m_dMaxXYSpeed, p.m_dMaxZSpeed,
                         p.m_nStockerNo))
        return false;
    if (!pPost->CutTo(P0, p.m_dPlungeXYSpeed, p.m_dPlungeZSpeed))
        return false;

    if (!full && mode >= 3) {
        // In mode 3 the centre line is the whole roughing cut and runs at a share of the roughing
        // feeds. In mode 4 it only opens the way for the rings, at the plunge feeds.
        const double xy = mode == 3 ? p.m_dRoughXYSpeed * kEntryShare : p.m_dPlungeXYSpeed;
        const double zs = mode == 3 ? p.m_dRoughZSpeed * kEntryShare : p.m_dPlungeZSpeed;
        for (int i = 0;; ++i) {
            const double level = z0 - i * rp;
            const bool last = IsLessOrEqual(level, B + A);
            const double Z = last ? B + A : level;
            if (!SlotZigZag(p, pPost, level + rp, Z, xy, zs, false) || (mode == 4 && !SlotRings(p, pPost, Z, false)))
                return false;
            if (last)
                break;
        }
    }

    if (mode >= 3 && p.m_nFinishSpindle != p.m_nRoughSpindle) {
        if (!pPost->CutTo(P0, p.m_dMaxXYSpeed, p.m_dMaxZSpeed) || !pPost->SetSpindle(p.m_nFinishSpindle))
            return false;
    }
    if (!full) {
        for (int j = 0;; ++j) {
            // With the top at 0, a depth of 6, a pitch of 2 and an allowance of 0.5, W takes 0,
            // -2, -4 and -5.5. The floor at -6 follows after the loop.
            const double level = z0 - j * fp;
            const bool last = IsLessOrEqual(level, B + A);
            const double W = last ? B + A : level;
            // Without roughing the centre line is cleared level by level with the finishing.
            if (mode <= 2 && !SlotZigZag(p, pPost, level + fp, W, 0.0, 0.0, true))
                return false;
            // SlotContour starts on the centre line at this height, so the roughing or the zigzag
            // above must have cut it first.
            if (mode >= 2 && !SlotContour(p, pPost, W))
                return false;
            if (last)
                break;
        }
    }
    // The floor goes in the order centre line, rings, wall, each opening room for the next. With a
    // full allowance both loops above are skipped and this step cuts the whole depth. The zero
    // feeds are not used, because bFinish makes SlotZigZag set its own.
    if (!SlotZigZag(p, pPost, B + A, B, 0.0, 0.0, true) || (mode == 4 && !SlotRings(p, pPost, B, true)) ||
        (mode >= 2 && !SlotContour(p, pPost, B)))
        return false;
    return pPost->EndJob(p.m_dMaxZSpeed, p.m_nStockerNo);
}

bool CHolePathGenerator::SlotZigZag(const CAbstractParamManager& p, CAbstractPostProcessor* pPost, double from,
                                    double to, double xySpeed, double zSpeed, bool bFinish)
{
    const double pitch = bFinish ? p.m_dFinishZPitch : p.m_dRoughZPitch;
    if (bFinish) {
        xySpeed = p.m_dFinishXYSpeed * kEntryShare;
        zSpeed = p.m_dFinishZSpeed * kEntryShare;
    }
    const CVector P0 = m_aEntryPath[0], P1 = m_aEntryPath[1];
    // The drop per stroke follows the ramp angle but is held to one pitch. A line of 20 at 3
    // degrees would give about 1.05, so a pitch of 1 wins, and a descent from 0 to -2.5 reaches
    // -1, -2 and -2.5.
    double drop = ChordOf(m_aEntryPath) * std::tan(Radians(p.m_dRampAngle));
    if (IsGreaterOrEqual(drop, pitch))
        drop = pitch;
    if (!FewEnoughSteps(from - to, drop, kMaxMoves))
        return false;
    if (!pPost->TraverseTo(At(P0, from), from + p.m_dToolUpHeight, p.m_dMaxXYSpeed, p.m_dMaxZSpeed))
        return false;
    for (int k = 0;; ++k) {
        const double top = from - k * drop;
        double low = top - drop;
        const bool last = IsLessOrEqual(low, to);
        if (last)
            low = to;
        // The tool ramps down to P1 and comes back level to P0, so each round leaves a flat floor
        // and ends where the next one starts. With equal heights this is one level round trip.
        if (!pPost->CutTo(At(P0, top), xySpeed, zSpeed) || !pPost->CutTo(At(P1, low), xySpeed, zSpeed) ||
            !pPost->CutTo(At(P0, low), xySpeed, zSpeed))
            return false;
        if (last)
            return true;
    }
}

bool CHolePathGenerator::SlotContour(const CAbstractParamManager& p, CAbstractPostProcessor* pPost, double z)
{
    const double xy = p.m_dFinishXYSpeed, zs = p.m_dFinishZSpeed;
    const CVector P0 = m_aEntryPath[0];
    if (!pPost->CutTo(At(P0, z), xy, zs))
        return false;
    for (int k = 0; k < m_aFinishPath.GetSize(); ++k) {
        // Only the first move, from the centre line out into the wall stock, is slowed; the rest
        // follows the contour at the full finishing feed.
        const double share = k == 0 ? kEntryShare : 1.0;
        if (!pPost->CutTo(At(m_aFinishPath[k], z), xy * share, zs * share))
            return false;
    }
    return pPost->CutTo(At(P0, z), xy, zs);
}

bool CHolePathGenerator::SlotRings(const CAbstractParamManager& p, CAbstractPostProcessor* pPost, double z,
                                   bool bFinish)
{
    const double xy = bFinish ? p.m_dFinishXYSpeed : p.m_dRoughXYSpeed;
    const double zs = bFinish ? p.m_dFinishZSpeed : p.m_dRoughZSpeed;
    // The outlines run from the innermost out, so each cuts at most one pitch beyond the one
    // before. The tool stays at z between them, so the centre line must already be cut to that
    // height.
    for (int i = 0; i < m_aClearPaths.GetSize(); ++i) {
        const TVArray<>& outline = *m_aClearPaths[i];
        for (int k = 0; k < outline.GetSize(); ++k) {
            const double share = k == 0 ? kEntryShare : 1.0;
            if (!pPost->CutTo(At(outline[k], z), xy * share, zs * share))
                return false;
        }
    }
    return true;
}
