#pragma once

#include <QString>

#include <algorithm>
#include <map>

// Orders text keys by their UTF-16 code units, case-sensitively and without any locale, so the
// order of a profile's entries never depends on the user's language settings. A character outside
// the BMP is a surrogate pair (0xD800-0xDFFF) and sorts before U+E000 and above.
struct OrdinalLess
{
    bool operator()(const QString& a, const QString& b) const
    {
        return std::lexicographical_compare(
            a.cbegin(), a.cend(), b.cbegin(), b.cend(),
            [](QChar x, QChar y) { return x.unicode() < y.unicode(); });
    }
};

// A profile map: one entry per key, ordered by OrdinalLess. Inserting under a present key keeps
// the entry already there (std::map::insert/emplace); operator[] and insert_or_assign replace.
template <class T>
using TOrdinalMap = std::map<QString, T, OrdinalLess>;
