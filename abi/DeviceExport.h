#pragma once

// What a device library exports: each exports exactly its three functions, and everything else in
// it is hidden. Only C types cross the boundary and no call throws.
//
// The position-reading libraries (Tobrin, Drumo): the platform's C calling convention. A printer
// name is a NUL-terminated UTF-8 string that the library only reads during the call (it keeps no
// pointer to it), so the caller keeps ownership; a null name fails the call. Results are int: 1 for
// success, 0 for failure. The control libraries (Halvo, Vesko) return interface objects whose
// conventions their headers give.
#if defined(DRAVIK_DEVICE_LIBRARY)
#define DRAVIK_DEVICE_EXPORT __attribute__((visibility("default")))
#else
#define DRAVIK_DEVICE_EXPORT
#endif
