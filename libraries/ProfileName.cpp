#include "libraries/ProfileName.h"

#include "common/MessageIds.h"

#include <QStringView>

namespace {

// Unicode's non-characters: U+FDD0-U+FDEF and the last two code points of every plane.
bool IsNonCharacter(char32_t c)
{
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

// What a name may not hold because a profile file cannot keep it, or because a name is one line
// of visible text: C0 and C1 controls (tab and line breaks included), DEL, the line and paragraph
// separators, non-characters, and surrogates without their pair.
bool HasUnstorableCharacter(const QString& name)
{
    const qsizetype size = name.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t c = name[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < size && name[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(name[i], name[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(c)) {
            return true;
        }
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || IsNonCharacter(c))
            return true;
    }
    return false;
}

} // namespace

int CheckProfileName(const QString& name)
{
    if (name.isEmpty())
        return MessageId::NameEmpty;
    if (HasUnstorableCharacter(name))
        return MessageId::NameHasUnstorableCharacter;
    const QStringView refused(REFUSED_NAME_CHARACTERS);
    for (const QChar c : name) {
        if (refused.contains(c))
            return MessageId::NameHasRefusedCharacter;
    }
    if (name.contains(QLatin1String("..")))
        return MessageId::NameHasDoublePeriod;
    // The profile readers drop white space around a text, so such a name would not read back.
    if (name.front().isSpace() || name.back().isSpace())
        return MessageId::NameHasSurroundingSpace;
    if (name.toUtf8().size() > MAX_PROFILE_NAME_BYTES)
        return MessageId::NameTooLong;
    return MessageId::None;
}

bool IsValidProfileName(const QString& name)
{
    return CheckProfileName(name) == MessageId::None;
}

QString UserToolFileName(const QString& toolName)
{
    return QStringLiteral("tol_") + toolName + QStringLiteral(".xml");
}
