#include "abi/TobrinRemoteController.h"

#include "tobrin/PositionLibrary.h"
#include "tobrin/TobrinRemoteController.h"

namespace {

CPositionLibrary& Library()
{
    static CPositionLibrary library(
        []() -> std::unique_ptr<CModelingRemoteController> { return std::make_unique<CTobrinRemoteController>(); });
    return library;
}

} // namespace

int OpenPrinterTobrin(const char* printerName)
{
    return Library().OpenPrinter(printerName);
}

int GetActualPositionTobrin(const char* printerName, double* x, double* y, double* z, double scale)
{
    return Library().GetActualPosition(printerName, x, y, z, scale);
}

void CloseTobrin(void)
{
    Library().Close();
}
