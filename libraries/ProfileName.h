#pragma once

#include <QString>

// The characters a tool or material name may not hold (message 4025): they would break a file
// name, or the comma that joins a tool and a material in the key of saved cutting conditions.
inline constexpr char16_t REFUSED_NAME_CHARACTERS[] = u"\\/:*?\"<>|,";

// Bytes a name may take in UTF-8: "tol_", the name and ".xml" must fit one file name of 255 bytes.
constexpr int MAX_PROFILE_NAME_BYTES = 255 - 8;

// Why name may not name a tool or material: 4025 when it is empty or holds a refused character, a
// control character or "..", 4008 when its file name would be too long; 0 when it may. A file
// name made from an accepted name stays inside its folder and can be written.
int CheckProfileName(const QString& name);

bool IsValidProfileName(const QString& name);
