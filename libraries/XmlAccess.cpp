/*
 * Moves profile values between XML files and plain fields. Loading reads the bytes under a size
 * limit, checks nesting with a stream reader and only then builds the document; the field readers
 * fetch an element's text from it and convert numbers with the scanners here, which do not depend
 * on the locale. For writing, CProfileWriter collects elements in memory and remembers any failure
 * in m_failed, which Stage checks before it passes the bytes to a CSaveTransaction.
 */
#include "libraries/XmlAccess.h"

#include "common/MessageIds.h"
#include "common/Messages.h"
#include "libraries/ReadFailures.h"
#include "platform/RegularFile.h"

#include <QDomNodeList>
#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <string>

namespace {

// The declaration and the empty root that start every written profile.
QString StartText(const QString& rootName)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?> \n<%1/>").arg(rootName);
}

// These are the six characters isspace accepts in the C locale. QChar::isSpace would also skip
// others, such as a no-break space.
bool IsScanSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\v' || u == '\f' || u == '\r';
}

// Accepts ASCII digits only, which the casts to char and the subtraction of '0' below rely on. A
// pos at the end of the text is allowed and gives false.
bool IsDigit(const QString& text, qsizetype pos)
{
    return pos < text.size() && text[pos] >= QLatin1Char('0') && text[pos] <= QLatin1Char('9');
}

qsizetype SkipSpace(const QString& text, qsizetype pos)
{
    while (pos < text.size() && IsScanSpace(text[pos]))
        ++pos;
    return pos;
}

// Reads sign and digits at pos; false when no digit follows. The value saturates to the int range.
bool ReadInteger(const QString& text, qsizetype& pos, int& value)
{
    // Work on a copy, so that a failure such as "-x" leaves pos in front of the sign.
    qsizetype p = pos;
    bool negative = false;
    if (p < text.size() && (text[p] == QLatin1Char('+') || text[p] == QLatin1Char('-')))
        negative = text[p++] == QLatin1Char('-');
    if (!IsDigit(text, p))
        return false;
    long long magnitude = 0;
    for (; IsDigit(text, p); ++p) {
        // Stops growing once past 2147483648, so the long long cannot overflow, while the loop
        // still consumes the remaining digits. For "99999999999" the value stays at 9999999999
        // after ten digits and is clamped to 2147483647. The extra 1 in the bound lets
        // "-2147483648" come out exact.
        if (magnitude <= static_cast<long long>(INT_MAX) + 1)
            magnitude = magnitude * 10 + (text[p].unicode() - '0');
    }
    const long long signedValue = negative ? -magnitude : magnitude;
    value = static_cast<int>(std::clamp<long long>(signedValue, INT_MIN, INT_MAX));
    pos = p;
    return true;
}

// Reads a decimal real at pos: [sign] digits [. digits] [e [sign] digits], at least one digit in
// the mantissa. Converted without the C library's locale.
bool ReadReal(const QString& text, qsizetype& pos, double& value)
{
    qsizetype p = pos;
    std::string chars;
    if (p < text.size() && (text[p] == QLatin1Char('+') || text[p] == QLatin1Char('-'))) {
        // A plus sign is skipped but not copied, because std::from_chars does not accept a leading
        // one.
        if (text[p] == QLatin1Char('-'))
            chars += '-';
        ++p;
    }
    bool anyDigit = false;
    for (; IsDigit(text, p); ++p, anyDigit = true)
        chars += static_cast<char>(text[p].unicode());
    // Digits may stand on either side of the point: "5." and ".5" are both numbers, while "."
    // alone fails the anyDigit test.
    if (p < text.size() && text[p] == QLatin1Char('.')) {
        chars += '.';
        for (++p; IsDigit(text, p); ++p, anyDigit = true)
            chars += static_cast<char>(text[p].unicode());
    }
    if (!anyDigit)
        return false;
    // The exponent is gathered separately and joined only when a digit follows. "2e" therefore
    // reads as 2 and leaves pos at the "e", while "1.5e+3" is taken whole.
    if (p < text.size() && (text[p] == QLatin1Char('e') || text[p] == QLatin1Char('E'))) {
        qsizetype q = p + 1;
        std::string exponent = "e";
        if (q < text.size() && (text[q] == QLatin1Char('+') || text[q] == QLatin1Char('-')))
            exponent += static_cast<char>(text[q++].unicode());
        if (IsDigit(text, q)) {
            for (; IsDigit(text, q); ++q)
                exponent += static_cast<char>(text[q].unicode());
            chars += exponent;
            p = q;
        }
    }
    double parsed = 0.0;
    const auto result = std::from_chars(chars.data(), chars.data() + chars.size(), parsed);
    // A number outside the range of double, such as "1e999", is refused here with value and pos
    // unchanged.
    if (result.ec != std::errc())
        return false;
    value = parsed;
    pos = p;
    return true;
}

// True when text is well-formed XML with no element deeper than maxDepth. The stream is read once,
// in time linear in its length, whatever the nesting.
bool WithinDepth(const QByteArray& text, int maxDepth)
{
    QXmlStreamReader reader(text);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // The depth is raised only for a start element, as && skips the increment for other
        // tokens. The root counts as 1.
        if (token == QXmlStreamReader::StartElement && ++depth > maxDepth)
            return false;
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    // A syntax error also makes atEnd true, so this test tells a complete document from a broken
    // one.
    return !reader.hasError();
}

} // namespace

bool LoadProfileDocument(const QString& path, const QString& rootName, int formatDepth,
                         QDomDocument& doc)
{
    // A FIFO or device under a profile's name must not stall the start, nor an endless file fill
    // the memory.
    std::string bytes;
    int error = 0;
    switch (ReadRegularFile(QFile::encodeName(path).constData(), PROFILE_FILE_LIMIT, bytes, AT_FDCWD, true, &error)) {
    case FileReadStatus::Ok:
        break;
    case FileReadStatus::Unreadable:
        // A file that is there but that the system does not let be read; one that is not there
        // is no such failure.
        if (error != ENOENT)
            CReadFailures::Note(path, error, false);
        return false;
    // These two are refused without an entry in CReadFailures.
    case FileReadStatus::NotRegular:
    case FileReadStatus::TooLarge:
        return false;
    }
    const QByteArray content = QByteArray::fromStdString(bytes);
    // Must come before setContent, which would otherwise build the deep tree this check is there
    // to prevent. With a formatDepth of 2 and the margin of 4, level 6 passes and level 7 is
    // refused.
    if (!WithinDepth(content, formatDepth + PROFILE_DEPTH_MARGIN))
        return false;
    // QDomDocument parses with QXmlStreamReader, which never loads external entities.
    QDomDocument loaded;
    if (!loaded.setContent(content, false))
        return false;
    if (loaded.documentElement().tagName() != rootName)
        return false;
    // Assigned only after every check, so a failed load leaves the caller's document as it was.
    doc = loaded;
    return true;
}

bool LoadNamedProfile(const QString& path, const QString& rootName, int formatDepth, int messageId,
                      const QString& nameTag, int capacity, QDomDocument& doc, QString& name)
{
    // The name is looked up only in a document that loaded. If the name is then refused, doc
    // already holds the new document but name is unchanged.
    if (!LoadProfileDocument(path, rootName, formatDepth, doc) ||
        !ReadTextField(doc.documentElement(), nameTag, name, capacity)) {
        ShowErrorMessage(messageId);
        return false;
    }
    return true;
}

QString GetChildElementText(const QDomElement& element, const QString& tagName, int index)
{
    if (element.isNull()) {
        ShowErrorMessage(MessageId::XmlReadFailed);
        return QString();
    }
    const QDomNodeList list = element.elementsByTagName(tagName);
    if (index < 0 || list.size() <= index)
        return QString();
    // Trimming makes an element of white space alone come out empty, which the field readers treat
    // the same as a missing one.
    return list.item(index).toElement().text().trimmed();
}

QDomElement FindElement(const QDomElement& element, const QString& tagName)
{
    if (element.isNull())
        return QDomElement();
    // Item 0 of an empty list is a null node and converts to a null element. This lets a caller
    // tell an absent element from an empty one, which the text alone cannot show.
    return element.elementsByTagName(tagName).item(0).toElement();
}

QList<QDomElement> ChildElements(const QDomElement& parent, const QString& tagName)
{
    QList<QDomElement> children;
    // Visits direct children only, unlike the two searches above, so an element of the same name
    // nested deeper is not taken as an entry.
    for (QDomElement e = parent.firstChildElement(tagName); !e.isNull();
         e = e.nextSiblingElement(tagName))
        children.append(e);
    return children;
}

QString InParentheses(const QString& text)
{
    return QStringLiteral(" (") + text + QLatin1Char(')');
}

QString KeysSuffix(const QStringList& keys)
{
    constexpr qsizetype kShownKeys = 3;
    // Five keys a to e give " (a; b; c; …)"; exactly three are shown without the ellipsis.
    QString text = keys.mid(0, kShownKeys).join(QStringLiteral("; "));
    if (keys.size() > kShownKeys)
        text += QStringLiteral("; \u2026");
    return InParentheses(text);
}

CProfileWriter::CProfileWriter(const QString& rootName)
{
    m_doc.setContent(StartText(rootName));
    m_root = m_doc.documentElement();
    m_failed = m_root.isNull();
}

QDomElement CProfileWriter::CreateChildElement(const QDomElement& parent, const QString& name,
                                               const QString& text)
{
    if (parent.isNull()) {
        // Nothing resets this flag, so callers can add a whole tree without testing each element
        // and learn of a failure from Stage.
        m_failed = true;
        return QDomElement();
    }
    QDomElement element = m_doc.createElement(name);
    // QDom objects are handles to shared nodes: appending through this non-const copy changes the
    // real parent.
    QDomElement target = parent;
    if (element.isNull() || target.appendChild(element).isNull()) {
        m_failed = true;
        return QDomElement();
    }
    // The text is stored raw; characters such as & and < are escaped when the document is turned
    // into bytes.
    element.appendChild(m_doc.createTextNode(text));
    return element;
}

void CProfileWriter::CreateLibraryHead(const QString& libraryVersion, const QString& machineName,
                                       int machineID)
{
    CreateChildElement(m_root, QStringLiteral("LibraryVersion"), libraryVersion);
    CreateChildElement(m_root, QStringLiteral("MachineName"), machineName);
    CreateChildElement(m_root, QStringLiteral("MachineID"),
                       FormatProfileNumber("%d", machineID, false));
}

bool CProfileWriter::Stage(CSaveTransaction& files, const QString& path,
                           const CSaveTransaction::ReadBack& readBack)
{
    // The transaction is told as well, since this document may be one of several files in the same
    // save.
    if (m_failed) {
        ShowErrorMessage(MessageId::XmlWriteFailed, InParentheses(path));
        files.Fail();
        return false;
    }
    return files.Write(path, m_doc.toByteArray(1), readBack);
}

bool CProfileWriter::Save(const QString& path)
{
    CSaveTransaction files;
    return Stage(files, path, {}) && files.Commit();
}

int DecimalToInt(const QString& text)
{
    qsizetype pos = SkipSpace(text, 0);
    int value = 0;
    return ReadInteger(text, pos, value) ? value : 0;
}

bool ScanInt(const QString& text, int& value)
{
    qsizetype pos = SkipSpace(text, 0);
    return ReadInteger(text, pos, value);
}

bool ScanDouble(const QString& text, double& value)
{
    qsizetype pos = SkipSpace(text, 0);
    return ReadReal(text, pos, value);
}

// A comma must directly follow the number before it, but white space may follow the comma: "1,
// 2,3" assigns three values, "1 ,2,3" only one. Targets after the mismatch keep their values.
int ScanDoubleTriple(const QString& text, double& x, double& y, double& z)
{
    double* const targets[] = {&x, &y, &z};
    qsizetype pos = 0;
    int assigned = 0;
    for (double* target : targets) {
        if (assigned > 0) {
            if (pos >= text.size() || text[pos] != QLatin1Char(','))
                break;
            ++pos;
        }
        pos = SkipSpace(text, pos);
        if (!ReadReal(text, pos, *target))
            break;
        ++assigned;
    }
    return assigned;
}

namespace {

// Removes only the leading blanks that a printf width produces; other white space stays.
QString TrimmedIf(const QString& text, bool trimmed)
{
    qsizetype first = 0;
    while (trimmed && first < text.size() && text[first] == QLatin1Char(' '))
        ++first;
    return text.mid(first);
}

} // namespace

QString FormatProfileNumber(const char* format, double value, bool trimmed)
{
    // QString::asprintf does not check types: the format must suit a double here and an int in the
    // overload below. The argument's type picks the overload, so a "%6.2f" column needs a double
    // field.
    return TrimmedIf(QString::asprintf(format, value), trimmed);
}

QString FormatProfileNumber(const char* format, int value, bool trimmed)
{
    return TrimmedIf(QString::asprintf(format, value), trimmed);
}

bool ReadTextField(const QDomElement& parent, const QString& tagName, QString& field, int capacity)
{
    const QString text = GetChildElementText(parent, tagName);
    // A capacity of 32 admits at most 31 UTF-16 units. Longer text is refused, not cut, and the
    // field stays unchanged.
    if (text.isEmpty() || !FitsTextField(text, capacity))
        return false;
    field = text;
    return true;
}

bool ReadDecimalField(const QDomElement& parent, const QString& tagName, int& field)
{
    const QString text = GetChildElementText(parent, tagName);
    if (text.isEmpty())
        return false;
    // Text without a leading number stores 0, whereas the two readers below then keep the field's
    // earlier value.
    field = DecimalToInt(text);
    return true;
}

bool ReadIntField(const QDomElement& parent, const QString& tagName, int& field)
{
    const QString text = GetChildElementText(parent, tagName);
    if (text.isEmpty())
        return false;
    ScanInt(text, field);
    return true;
}

bool ReadRealField(const QDomElement& parent, const QString& tagName, double& field)
{
    const QString text = GetChildElementText(parent, tagName);
    if (text.isEmpty())
        return false;
    ScanDouble(text, field);
    return true;
}
