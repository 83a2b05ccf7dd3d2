/*
 * Swaps the translator for Qt's own texts when the interface language changes, holding at most
 * one. The old one is removed before the new one is looked for, so a failure leaves Qt's built-in
 * texts, not the previous language.
 */
#include "app/shell/QtTranslations.h"

#include "libraries/PreferenceInfo.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace {

std::unique_ptr<QTranslator>& Installed()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

} // namespace

bool LoadQtTranslations(std::uint16_t langID)
{
    std::unique_ptr<QTranslator>& installed = Installed();
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    QLocale locale;
    if (!CPreferenceInfo::LocaleForLangID(langID, locale))
        return false;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    if (!QCoreApplication::installTranslator(translator.get()))
        return false;
    // Kept beyond this call because the application stores only the pointer.
    installed = std::move(translator);
    return true;
}
