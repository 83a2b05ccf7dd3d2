// dravik_svgrender <width> <height> <drawing.svg> <bitmap.png>
#include "tools/svgrender/SvgRaster.h"

#include <QGuiApplication>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    // Text in a drawing needs the fonts of a GUI application; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <width> <height> <drawing.svg> <bitmap.png>\n", argv[0]);
        return 2;
    }
    bool widthOk = false;
    bool heightOk = false;
    const QSize size(QString::fromLocal8Bit(argv[1]).toInt(&widthOk), QString::fromLocal8Bit(argv[2]).toInt(&heightOk));
    if (!widthOk || !heightOk || size.isEmpty()) {
        std::fprintf(stderr, "%s: invalid size %s x %s\n", argv[0], argv[1], argv[2]);
        return 2;
    }
    QString error;
    if (!RenderSvgToPng(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]), size, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}

// Fontconfig keeps its caches until exit on purpose; the leak checker of the sanitizer build would
// otherwise fail every drawing with text.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
