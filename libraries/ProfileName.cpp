#include "libraries/ProfileName.h"

#include <QStringView>

bool IsValidProfileName(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1String("..")))
        return false;
    const QStringView refused(REFUSED_NAME_CHARACTERS);
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || refused.contains(c))
            return false;
    }
    return true;
}
