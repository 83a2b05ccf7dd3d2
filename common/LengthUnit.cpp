#include "common/LengthUnit.h"

#include "common/Units.h"

#include <algorithm>

QString CLengthUnit::GetUnitText() const
{
    return m_bInch ? QStringLiteral("inch") : QStringLiteral("mm");
}

QString CLengthUnit::FormatLength(double mm) const
{
    return FormatNumber(m_bInch ? mm / MM_PER_INCH : mm);
}

QString CLengthUnit::FormatNumber(double value) const
{
    return FormatFixed(value, m_nDecimals);
}

int CLengthUnit::GetMaxInputLength(const QString& text) const
{
    const int n = static_cast<int>(text.size());
    const int d = static_cast<int>(text.indexOf(QLatin1Char('.')));
    const int m = static_cast<int>(text.indexOf(QLatin1Char('-')));
    if (m_bInch) {
        if (d == 1 || d == 2)
            return std::min(n, d + 5);
        if (m == 0)
            return std::min(n, 3);
        if (m < 0)
            return std::min(n, 2);
        return n;
    }
    if (d >= 1 && d <= 4)
        return std::min(n, d + 3);
    return std::min(n, 4);
}
