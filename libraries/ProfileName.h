#pragma once

#include <QString>

// The characters a tool or material name may not hold (message 4025): they would break a file
// name, or the comma that joins a tool and a material in the key of saved cutting conditions.
inline constexpr char16_t REFUSED_NAME_CHARACTERS[] = u"\\/:*?\"<>|,";

// Bytes a name may take in UTF-8: "tol_", the name and ".xml" must fit one file name of 255 bytes.
constexpr int MAX_PROFILE_NAME_BYTES = 255 - 8;

// Why name may not name a tool or material, 0 when it may: 4016 when it is empty; 4018 when it
// holds a character a profile file cannot keep or that breaks the one line a name is (controls,
// tab and line breaks included, non-characters, unpaired surrogates); 4025 when it holds one of
// REFUSED_NAME_CHARACTERS; 4017 when it holds ".."; 4019 when it begins or ends with white space,
// which the readers drop; 4008 when its file name would be too long. An accepted name reads back
// unchanged from a profile, and a file name made from it stays inside its folder.
int CheckProfileName(const QString& name);

bool IsValidProfileName(const QString& name);

// The file name a user tool is saved under: "tol_", the tool name and ".xml".
QString UserToolFileName(const QString& toolName);
