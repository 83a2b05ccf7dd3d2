#pragma once

#include <string>

// Names on file systems that do not tell upper from lower case (exFAT, FAT, and the FUSE mounts of
// them): there "tol_Mill.xml" opens, replaces and removes the file "tol_mill.xml".

// True when the folder finds a name whatever the case of its letters. Asked of the folder itself: a
// name it holds is looked up again with the case of its letters turned, and when it holds none, a
// file of its own is made for the look-up and removed again.
bool FolderIgnoresCase(const std::string& folder);

// True when the names a and b in folder stand for one file: the same name, the same entry found
// under both (one file with a single link), or, on a folder that ignores case, names that differ
// in the case of ASCII letters alone.
bool NameOneFile(const std::string& folder, const std::string& a, const std::string& b);
