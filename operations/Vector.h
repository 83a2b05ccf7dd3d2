#pragma once

// A point, direction or size in millimetres. The radii of a circle or ellipse are a CVector whose
// x and y are the two radii.
class CVector
{
public:
    constexpr CVector() = default;
    constexpr CVector(double x_, double y_, double z_ = 0.0) : x(x_), y(y_), z(z_) {}

    constexpr CVector operator-(const CVector& b) const { return {x - b.x, y - b.y, z - b.z}; }
    constexpr bool operator==(const CVector&) const = default;

    // Scales to length 1; a vector of length zero within tolerance is left unchanged.
    void Normalize();

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

constexpr CVector operator+(const CVector& a, const CVector& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

inline CVector& operator+=(CVector& p, const CVector& d)
{
    p.x += d.x;
    p.y += d.y;
    p.z += d.z;
    return p;
}

// Turns p counter-clockwise about the origin by angle (radians); z is kept.
CVector& RotateZ(CVector& p, double angle);
