#pragma once

#include <QString>

// Folder of the built executable and its language bundles.
QString BuildBinDir();

// Registers the built bundle of a language for the lifetime of the object.
class CLanguageBundleGuard
{
public:
    explicit CLanguageBundleGuard(int languageId = 1033);
    ~CLanguageBundleGuard();
    bool loaded;
};
