/*
 * Shows error messages by id: the id is checked against a table of ranges, its text is loaded from
 * the language bundle and completed, and the installed message service displays it. An id outside
 * the table shows nothing and gives 0, which differs from both box answers, 1 and 2.
 */
#include "common/Messages.h"

#include "common/MessageIds.h"
#include "common/MessageService.h"
#include "common/ResourceModule.h"

namespace {

// Both ends are included. A new error id outside the ranges, such as 4057, stays silent until the
// table covers it.
struct IdRange
{
    int first;
    int last;
};

// The error messages of the string table; the prompts 4100, 4101 and 61713 are shown by their callers.
constexpr IdRange kKnownMessages[] = {
    {MessageId::RequiredFileMissing, MessageId::RequiredFileMissing},
    {4000, 4008},
    {4010, 4013},
    {4015, 4019},
    {4020, 4056},
    {MessageId::HelpNotOpened, MessageId::HelpNotOpened},
    {MessageId::NotAFolder, MessageId::SaveFolderMissing},
};

} // namespace

int GetKnownMessageID(int id)
{
    for (const IdRange& range : kKnownMessages) {
        if (id >= range.first && id <= range.last)
            return id;
    }
    return 0;
}

int ShowErrorMessage(int messageID)
{
    return ShowErrorMessage(messageID, QString());
}

int ShowErrorMessage(int messageID, const QString& suffix)
{
    if (GetKnownMessageID(messageID) == 0)
        return 0;
    return MessageService().ShowMessage(messageID, CResourceModule::LoadString(messageID) + suffix,
                                        MessageBoxType::Ok);
}

int ShowErrorMessageWith(int messageID, const QString& value)
{
    if (GetKnownMessageID(messageID) == 0)
        return 0;
    return MessageService().ShowMessage(
        messageID, CResourceModule::LoadString(messageID).replace(QStringLiteral("%s"), value), MessageBoxType::Ok);
}

int ShowErrorMessageWith(int messageID, const QString& first, const QString& second)
{
    if (GetKnownMessageID(messageID) == 0)
        return 0;
    // Both values go in with one arg call, so a "%2" inside first is kept as text and not filled
    // with second.
    return MessageService().ShowMessage(messageID, CResourceModule::LoadString(messageID).arg(first, second),
                                        MessageBoxType::Ok);
}
