#pragma once

#include <QString>

// The folder of the profile libraries: $XDG_DATA_HOME (default ~/.local/share), the company, the
// application. Below it "Lib" (string 1303) shows the profiles shipped with the program and "User"
// (string 1326) holds those the user makes.
//
// The shipped profiles live with the program, in share/dravik/profiles/Lib beside the folder of
// the executable (bin/../share/...), so one installation serves every user and is never written.
// "Lib" is a symbolic link to that folder, renewed whenever the program moves.
class CDataFolder
{
public:
    // Finds the data folder, creating what is missing (the folders, "User", the "Lib" link), and
    // writes its path, without a trailing separator, into outPath. False, with outPath unchanged,
    // when appName is not a single folder name, no home is known, a folder cannot be made, or
    // "Lib" is something other than the link (it is never replaced then).
    bool GetPath(const QString& appName, QString& outPath);

    // Where the running executable's shipped profiles are.
    static QString ShippedProfileFolder();
};
