#pragma once

#include "operations/AbstractParamManager.h"
#include "tests/support/JobChecker.h"

#include <algorithm>
#include <cmath>

// A cut-out shape as the tests see it: a rectangle (x0, y0)-(x1, y1) with corner radii (rx, ry), or
// a circle or ellipse about (x0, y0) with radii (rx, ry).
struct CutOutShape
{
    int type = ShapeType::Rectangle;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0, rx = 0, ry = 0;

    // Distance from the outline, positive outside the piece and negative inside.
    double SignedDistance(double x, double y) const
    {
        if (type == ShapeType::Circle || type == ShapeType::Ellipse)
            return EllipseDistance(x - x0, y - y0);
        // Corner arcs of unequal radii are close enough to circles of their smaller radius here.
        const double r = type == ShapeType::RoundRectangle ? std::max(0.0, std::min(rx, ry)) : 0.0;
        const double qx = std::fabs(x - (x0 + x1) / 2) - ((x1 - x0) / 2 - r);
        const double qy = std::fabs(y - (y0 + y1) / 2) - ((y1 - y0) / 2 - r);
        return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
    }

    // Points whose distance from the outline lies in [lo, hi].
    Region Band(double lo, double hi) const
    {
        return [*this, lo, hi](double x, double y) {
            const double d = SignedDistance(x, y);
            return d >= lo && d <= hi;
        };
    }

private:
    // Signed distance to the ellipse about the origin: the nearest of its points, found by a
    // coarse scan of the parameter and refined by golden-section search.
    double EllipseDistance(double px, double py) const
    {
        const auto d2 = [&](double t) { return std::pow(rx * std::cos(t) - px, 2) + std::pow(ry * std::sin(t) - py, 2); };
        constexpr int kScan = 32;
        double best = 0;
        for (int i = 1; i < kScan; ++i)
            if (d2(2 * M_PI * i / kScan) < d2(best))
                best = 2 * M_PI * i / kScan;
        double a = best - 2 * M_PI / kScan, b = best + 2 * M_PI / kScan;
        const double g = (std::sqrt(5.0) - 1) / 2;
        for (int i = 0; i < 32; ++i) {
            const double c = b - g * (b - a), e = a + g * (b - a);
            if (d2(c) < d2(e))
                b = e;
            else
                a = c;
        }
        const double d = std::sqrt(d2((a + b) / 2));
        const bool inside = (px * px) / (rx * rx) + (py * py) / (ry * ry) <= 1.0;
        return inside ? -d : d;
    }
};
