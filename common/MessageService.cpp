/*
 * Holds the process-wide message service and the fallback that writes to standard error.
 */
#include "common/MessageService.h"

#include "common/InstalledService.h"

#include <cstdio>

namespace {

class CStandardErrorMessageService final : public IMessageService
{
public:
    int ShowMessage(int id, const QString& text, unsigned) override
    {
        std::fprintf(stderr, "Dravik [%d]: %s\n", id, text.toUtf8().constData());
        return MessageBoxResult::Ok;
    }
};

CStandardErrorMessageService g_standardError;
TInstalledService<IMessageService> g_service(g_standardError);

} // namespace

IMessageService& MessageService()
{
    return g_service.Get();
}

IMessageService* SetMessageService(IMessageService* service)
{
    // Returns null when the fallback was in force; passing that null back later restores it, which
    // lets CSilencedMessages scopes nest if they end in reverse order.
    return g_service.Install(service);
}

void ReportOutOfMemory()
{
    MessageService().ShowMessage(0, QStringLiteral("Out of memory."), MessageBoxType::IconError);
}
