/*
 * Loads a language bundle by its number from the build folder; the guard's end unloads it,
 * whatever loaded says.
 */
#include "tests/support/LanguageBundle.h"

#include "common/ResourceModule.h"

QString BuildBinDir()
{
    return QStringLiteral(DRAVIK_BIN_DIR);
}

CLanguageBundleGuard::CLanguageBundleGuard(int languageId)
    : loaded(CResourceModule::Load(BuildBinDir() + QStringLiteral("/%1.dll").arg(languageId)))
{
}

CLanguageBundleGuard::~CLanguageBundleGuard()
{
    CResourceModule::Unload();
}
