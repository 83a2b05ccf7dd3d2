#pragma once

#include "abi/DeviceExport.h"

#ifdef __cplusplus
extern "C" {
#endif

// Connects to the named machine and leaves it open: 1 when the machine answered, else 0.
DRAVIK_DEVICE_EXPORT int OpenPrinterDrumo(const char* printerName);

// Connects to the named machine, reads its current position and its origin and disconnects. On
// success writes (current - origin) x scale to *x, *y, *z and returns 1 (scale 0.001 gives
// millimetres from the machine's micrometres); otherwise returns 0 and leaves *x, *y, *z untouched.
DRAVIK_DEVICE_EXPORT int GetActualPositionDrumo(const char* printerName, double* x, double* y, double* z,
                                                 double scale);

// Closes what OpenPrinterDrumo opened; harmless when nothing is open.
DRAVIK_DEVICE_EXPORT void CloseDrumo(void);

#ifdef __cplusplus
}
#endif
