/*
 * Turns text into 32-bit integers without throwing: the text is copied, parsed in one shared "C"
 * locale and clamped where it exceeds the range, with 0 as the result when the copy fails.
 */
#include "halvo/CorrectionNumber.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

namespace {

constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
constexpr auto kMax = std::numeric_limits<std::int32_t>::max();

} // namespace

locale_t CorrectionCLocale() noexcept
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

std::int32_t ClampedToInt32(std::int64_t value) noexcept
{
    if (value < kMin)
        return kMin;
    if (value > kMax)
        return kMax;
    return static_cast<std::int32_t>(value);
}

std::int32_t CorrectionTextToInt(std::string_view text) noexcept
{
    try {
        // A string_view need not end in a NUL, which strtol_l relies on.
        const std::string terminated(text);
        // strtol_l saturates at the limits of long, so the clamp below also covers its overflow.
        return ClampedToInt32(strtol_l(terminated.c_str(), nullptr, 10, CorrectionCLocale()));
    } catch (...) {
        return 0;
    }
}

std::int32_t CorrectionTextToTruncated(std::string_view text) noexcept
{
    try {
        const std::string terminated(text);
        const double value = std::trunc(strtod_l(terminated.c_str(), nullptr, CorrectionCLocale()));
        if (std::isnan(value))
            return 0;
        // The range is tested before the cast, which is undefined for a double outside
        // std::int32_t; infinities end here too, so "1e10" gives 2147483647.
        if (value <= kMin)
            return kMin;
        if (value >= kMax)
            return kMax;
        return static_cast<std::int32_t>(value);
    } catch (...) {
        return 0;
    }
}
