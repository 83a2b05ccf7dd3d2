// The number parser on any text: a number it accepts is finite and reads the same once formatted
// again.
#include "common/Units.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    double value = 0.0;
    if (!ParseDouble(text, value))
        return 0;
    double again = 0.0;
    if (!std::isfinite(value) || !ParseDouble(QString::number(value, 'g', 17), again) || again != value)
        __builtin_trap();
    return 0;
}
