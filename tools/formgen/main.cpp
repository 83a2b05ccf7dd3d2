// dravik_formgen <layout> <texts.xml> <output>: one language's copy of a form or menu layout.
#include "tools/formgen/FormTemplate.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char** argv)
{
    // Exit code 2 means wrong usage; 1 means that reading, filling or writing failed.
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <layout> <texts.xml> <output>\n", argv[0]);
        return 2;
    }
    const QString layoutPath = QString::fromLocal8Bit(argv[1]);
    QFile layout(layoutPath);
    if (!layout.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
        return 1;
    }
    QHash<QString, QString> texts;
    QString error;
    QString filled;
    // The order matters: the layout is filled only after the texts were read, so error holds the
    // reason of whichever step failed first.
    if (!ReadFormTexts(QString::fromLocal8Bit(argv[2]), &texts, &error) ||
        !FillFormTemplate(QString::fromUtf8(layout.readAll()), texts, &filled, &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(error));
        return 1;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an earlier output intact.
    QSaveFile output(QString::fromLocal8Bit(argv[3]));
    if (!output.open(QIODevice::WriteOnly) || output.write(filled.toUtf8()) < 0 || !output.commit()) {
        std::fprintf(stderr, "%s: cannot be written\n", argv[3]);
        return 1;
    }
    return 0;
}
