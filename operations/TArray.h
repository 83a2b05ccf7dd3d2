/*
 * Wraps a std::vector so that running out of memory while growing becomes a false result, with the
 * earlier points left in place.
 */
#pragma once

#include "common/MessageService.h"

#include <cassert>
#include <new>
#include <vector>

// A growable array of points whose growth never throws: running out of memory is reported to the
// user once and turned into a false result.
template <class P>
class TArray
{
public:
    // Added points are value-initialised, so a CVector starts at the origin; a smaller n drops
    // points from the end, e.g. going from 5 to 3 keeps indexes 0 to 2.
    bool SetSize(int n)
    {
        assert(n >= 0);
        try {
            m_points.resize(static_cast<std::size_t>(n));
        } catch (const std::bad_alloc&) {
            ReportOutOfMemory();
            return false;
        }
        return true;
    }

    bool Add(const P& p)
    {
        try {
            m_points.push_back(p);
        } catch (const std::bad_alloc&) {
            ReportOutOfMemory();
            return false;
        }
        return true;
    }

    int GetSize() const { return static_cast<int>(m_points.size()); }
    bool IsEmpty() const { return m_points.empty(); }
    void RemoveAll() { m_points.clear(); }

    // The caller keeps i in range: the assert is gone when NDEBUG is defined.
    P& operator[](int i)
    {
        assert(i >= 0 && i < GetSize());
        return m_points[static_cast<std::size_t>(i)];
    }
    const P& operator[](int i) const
    {
        assert(i >= 0 && i < GetSize());
        return m_points[static_cast<std::size_t>(i)];
    }

    // Growing the array can move its storage, which invalidates iterators and references taken
    // before.
    auto begin() { return m_points.begin(); }
    auto end() { return m_points.end(); }
    auto begin() const { return m_points.begin(); }
    auto end() const { return m_points.end(); }

protected:
    std::vector<P> m_points;
};
