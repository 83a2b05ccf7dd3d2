#pragma once

#include <QString>

#include <functional>

// Opens a document with the desktop's application for it, as a user's double click would.
bool ShellOpen(const QString& path);

// Opens the help file at path with the desktop's opener; a missing file, or one that no program
// takes, is said with message 4060 naming it. Whether a program took it.
bool OpenHelpFile(const QString& path);

// Replaces the desktop's opener (tests record what would be opened); an empty function restores it.
void SetShellOpenHandler(std::function<bool(const QString&)> handler);
