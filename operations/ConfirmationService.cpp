/*
 * Keeps the replaceable service that answers the operations' questions, with a refusing one as
 * fallback, and builds the chamfer question's text.
 */
#include "operations/ConfirmationService.h"

#include "common/InstalledService.h"
#include "common/MessageIds.h"
#include "common/ResourceModule.h"

namespace {

class CRefusingConfirmationService final : public IConfirmationService
{
public:
    bool ConfirmChamferDepth(double) override { return false; }
};

// Defined before g_service, which is constructed with a reference to it.
CRefusingConfirmationService g_refusing;
TInstalledService<IConfirmationService> g_service(g_refusing);

} // namespace

IConfirmationService& ConfirmationService()
{
    return g_service.Get();
}

IConfirmationService* SetConfirmationService(IConfirmationService* service)
{
    return g_service.Install(service);
}

QString FormatChamferDepthMessage(double dMinDepth, const CLengthUnit& unit)
{
    const QString depth = unit.FormatLength(dMinDepth) + QLatin1Char(' ') + unit.GetUnitText();
    // The marker is replaced wherever it stands, so each language can place the depth freely in
    // its sentence.
    return CResourceModule::LoadString(MessageId::ConfirmShallowDepth).replace(QStringLiteral("%s"), depth);
}
