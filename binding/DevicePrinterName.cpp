/*
 * Converts printer names to UTF-8 and checks them before out is touched, so a refused name leaves
 * it unchanged.
 */
#include "binding/DevicePrinterName.h"

#include "libraries/PreferenceInfo.h"

bool ToDevicePrinterName(const QString& name, std::string& out, std::size_t bufferSize)
{
    const QByteArray utf8 = name.toUtf8();
    // Bytes count, not characters: with 256, 255 bytes pass and 256 fail.
    if (utf8.contains('\0') || (bufferSize != 0 && static_cast<std::size_t>(utf8.size()) >= bufferSize))
        return false;
    out.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    return true;
}

bool SelectedDevicePrinterName(std::string& out, std::size_t bufferSize)
{
    return ToDevicePrinterName(CPreferenceInfo::GetInstance()->GetSelectDevice(), out, bufferSize);
}
