/*
 * Tests form text substitution from both ends: filling `{{key}}` tokens in a template, and reading
 * the key-to-text table from an XML file. The filling tests work on strings in memory, while the
 * table test writes real files into a temporary folder. Both functions report success as a bool
 * and explain a failure through the error string.
 */
#include "tools/formgen/FormTemplate.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(FormTemplate, FillsEveryTokenEscapedForXml)
{
    // The caption lands inside an attribute value, so its quotes need escaping as well as `<`, `>`
    // and `&`. The key `ok` stands twice in the template to show that a token may repeat.
    const QHash<QString, QString> texts = {{QStringLiteral("ok"), QStringLiteral("&OK")},
                                           {QStringLiteral("d1.caption"), QStringLiteral("A <b> \"c\"")}};
    QString out;
    QString error;
    ASSERT_TRUE(FillFormTemplate(QStringLiteral("<s>{{ok}}</s><t a=\"{{d1.caption}}\"/>{{ok}}"), texts, &out, &error));
    EXPECT_EQ(out, QStringLiteral("<s>&amp;OK</s><t a=\"A &lt;b&gt; &quot;c&quot;\"/>&amp;OK"));
}

TEST(FormTemplate, UnknownOrOpenTokenIsAnError)
{
    const QHash<QString, QString> texts = {{QStringLiteral("ok"), QStringLiteral("OK")}};
    // A sentinel: the first call can resolve `{{ok}}` before it meets `{{cancel}}`, yet no
    // half-filled text may reach `out`.
    QString out = QStringLiteral("unchanged");
    QString error;
    EXPECT_FALSE(FillFormTemplate(QStringLiteral("{{ok}} {{cancel}}"), texts, &out, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("cancel")));
    EXPECT_FALSE(FillFormTemplate(QStringLiteral("{{ok"), texts, &out, &error));
    EXPECT_EQ(out, QStringLiteral("unchanged"));
}

TEST(FormTemplate, TextsFileRefusesRepeatedAndInvalidKeys)
{
    QTemporaryDir dir;
    // Each call reuses one path, so the previous content is truncated, and the file is closed to
    // flush it before it is read back.
    const auto read = [&](const QByteArray& content, QHash<QString, QString>* texts, QString* error) {
        const QString path = dir.filePath(QStringLiteral("texts.xml"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        return ReadFormTexts(path, texts, error);
    };
    QHash<QString, QString> texts;
    QString error;
    ASSERT_TRUE(read("<texts><text key=\"a.b\">&amp;File</text><text key=\"c\">\xe7\xb5\x82\xe4\xba\x86</text></texts>",
                     &texts, &error))
        << qPrintable(error);
    EXPECT_EQ(texts.value(QStringLiteral("a.b")), QStringLiteral("&File"));
    EXPECT_EQ(texts.value(QStringLiteral("c")), QString::fromUtf8("\xe7\xb5\x82\xe4\xba\x86"));

    // In order: a repeated key, a key with a space, a missing key, a wrong root element and an
    // unclosed element.
    for (const QByteArray& bad : {QByteArray("<texts><text key=\"a\">1</text><text key=\"a\">2</text></texts>"),
                                  QByteArray("<texts><text key=\"a b\">1</text></texts>"),
                                  QByteArray("<texts><text>1</text></texts>"), QByteArray("<strings/>"),
                                  QByteArray("<texts><text key=\"a\">1</texts>")}) {
        QHash<QString, QString> refused;
        EXPECT_FALSE(read(bad, &refused, &error)) << bad.constData();
    }
}

} // namespace
