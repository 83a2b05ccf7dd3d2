/*
 * Plain functions that forward to PositionLibraryOf<CDrumoRemoteController>(), asked for anew on
 * every call; arguments, the caller's x, y and z pointers and int results pass through unchanged.
 */
#include "abi/DrumoRemoteController.h"

#include "tobrin/PositionLibrary.h"
#include "drumo/DrumoRemoteController.h"

int OpenPrinterDrumo(const char* printerName)
{
    return PositionLibraryOf<CDrumoRemoteController>().OpenPrinter(printerName);
}

int GetActualPositionDrumo(const char* printerName, double* x, double* y, double* z, double scale)
{
    return PositionLibraryOf<CDrumoRemoteController>().GetActualPosition(printerName, x, y, z, scale);
}

void CloseDrumo(void)
{
    PositionLibraryOf<CDrumoRemoteController>().Close();
}
