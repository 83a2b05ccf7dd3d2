/*
 * Writes the given files to a scratch folder, lists them in a generated qrc file and runs Qt's rcc
 * on it to get a binary resource bundle; a failed step is recorded as a test failure, yet the path
 * is still returned.
 */
#pragma once

#include "tests/support/StateWait.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// Builds a language bundle "test.dll" in folder from (path inside the bundle, content) pairs and
// returns its path. Uncompressed, each file's bytes stand in the bundle as they are.
inline QString MakeTestBundle(const QString& folder, const std::vector<std::pair<QString, QByteArray>>& files,
                              bool compress = true)
{
    const QString source = folder + QStringLiteral("/bundle-source");
    QByteArray qrc = "<RCC><qresource prefix=\"/\">";
    for (const auto& [path, content] : files) {
        const QString file = source + QLatin1Char('/') + path;
        // QFile creates no folders, so a path such as "a/b.txt" needs its parent made first.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        qrc += "<file>" + path.toUtf8() + "</file>";
    }
    qrc += "</qresource></RCC>";
    QFile qrcFile(source + QStringLiteral("/bundle.qrc"));
    EXPECT_TRUE(qrcFile.open(QIODevice::WriteOnly));
    qrcFile.write(qrc);
    // Flushes the buffered text to disk before rcc, a separate process, reads it.
    qrcFile.close();
    const QString bundle = folder + QStringLiteral("/test.dll");
    QProcess rcc;
    // The relative "bundle.qrc" resolves here, and so would a relative output path, so folder
    // should be absolute.
    rcc.setWorkingDirectory(source);
    QStringList arguments{QStringLiteral("-binary"), QStringLiteral("bundle.qrc"), QStringLiteral("-o"), bundle};
    if (!compress)
        arguments << QStringLiteral("-no-compress");
    rcc.start(QStringLiteral(RCC_PATH), arguments);
    EXPECT_TRUE(rcc.waitForFinished(STATE_WAIT_MS) && rcc.exitCode() == 0) << rcc.readAllStandardError().constData();
    return bundle;
}
