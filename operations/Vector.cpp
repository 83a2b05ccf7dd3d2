/*
 * Normalises and rotates vectors in place.
 */
#include "operations/Vector.h"

#include "common/Units.h"

#include <cmath>

void CVector::Normalize()
{
    const double length = std::sqrt(x * x + y * y + z * z);
    if (IsEqual(length, 0.0))
        return;
    x /= length;
    y /= length;
    z /= length;
}

CVector& RotateZ(CVector& p, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // Both results use the old coordinates, so neither is stored early: (1, 0) turned by PI / 2
    // gives about (0, 1).
    const double x = p.x * c - p.y * s;
    const double y = p.x * s + p.y * c;
    p.x = x;
    p.y = y;
    return p;
}
