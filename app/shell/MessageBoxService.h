#pragma once

#include "common/MessageService.h"

// Shows the program's messages as modal message boxes over the active window: the program's title,
// the text as plain text, the icon of the box type (none given: the warning icon for OK and
// OK/Cancel boxes, as the program's boxes always had) and the bundle's button texts.
class CMessageBoxService final : public IMessageService
{
public:
    int ShowMessage(int id, const QString& text, unsigned type) override;
};
