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
        // By symmetry, the quarter of the outline nearest the point: a straight side up, a straight
        // side across and the elliptic arc of the corner between them.
        const double hx = (x1 - x0) / 2, hy = (y1 - y0) / 2;
        const double qx = std::fabs(x - (x0 + x1) / 2), qy = std::fabs(y - (y0 + y1) / 2);
        const bool rounded = type == ShapeType::RoundRectangle && rx > 0 && ry > 0;
        const double ax = rounded ? rx : 0, ay = rounded ? ry : 0;
        const double cx = hx - ax, cy = hy - ay; // the corner arc's centre
        const double side = std::min(std::hypot(qx - hx, std::max(qy - cy, 0.0)), std::hypot(std::max(qx - cx, 0.0), qy - hy));
        const double arc = rounded ? ArcDistance(qx - cx, qy - cy) : side;
        const bool inside = qx <= hx && qy <= hy &&
                            !(rounded && qx > cx && qy > cy &&
                              std::pow((qx - cx) / ax, 2) + std::pow((qy - cy) / ay, 2) > 1.0);
        const double d = std::min(side, arc);
        return inside ? -d : d;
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
    // Distance from (px, py) to the quarter of the ellipse of radii (rx, ry) about the origin between
    // its +X and +Y axes: a scan of the parameter refined by golden-section search.
    double ArcDistance(double px, double py) const { return NearestOnEllipse(px, py, 0, M_PI / 2, 16); }

    // Distance from (px, py) to the ellipse of radii (rx, ry) about the origin over the parameters
    // from t0 to t1: the nearest of `scan` samples, refined by golden-section search.
    double NearestOnEllipse(double px, double py, double t0, double t1, int scan) const
    {
        const auto d2 = [&](double t) { return std::pow(rx * std::cos(t) - px, 2) + std::pow(ry * std::sin(t) - py, 2); };
        const double step = (t1 - t0) / scan;
        double best = t0;
        for (int i = 1; i <= scan; ++i)
            if (d2(t0 + step * i) < d2(best))
                best = t0 + step * i;
        // Around a whole turn the search may cross its start; along an arc it stays on it.
        const bool turn = t1 - t0 >= 2 * M_PI - 1e-12;
        double a = turn ? best - step : std::max(t0, best - step), b = turn ? best + step : std::min(t1, best + step);
        const double g = (std::sqrt(5.0) - 1) / 2;
        for (int i = 0; i < 40; ++i) {
            const double c = b - g * (b - a), e = a + g * (b - a);
            if (d2(c) < d2(e))
                b = e;
            else
                a = c;
        }
        return std::sqrt(d2((a + b) / 2));
    }

    // Signed distance to the ellipse about the origin: the nearest of its points, found by a
    // coarse scan of the parameter and refined by golden-section search.
    double EllipseDistance(double px, double py) const
    {
        const double d = NearestOnEllipse(px, py, 0, 2 * M_PI, 32);
        const bool inside = (px * px) / (rx * rx) + (py * py) / (ry * ry) <= 1.0;
        return inside ? -d : d;
    }
};
