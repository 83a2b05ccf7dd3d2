#pragma once

#include <QString>

// The characters a tool or material name may not hold (message 4025): they would break a file
// name, or the comma that joins a tool and a material in the key of saved cutting conditions.
inline constexpr char16_t REFUSED_NAME_CHARACTERS[] = u"\\/:*?\"<>|,";

// True when name may name a tool or material: not empty, none of the refused characters, no
// control character and no "..". A file name made from such a name stays inside its folder.
bool IsValidProfileName(const QString& name);
