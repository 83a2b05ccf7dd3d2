#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// How the scripted machines of the tests show what travelled: request codes, traces, values in the
// device's byte order.

// A request code as its four hexadecimal digits.
inline std::string HexCode(std::uint16_t code)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", code);
    return text;
}

// A trace entry: the direction letter and the request code (appended: prepending to a temporary
// makes optimising compilers warn falsely).
inline std::string TraceCode(char direction, std::uint16_t code)
{
    return std::string(1, direction).append(HexCode(code));
}

// The entries of a trace on one line.
inline std::string JoinTrace(const std::vector<std::string>& entries, const std::string& separator = " ")
{
    std::string text;
    for (const std::string& entry : entries)
        text += (text.empty() ? "" : separator) + entry;
    return text;
}

// `value` as a unit of `size` bytes in the device's byte order, appended to `bytes`.
inline void AppendDeviceUnit(std::vector<std::uint8_t>& bytes, unsigned long long value, int size, bool bigEndian)
{
    for (int i = 0; i < size; ++i)
    {
        const int shift = 8 * (bigEndian ? size - 1 - i : i);
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}
