#pragma once

#include "remote/RemoteController.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>

// The shapes shared by the request methods of every controller layer: single values read or written
// in the device's byte order, byte payloads, indexed request families.
namespace RequestHelpers {

static_assert(sizeof(int) == 4, "device values are 32-bit ints");

// One 32-bit value; `value` is written only when it came.
inline bool ReadDword(CRemoteController& c, std::uint16_t code, int* value)
{
    int read = 0;
    if (!c.ReadDwords(code, &read, 1))
        return false;
    *value = read;
    return true;
}

// One 32-bit value, -1 on failure.
inline int ReadValue(CRemoteController& c, std::uint16_t code)
{
    int value = -1;
    return ReadDword(c, code, &value) ? value : -1;
}

inline bool ReadByte(CRemoteController& c, std::uint16_t code, std::uint8_t* value)
{
    std::uint8_t read = 0;
    if (!c.ReadBytes(code, &read, 1))
        return false;
    *value = read;
    return true;
}

// One byte, -1 on failure.
inline int ReadByteValue(CRemoteController& c, std::uint16_t code)
{
    std::uint8_t value = 0;
    return ReadByte(c, code, &value) ? value : -1;
}

inline bool WriteDword(CRemoteController& c, std::uint16_t code, int value)
{
    return c.WriteDwords(code, &value, 1);
}

inline bool SendByte(CRemoteController& c, std::uint16_t code, std::uint8_t value)
{
    return c.SendCommand(code, &value, 1);
}

// A command that must also complete: true only when it was accepted and the device finished it.
inline bool Completed(CRemoteController& c, bool accepted)
{
    return accepted && c.WaitCommandDone();
}

inline std::uint8_t LowByte(int value)
{
    return static_cast<std::uint8_t>(value & 0xFF);
}

inline std::uint8_t ClampedByte(int value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

inline std::uint8_t BooleanByte(bool value)
{
    return value ? 1 : 0;
}

inline bool InRange(int n, int first, int last)
{
    return n >= first && n <= last;
}

// The request of index `n` in the family starting at `base`, in 16-bit arithmetic.
inline std::uint16_t FamilyCode(std::uint16_t base, int n)
{
    return static_cast<std::uint16_t>(base + static_cast<unsigned>(n));
}

// An axis ratio kept by the device as numerator / denominator, shown as its deviation from 1 in
// `unit`ths: numerator x unit / denominator rounded half away from zero, minus unit. False for a zero
// denominator or a quotient or deviation beyond 32 bits; `deviation` is then left alone.
inline bool RatioDeviation(int numerator, int denominator, int unit, int* deviation)
{
    if (denominator == 0)
        return false;
    const long long product = static_cast<long long>(numerator) * unit;
    long long quotient = product / denominator;
    if (2 * std::llabs(product % denominator) >= std::llabs(static_cast<long long>(denominator)))
        quotient += (product < 0) != (denominator < 0) ? -1 : 1;
    const long long result = quotient - unit;
    if (quotient > INT_MAX || quotient < INT_MIN || result > INT_MAX || result < INT_MIN)
        return false;
    *deviation = static_cast<int>(result);
    return true;
}

// `Count` axis ratios of request `code`, the numerators first, then the denominators, as deviations
// in `unit`ths; `deviations` is written only when every ratio came and fits (RatioDeviation).
template <int Count>
bool ReadRatios(CRemoteController& c, std::uint16_t code, int unit, int* deviations)
{
    std::array<int, 2 * Count> values{};
    if (!c.ReadDwords(code, values.data(), 2 * Count))
        return false;
    std::array<int, Count> read{};
    for (int i = 0; i < Count; ++i)
        if (!RatioDeviation(values[i], values[i + Count], unit, &read[i]))
            return false;
    std::copy(read.begin(), read.end(), deviations);
    return true;
}

// Sends `Count` deviations as the ratios (unit + deviation) / unit, numerators first, and waits for
// the command to complete; a deviation whose numerator would not fit in 32 bits sends nothing.
template <int Count>
bool WriteRatios(CRemoteController& c, std::uint16_t code, int unit, const int* deviations)
{
    std::array<int, 2 * Count> values{};
    for (int i = 0; i < Count; ++i)
    {
        if (deviations[i] > INT_MAX - unit)
            return false;
        values[i] = deviations[i] + unit;
        values[i + Count] = unit;
    }
    return Completed(c, c.WriteDwords(code, values.data(), 2 * Count));
}

} // namespace RequestHelpers
