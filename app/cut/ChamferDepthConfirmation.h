#pragma once

#include "operations/ConfirmationService.h"

// The program's answer to the operations' depth question: the depth dialog (169) over the active
// window; Cut confirms.
class CChamferDepthConfirmation final : public IConfirmationService
{
public:
    bool ConfirmChamferDepth(double dMinDepth) override;
};
