#include "common/MessageService.h"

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
IMessageService* g_service = nullptr;

} // namespace

IMessageService& MessageService()
{
    return g_service ? *g_service : g_standardError;
}

IMessageService* SetMessageService(IMessageService* service)
{
    IMessageService* previous = g_service;
    g_service = service;
    return previous;
}

void ReportOutOfMemory()
{
    MessageService().ShowMessage(0, QStringLiteral("Out of memory."), MessageBoxType::IconError);
}
