#pragma once

#include <QString>

// A printer's port (its device URI) as the dialogs show it: user information that a URI may carry
// ("usb://user:secret@host/...") is left out; everything else is shown as it is.
QString DisplayablePort(const QString& port);
