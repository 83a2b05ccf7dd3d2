#pragma once

#include <QString>

#include <cstddef>
#include <string>

// The printer name as the device libraries take it: UTF-8, with room for its terminating NUL within
// bufferSize bytes (0: no limit). False for a name that would not fit or holds a NUL, which would
// name another printer once cut; such a name is never passed on.
bool ToDevicePrinterName(const QString& name, std::string& out, std::size_t bufferSize = 0);

// The printer named by the SelectDevice setting, in that form.
bool SelectedDevicePrinterName(std::string& out, std::size_t bufferSize = 0);
