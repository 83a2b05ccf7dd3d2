#include "libraries/ProfileName.h"

#include "common/MessageIds.h"

#include <QStringView>

int CheckProfileName(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1String("..")))
        return MessageId::NameHasRefusedCharacter;
    const QStringView refused(REFUSED_NAME_CHARACTERS);
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || refused.contains(c))
            return MessageId::NameHasRefusedCharacter;
    }
    if (name.toUtf8().size() > MAX_PROFILE_NAME_BYTES)
        return MessageId::NameTooLong;
    return MessageId::None;
}

bool IsValidProfileName(const QString& name)
{
    return CheckProfileName(name) == MessageId::None;
}
