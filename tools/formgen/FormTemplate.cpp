/*
 * Turns a form layout and a language's texts into a finished form. ReadFormTexts first fills a
 * hash from XML, and FillFormTemplate then looks up each token of the layout in it. Both stop at
 * the first problem and describe it in *error.
 */
#include "tools/formgen/FormTemplate.h"

#include <QFile>
#include <QXmlStreamReader>

namespace {

// Compares against ASCII ranges, so a letter such as "é" is refused, as is an empty key.
bool IsKey(QStringView key)
{
    if (key.isEmpty())
        return false;
    for (const QChar c : key) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                        c == u'.' || c == u'_' || c == u'-';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

bool ReadFormTexts(const QString& path, QHash<QString, QString>* texts, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": cannot be read");
        return false;
    }
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("texts")) {
        *error = path + QStringLiteral(": not a texts file");
        return false;
    }
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("text")) {
            *error = path + QStringLiteral(": unexpected element ") + xml.name().toString();
            return false;
        }
        const QString key = xml.attributes().value(QLatin1String("key")).toString();
        // Taken before readElementText, which moves the reader on to the closing tag; an error
        // then names the line of the opening one.
        const qint64 line = xml.lineNumber();
        const QString value = xml.readElementText();
        // An absent key attribute reads as an empty string, so IsKey catches that case too. Keys
        // already in the caller's hash also count as repeated.
        if (!IsKey(key) || texts->contains(key)) {
            *error = path + QStringLiteral(":%1: missing, invalid or repeated key \"%2\"").arg(line).arg(key);
            return false;
        }
        texts->insert(key, value);
    }
    // The loop ends in the same way at the closing tag and at malformed XML; only hasError tells
    // them apart. Entries read before an error stay in the hash.
    if (xml.hasError()) {
        *error = path + QStringLiteral(":%1: %2").arg(xml.lineNumber()).arg(xml.errorString());
        return false;
    }
    return true;
}

bool FillFormTemplate(const QString& layout, const QHash<QString, QString>& texts, QString* out,
                      QString* error)
{
    static const QLatin1String open("{{");
    static const QLatin1String close("}}");
    QString result;
    result.reserve(layout.size());
    qsizetype from = 0;
    while (true) {
        const qsizetype start = layout.indexOf(open, from);
        if (start < 0)
            break;
        const qsizetype end = layout.indexOf(close, start + open.size());
        if (end < 0) {
            *error = QStringLiteral("token at offset %1 is not closed").arg(start);
            return false;
        }
        // For "{{ab}}" at offset 0, start is 0 and end is 4, so the key is the 2 characters from
        // offset 2 and from becomes 6. Spaces inside the braces belong to the key.
        const QString key = layout.mid(start + open.size(), end - start - open.size());
        const auto it = texts.constFind(key);
        if (it == texts.cend()) {
            *error = QStringLiteral("no text for \"%1\"").arg(key);
            return false;
        }
        result += QStringView(layout).mid(from, start - from);
        // Only the value is escaped; the layout's own markup is copied as it stands. The search
        // runs over layout, not result, so braces inside a value are never expanded.
        result += it.value().toHtmlEscaped();
        from = end + close.size();
    }
    // Copies what follows the last token, or the whole layout when it has none. *out is written
    // only here, so a failure leaves it alone.
    result += QStringView(layout).mid(from);
    *out = result;
    return true;
}
