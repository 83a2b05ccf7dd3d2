#pragma once

#include <locale.h>

#include <cstdint>
#include <string_view>

// Numbers of the correction description, read by the C library's atoi and atof rules in the "C"
// locale, whatever locale the host program has set. Results beyond 32 bits are clamped to the
// nearest 32-bit value instead of wrapping.

// The "C" locale, in which the correction's numbers are read and its log is written.
locale_t CorrectionCLocale() noexcept;

// Optional white space, an optional sign and the decimal digits that follow; 0 when there are none.
std::int32_t CorrectionTextToInt(std::string_view text) noexcept;

// The longest leading floating-point number, truncated toward zero; 0 when there is none or it is
// not a number.
std::int32_t CorrectionTextToTruncated(std::string_view text) noexcept;

// `value` clamped to the nearest 32-bit value.
std::int32_t ClampedToInt32(std::int64_t value) noexcept;
