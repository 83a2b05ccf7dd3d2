#pragma once

#include "remote/RemoteController.h"

#include <cstdint>

// Controller layer of the machine's axes: positions, limits, motion, scans and axis ratios.
// Lengths are in micrometres; a six-axis record holds one 32-bit value per axis in device order.
class CMovingRemoteController : public CRemoteController
{
public:
    static constexpr int AXES = 6;
    // An axis ratio is exchanged as its deviation from 1 in millionths.
    static constexpr int RATIO_UNIT = 1000000;

    using CRemoteController::CRemoteController;

    bool GetCurrentPosition(int pos[AXES]); // 0x0251
    bool Get0252(int v[AXES]);
    bool Get0253(int v[AXES]);
    bool Get0284(int v[AXES]);
    bool Get34F6(int v[AXES]);
    bool Get34F7(int v[AXES]);
    bool GetLimits(int lower[AXES], int upper[AXES]); // 0x025B
    bool GetScanResult(int* result, int v[AXES]);     // 0x3503

    // Ratios as deviations; false with `ratios` untouched when a denominator is zero or a ratio does
    // not fit in 32 bits.
    bool Get0280(int ratios[AXES]);
    // Sends each ratio as (1000000 + deviation) / 1000000; a deviation that does not fit is refused.
    bool Set0281(const int ratios[AXES]);
    bool Set0285(const int v[AXES]);

    // Motion record: a 16-bit word A, a 16-bit word B, then the target record.
    bool Set0260(const int v[AXES], int word);
    bool Set0262(const int v[AXES], int word);
    bool Move(const int target[AXES], int speed);              // 0x0263
    bool Scan(const int target[AXES], int speed1, int speed2); // 0x0264

    bool Send3A10();
    int Get3A11(); // the value, -1 on failure
    bool Set3A12(int value);
    bool Get3504(std::uint8_t* value);
    bool Set3505(int value); // the low byte
    bool Get3506(bool* value);
    bool Set3507(bool value);
    bool Set3500(int a);        // low 16 bits
    bool Set3501(int a, int b); // low 16 bits of each

private:
    bool SendMotion(std::uint16_t code, const int target[AXES], int wordA, int wordB);
};
