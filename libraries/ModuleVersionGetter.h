#pragma once

#include <QString>

#include <cstdint>

// Reads the version block of a language bundle: the file "version.xml" inside it, holding the file
// version a.b.c.d, the translations (language, code page) and per translation its version strings.
class CModuleVersionGetter
{
public:
    virtual ~CModuleVersionGetter() = default;

    // The path of the language bundle in use.
    static QString GetModulePath();

    // The file version as two words (a in the high and b in the low half of *pVersionMS, c and d
    // in *pVersionLS) and, when pLegalNotice is given, the legal notice of the first translation.
    // False when the bundle has no version block or no translation; the numbers are written
    // before the legal notice is looked up.
    static bool GetVersionInfo(const QString& modulePath, std::uint32_t* pVersionMS,
                               std::uint32_t* pVersionLS, QString* pLegalNotice);
};
