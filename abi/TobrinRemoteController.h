#pragma once

#include "abi/DeviceExport.h"

#ifdef __cplusplus
extern "C" {
#endif

// Connects to the named machine and leaves it open: 1 when a Tobrin machine answered, else 0.
DRAVIK_DEVICE_EXPORT int OpenPrinterTobrin(const char* printerName);

// Connects to the named machine, reads its current position and its origin and disconnects. On
// success writes (current - origin) x scale to *x, *y, *z and returns 1 (scale 0.001 gives
// millimetres from the machine's micrometres); otherwise returns 0 and leaves *x, *y, *z untouched.
DRAVIK_DEVICE_EXPORT int GetActualPositionTobrin(const char* printerName, double* x, double* y, double* z,
                                                 double scale);

// Closes what OpenPrinterTobrin opened; harmless when nothing is open.
DRAVIK_DEVICE_EXPORT void CloseTobrin(void);

#ifdef __cplusplus
}
#endif
