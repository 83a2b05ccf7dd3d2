#include "app/editors/CopyName.h"

#include "common/MessageIds.h"
#include "common/Messages.h"
#include "common/ResourceModule.h"
#include "libraries/ProfileName.h"

namespace {
constexpr int IDS_COPY_PREFIX = 1327;
}

QString MakeCopyName(const QString& name, const std::function<bool(const QString&)>& taken)
{
    const QString prefix = CResourceModule::LoadString(IDS_COPY_PREFIX);
    QString copy = prefix + name;
    // Every round makes the name longer, so a name too long for a file ends the search.
    while (!prefix.isEmpty() && taken(copy) && CheckProfileName(copy) == MessageId::None)
        copy = prefix + copy;
    if (const int refusal = CheckProfileName(copy)) {
        ShowErrorMessage(refusal);
        return QString();
    }
    // Only a bundle without the prefix gets here with a name in use.
    return taken(copy) ? QString() : copy;
}
