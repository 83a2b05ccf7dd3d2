#pragma once

#include "common/MessageService.h"

#include <cstdint>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

// An array of profile record pointers. It does not own them: its owner calls DeleteAll before the
// array goes away or is refilled. An index outside the array throws std::out_of_range.
template <class T>
class TLibArray
{
public:
    int GetSize() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }

    T* GetAt(int i) const { return m_items.at(Index(i)); }
    T* operator[](int i) const { return GetAt(i); }
    void SetAt(int i, T* p) { m_items.at(Index(i)) = p; }

    // Appends p; false when the array cannot grow (reported to the user once). p stays the
    // caller's then.
    bool Add(T* p)
    {
        try {
            m_items.push_back(p);
        } catch (const std::bad_alloc&) {
            ReportOutOfMemory();
            return false;
        }
        return true;
    }

    void RemoveAt(int i)
    {
        Index(i);
        m_items.erase(m_items.begin() + i);
    }
    void RemoveAll() { m_items.clear(); }

    // Deletes every record (null entries skipped) and empties the array.
    void DeleteAll()
    {
        for (T* p : m_items)
            delete p;
        m_items.clear();
    }

    // The first record, in array order, for which pred holds; null when none.
    template <class Pred>
    T* FindFirst(Pred pred) const
    {
        for (T* p : m_items) {
            if (p && pred(*p))
                return p;
        }
        return nullptr;
    }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    std::vector<T*>& Items() { return m_items; }

private:
    std::size_t Index(int i) const
    {
        if (i < 0 || i >= GetSize())
            throw std::out_of_range("profile array index");
        return static_cast<std::size_t>(i);
    }

    std::vector<T*> m_items;
};

namespace LibSortDetail {

template <class K>
const K& Median(const K& a, const K& b, const K& c)
{
    if (a < b)
        return b < c ? b : (a < c ? c : a);
    return a < c ? a : (b < c ? c : b);
}

// Sorts items[first..last] by key(record) with an iterative quicksort: median-of-three pivot, two
// scanners, equal keys never swapped. The order it leaves equal keys in is shown to the user, so it
// is kept exactly. Its work stack never holds more pairs than the range has records: every range
// taken off pushes two parts no larger together than itself. False when the stack cannot be
// allocated; the array then keeps its order.
template <class T, class K, class KeyOf>
bool QuickSort(std::vector<T*>& items, bool ascending, int first, int last, KeyOf keyOf)
{
    if (first >= last || items.size() < 2)
        return true;
    std::vector<std::pair<int, int>> stack;
    const std::size_t capacity = static_cast<std::size_t>(last - first) + 1;
    try {
        stack.reserve(capacity);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const auto key = [&](int i) -> K { return keyOf(*items[static_cast<std::size_t>(i)]); };
    const auto before = [ascending](const K& a, const K& b) { return ascending ? a < b : b < a; };

    stack.emplace_back(first, last);
    while (!stack.empty()) {
        const auto [l, r] = stack.back();
        stack.pop_back();
        if (l >= r)
            continue;
        const K pivot = Median(key((l + r) / 2), key(l), key(r));
        int i = l - 1;
        int j = r + 1;
        for (;;) {
            ++i;
            while (i < r && before(key(i), pivot))
                ++i;
            --j;
            while (j >= 0 && before(pivot, key(j)))
                --j;
            if (i >= j)
                break;
            if (!(key(i) == key(j)))
                std::swap(items[static_cast<std::size_t>(i)], items[static_cast<std::size_t>(j)]);
        }
        // Never true (see above); kept so a broken invariant cannot write past the stack.
        if (stack.size() + 2 > capacity)
            return false;
        stack.emplace_back(j + 1, r);
        stack.emplace_back(l, i - 1);
    }
    return true;
}

} // namespace LibSortDetail

// Integer keys compare as unsigned 32-bit numbers (a negative id sorts after every positive one).
template <class T>
bool QuickSortLibsByIntKey(TLibArray<T>& array, bool ascending, int first, int last,
                           int (*key)(const T&))
{
    return LibSortDetail::QuickSort<T, std::uint32_t>(
        array.Items(), ascending, first, last,
        [key](const T& record) { return static_cast<std::uint32_t>(key(record)); });
}

template <class T>
bool QuickSortLibsByDoubleKey(TLibArray<T>& array, bool ascending, int first, int last,
                              double (*key)(const T&))
{
    return LibSortDetail::QuickSort<T, double>(array.Items(), ascending, first, last, key);
}
