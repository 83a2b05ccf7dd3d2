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

// Levels of `pitch` down to `depth` stop at the bottom: the pitch positive, and no more levels than
// a job can hold.
inline bool HasFiniteLevels(double depth, double pitch)
{
    return IsPositive(pitch) && StepCount(std::max(depth, 0.0), pitch, kMaxLevels) != 0;
}

} // namespace PathMath
