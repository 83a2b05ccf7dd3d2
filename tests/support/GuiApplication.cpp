#include "tests/support/GuiApplication.h"

#include <QGuiApplication>

void EnsureGuiApplication()
{
    if (QGuiApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "dravik_tests";
    static char* argv[] = {name, nullptr};
    // Kept until exit on purpose: destroying it among the static destructors would race Qt's own.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

// Fontconfig keeps its caches until exit on purpose, and Qt never releases them; the leak checker of
// the sanitizer build would report them in every test executable that draws text.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
