/*
 * Exposes the Tobrin machine as three plain C functions. Each one forwards its arguments unchanged
 * to PositionLibraryOf for the same controller type and returns its result, so no state is kept
 * here.
 */
#include "abi/TobrinRemoteController.h"

#include "tobrin/PositionLibrary.h"
#include "tobrin/TobrinRemoteController.h"

int OpenPrinterTobrin(const char* printerName)
{
    return PositionLibraryOf<CTobrinRemoteController>().OpenPrinter(printerName);
}

int GetActualPositionTobrin(const char* printerName, double* x, double* y, double* z, double scale)
{
    return PositionLibraryOf<CTobrinRemoteController>().GetActualPosition(printerName, x, y, z, scale);
}

void CloseTobrin(void)
{
    PositionLibraryOf<CTobrinRemoteController>().Close();
}
