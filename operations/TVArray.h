#pragma once

#include "operations/TArray.h"
#include "operations/Vector.h"

#include <algorithm>

// One polyline in travel order: the outline or pass of a tool move. Outlines are built at z = 0;
// the height is supplied when the moves are written.
template <class S = double, class P = CVector>
class TVArray : public TArray<P>
{
public:
    void Translate(const P& d)
    {
        for (P& p : this->m_points)
            p += d;
    }

    // Turns every point about the origin by angle (radians).
    void Rotate(S angle)
    {
        for (P& p : this->m_points)
            RotateZ(p, angle);
    }

    void Reverse() { std::reverse(this->m_points.begin(), this->m_points.end()); }
};
