#pragma once

#include <QDomElement>
#include <QList>
#include <QString>

// An entry of a profile file that its reader left out (a value missing or unusable, or a second
// entry under a key already read). A save that merges onto the file writes it back as it stands,
// so an entry this session never saw is never lost to an unrelated change.
struct tagKEPTENTRY
{
    QString Key; // the key the entry stands under as far as the reader made it out; may be empty
    QString Xml; // the element as the file holds it

    bool operator==(const tagKEPTENTRY&) const = default;
};

using CKeptEntries = QList<tagKEPTENTRY>;

// element, as an entry left out under key.
tagKEPTENTRY KeepEntry(const QString& key, const QDomElement& element);

// Appends a copy of each kept entry below parent, in order; false when parent is null or an entry
// cannot be made again.
bool WriteKeptEntries(QDomElement parent, const CKeptEntries& kept);

// Drops from kept the entries under a key whose entry a save writes anew or removes (the value
// under it differs from before to after): the user's latest entry of that key stands for them.
template <class Map>
void DropKeptEntriesOfChangedKeys(CKeptEntries& kept, const Map& before, const Map& after)
{
    kept.removeIf([&](const tagKEPTENTRY& entry) {
        const auto was = before.find(entry.Key);
        const auto now = after.find(entry.Key);
        if (was == before.end())
            return now != after.end();
        return now == after.end() || !(now->second == was->second);
    });
}
