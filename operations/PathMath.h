#pragma once

#include "common/Units.h"
#include "operations/Vector.h"

#include <algorithm>
#include <cmath>

// Small numeric helpers of the path generators. Signs and comparisons use the shared tolerance.
namespace PathMath {

// Level and ring counts beyond this come only from absurd pitches; such a job is refused rather
// than run for ever.
constexpr double kMaxLevels = 1.0e6;

inline bool IsGreaterOrEqual(double a, double b)
{
    return IsGreater(a, b) || IsEqual(a, b);
}

inline bool IsPositive(double v)
{
    return IsGreater(v, 0.0);
}

inline bool IsNegative(double v)
{
    return IsGreater(0.0, v);
}

// Both radii of a size.
inline bool HasPositiveRadii(const CVector& size)
{
    return IsPositive(size.x) && IsPositive(size.y);
}

inline double Radians(double degrees)
{
    return degrees * PI / 180.0;
}

// The plan position of pt at height z.
inline CVector At(const CVector& pt, double z)
{
    return {pt.x, pt.y, z};
}

// How many steps of `step` cover `span` from its first position; 0 when the count is absurd.
inline int StepCount(double span, double step, double limit)
{
    const double n = std::floor(span / step) + 1.0;
    if (!(n >= 1.0) || n > limit)
        return 0;
    return static_cast<int>(n);
}

// A flat tool of `radius` bridges the gap between neighbouring passes, or between the wall pass and the
// first ring beside an allowance, only up to its diameter; wider leaves stock standing.
inline bool IsBridgedByTool(double gap, double radius)
{
    return !IsGreater(gap, 2.0 * radius);
}

// Tool passes along two nested rectangles with sharp corners leave stock between their corners once
// they lie further apart than this many tool radii (1 + 1/sqrt 2).
constexpr double kRectCornerReach = 1.70710678118654752;

// Whether nested rings around a pocket or area leave stock standing that a pass along its medial axis
// must take: the widest gap between neighbouring rings (with sharp-cornered rings, `corneredGap`)
// exceeds what a tool of `radius` on either ring reaches, or the innermost ring stops more than the
// radius short of the middle (`middleGap`).
inline bool RingsLeaveStock(double middleGap, double widestGap, double corneredGap, double radius)
{
    return IsGreater(middleGap, radius) || IsGreater(widestGap, radius) ||
           IsGreater(corneredGap, kRectCornerReach * radius);
}

// Levels of `pitch` down to `depth` stop at the bottom: the pitch positive, and no more levels than
// a job can hold.
inline bool HasFiniteLevels(double depth, double pitch)
{
    return IsPositive(pitch) && StepCount(std::max(depth, 0.0), pitch, kMaxLevels) != 0;
}

} // namespace PathMath
