#pragma once

#include "common/MessageService.h"

#include <cassert>
#include <memory>
#include <new>
#include <vector>

// An ordered list of polylines that owns them; a null entry is allowed.
template <class T>
class TPArray
{
public:
    // Appends p and takes it over; false when the list cannot grow (reported to the user once),
    // in which case p is deleted here and the caller gives up.
    bool Add(std::unique_ptr<T> p)
    {
        try {
            m_items.push_back(std::move(p));
        } catch (const std::bad_alloc&) {
            ReportOutOfMemory();
            return false;
        }
        return true;
    }

    // Appends a new element made from value; false when there is no memory for it (reported once).
    bool Add(T&& value)
    {
        std::unique_ptr<T> p;
        try {
            p = std::make_unique<T>(std::move(value));
        } catch (const std::bad_alloc&) {
            ReportOutOfMemory();
            return false;
        }
        return Add(std::move(p));
    }

    void RemoveAll() { m_items.clear(); }

    int GetSize() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }

    T* operator[](int i) const
    {
        assert(i >= 0 && i < GetSize());
        return m_items[static_cast<std::size_t>(i)].get();
    }

private:
    std::vector<std::unique_ptr<T>> m_items;
};
