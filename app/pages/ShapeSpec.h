#pragma once

#include "operations/Vector.h"

// What the shape pages' combo boxes offer: each entry stands for its string id.
namespace ShapeSpec {
constexpr int TwoCorners = 1306;     // a rectangle by its lower-left and upper-right corners
constexpr int CornerAndSides = 1307; // by its lower-left corner, width and length
constexpr int CentreAndSides = 1308; // by its centre, width and length
constexpr int Circle = 1309;
constexpr int Ellipse = 1310;
} // namespace ShapeSpec

namespace SizeSpec {
constexpr int Diameter = 1311;
constexpr int Radius = 1312;
} // namespace SizeSpec

// A diameter typed becomes a radius; half a side is the distance from the centre.
inline double HalfValue(double x)
{
    return x * 0.5;
}

// A shape in the plan as the Pocket, CutOut and Surface pages take it, in millimetres: a rectangle
// by two corners, by its lower-left corner and sides or by its centre and sides, or a circle (by its
// centre and diameter or radius) or an ellipse (by its centre and sides).
struct CPlanShape
{
    bool round = false; // a circle or ellipse, else a rectangle
    CVector lowerLeft;
    CVector upperRight;
    CVector centre;
    double width = 0.0;
    double length = 0.0;
    double size = 0.0; // the circle's diameter or radius

    // The lower-left corner (given, or the centre less half the sides); a round shape's centre.
    CVector Start(int spec) const
    {
        if (round)
            return centre;
        if (spec == ShapeSpec::CentreAndSides)
            return {centre.x - HalfValue(width), centre.y - HalfValue(length)};
        return lowerLeft;
    }
    // The upper-right corner; zero for a round shape or a spec that is no rectangle.
    CVector End(int spec) const
    {
        if (round)
            return {};
        switch (spec) {
        case ShapeSpec::TwoCorners:
            return upperRight;
        case ShapeSpec::CornerAndSides:
        case ShapeSpec::CentreAndSides:
            return Start(spec) + CVector(width, length);
        default:
            return {};
        }
    }
    // The centre of a rectangle given by it, else zero.
    CVector Centre(int spec) const
    {
        return !round && spec == ShapeSpec::CentreAndSides ? centre : CVector();
    }
    // The radii of a round shape: a circle's radius twice, or half the ellipse's sides.
    CVector Radii(int spec, int sizeSpec) const
    {
        if (spec == ShapeSpec::Circle) {
            const double r = sizeSpec == SizeSpec::Diameter ? HalfValue(size) : size;
            return {r, r};
        }
        return {HalfValue(width), HalfValue(length)};
    }
};
