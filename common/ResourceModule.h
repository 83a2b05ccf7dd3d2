#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The language bundle in use: a binary resource file "<language id>.dll" beside the executable,
// holding the string table, dialogs, bitmaps and version block of one interface language.
// Its files appear under ":/lang/".
class CResourceModule
{
public:
    // Registers the bundle at bundlePath, replacing the one registered before; false when the
    // file is missing or is not a bundle.
    static bool Load(const QString& bundlePath);
    static void Unload();
    static bool IsLoaded();
    static QString GetPath();

    // The text of string `id` of the bundle's string table; empty when the table lacks it.
    static QString LoadString(int id);

    // The texts of string `id` in the registered bundle and in every other language bundle
    // ("*.dll") beside it, each once, that one's first; empty ones are left out. The other bundles'
    // tables are read on first use and kept until the next Load or Unload.
    static QStringList LoadStringInEveryLanguage(int id);

    // Resource path of a file inside the registered bundle.
    static QString ResourcePath(const QString& relativePath);

    // Reads a string table file of the bundle's format (the program's own table, for one).
    static bool ReadStringTable(const QString& tablePath, QHash<int, QString>& table);
};
