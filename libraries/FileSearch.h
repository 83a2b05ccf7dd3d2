#pragma once

#include <QString>
#include <QStringList>

// True when name matches pattern as the profile searches read patterns: '*' stands for any run of
// characters (also none), '?' for exactly one, and letters compare without regard to case.
bool MatchesWildcard(const QString& pattern, const QString& name);

// The files of folder (not its subfolders) whose names match pattern, as folder + "/" + name, in
// the ordinal order of the names. Loading keeps the first profile of a name, so a fixed order
// makes the same file win on every machine. Empty when the folder is missing. A folder that stands
// but cannot be listed whole (a refused permission, a failing device) is noted in CReadFailures.
QStringList FindFiles(const QString& folder, const QString& pattern);
