#pragma once

#include "remote/MillingRemoteController.h"

#include <cstdint>

// The requests in which the Vesko machine differs from the Halvo one: those it answers with another
// payload (three axis ratios, three 16-bit values for 0x3501, a boolean 0x3469) and those only it
// has. Everything else it answers as the milling controller asks. Each runs on the library's
// milling controller; results as the controller's: bool, or the value with -1 on failure.
namespace VeskoRequests {

// The three axes whose ratios the Vesko machine keeps.
inline constexpr int RATIO_AXES = 3;

// Ratios as deviations from 1 in millionths; false with the outputs untouched when a denominator is
// zero or a ratio does not fit in 32 bits.
bool Get0280(CMillingRemoteController& c, int* r0, int* r1, int* r2);
// Sends each ratio as (1000000 + deviation) / 1000000, then waits for completion; a deviation
// that does not fit is refused without a request.
bool Set0281(CMillingRemoteController& c, int r0, int r1, int r2);
bool Set3501(CMillingRemoteController& c, int a, int b, int d); // low 16 bits of each
bool Set3469(CMillingRemoteController& c, int value);           // 1 when the low byte is set, else 0

bool Set025A(CMillingRemoteController& c, int value);                       // clamped to 0..255
bool GetOriginPosition(CMillingRemoteController& c, int pos[6]);            // 0x025E
bool Set025F(CMillingRemoteController& c, const int values[6]);             // then completion
bool Get0265(CMillingRemoteController& c, int values[6]);
int Get027C(CMillingRemoteController& c);
bool Set027D(CMillingRemoteController& c, int value);
// Request 0x0350, 0x0351 or 0x0352 with the record: d and b as 16-bit values, then a as a 32-bit
// value, each in the device's byte order.
bool SetWireRecord(CMillingRemoteController& c, std::uint16_t code, int a, int b, int d);
int Get0FFE(CMillingRemoteController& c); // the byte, -1 on failure
int Get0FFF(CMillingRemoteController& c);
// The value's low byte, then 1 or 0 for the flag's low byte.
bool Set0FFD(CMillingRemoteController& c, int value, int flag);
// True only when all 16 bytes came.
bool Get0FFC(CMillingRemoteController& c, CMillingRemoteController::Record0327* record);
bool Send0FFB(CMillingRemoteController& c); // then completion

} // namespace VeskoRequests
