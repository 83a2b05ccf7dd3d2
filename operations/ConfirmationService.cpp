#include "operations/ConfirmationService.h"

#include "common/MessageIds.h"
#include "common/ResourceModule.h"

namespace {

class CRefusingConfirmationService final : public IConfirmationService
{
public:
    bool ConfirmChamferDepth(double) override { return false; }
};

CRefusingConfirmationService g_refusing;
IConfirmationService* g_service = nullptr;

} // namespace

IConfirmationService& ConfirmationService()
{
    return g_service ? *g_service : g_refusing;
}

IConfirmationService* SetConfirmationService(IConfirmationService* service)
{
    IConfirmationService* previous = g_service;
    g_service = service;
    return previous;
}

QString FormatChamferDepthMessage(double dMinDepth, const CLengthUnit& unit)
{
    const QString depth = unit.FormatLength(dMinDepth) + QLatin1Char(' ') + unit.GetUnitText();
    return CResourceModule::LoadString(MessageId::ConfirmShallowDepth).replace(QStringLiteral("%s"), depth);
}
