#pragma once

// The C interface between the program and the position-reading device libraries.
//
// Calling convention: the platform's C convention; only C types cross the boundary and no call
// throws. A printer name is a NUL-terminated UTF-8 string that the library only reads during the
// call (it keeps no pointer to it), so the caller keeps ownership; a null name fails the call.
// Results are int: 1 for success, 0 for failure.
//
// Each library exports exactly its three functions; everything else in it is hidden.
#if defined(DRAVIK_DEVICE_LIBRARY)
#define DRAVIK_DEVICE_EXPORT __attribute__((visibility("default")))
#else
#define DRAVIK_DEVICE_EXPORT
#endif
