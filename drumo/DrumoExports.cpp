#include "abi/DrumoRemoteController.h"

#include "tobrin/PositionLibrary.h"
#include "drumo/DrumoRemoteController.h"

namespace {

CPositionLibrary& Library()
{
    static CPositionLibrary library(
        []() -> std::unique_ptr<CModelingRemoteController> { return std::make_unique<CDrumoRemoteController>(); });
    return library;
}

} // namespace

int OpenPrinterDrumo(const char* printerName)
{
    return Library().OpenPrinter(printerName);
}

int GetActualPositionDrumo(const char* printerName, double* x, double* y, double* z, double scale)
{
    return Library().GetActualPosition(printerName, x, y, z, scale);
}

void CloseDrumo(void)
{
    Library().Close();
}
