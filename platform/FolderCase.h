#pragma once

#include <string>

// Names on file systems that do not tell upper from lower case (exFAT, FAT, and the FUSE mounts of
// them): there "tol_Mill.xml" opens, replaces and removes the file "tol_mill.xml".

// True when the folder finds a name whatever the case of its letters. Asked of the folder itself: a
// name it holds is looked up again with the case of its letters turned, and when it holds none, a
// file of its own is made for the look-up and removed again.
bool FolderIgnoresCase(const std::string& folder);

// The name as a folder that ignores case compares it: each letter in upper case, by the Unicode
// simple mapping of the Basic Multilingual Plane, as exFAT's up-case table folds it (FAT folds
// ASCII letters alone, which this takes in). Bytes that are no UTF-8 stay as they are.
std::string FoldedName(const std::string& name);

// True when names a and b differ in the case of their letters alone (FoldedName).
bool DifferInCaseAlone(const std::string& a, const std::string& b);

// True when the names a and b in folder stand for one file: the same name, the same entry found
// under both (one file with a single link), or, on a folder that ignores case, names that differ
// in case alone, unless the folder shows them to be two (it lists both, or finds one and not the
// other, as a folder that folds fewer letters does).
bool NameOneFile(const std::string& folder, const std::string& a, const std::string& b);
