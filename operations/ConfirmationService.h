#pragma once

#include "common/LengthUnit.h"

#include <QString>

// Questions that the operations must put to the user before a job goes ahead. The user interface
// installs dialogs behind it; tests install one that answers as told.
class IConfirmationService
{
public:
    virtual ~IConfirmationService() = default;

    // Asks whether the cut depth reaches dMinDepth (mm), the depth a V tool needs to cut the
    // chamfer; true when the user goes on with the cut.
    virtual bool ConfirmChamferDepth(double dMinDepth) = 0;
};

// The installed service; before any is installed, one that confirms nothing, so that no job
// goes ahead unasked.
IConfirmationService& ConfirmationService();

// Installs `service` (null restores the refusing one) and returns the one it replaces.
IConfirmationService* SetConfirmationService(IConfirmationService* service);

// The text of the chamfer depth question: string 4100 with the depth in the given unit,
// followed by a blank and the unit's name.
QString FormatChamferDepthMessage(double dMinDepth, const CLengthUnit& unit);
