/*
 * Turns millimetre values into text in the chosen unit and limits how many typed characters are
 * kept. Values come in as millimetres and are divided only for inches, before rounding.
 */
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

QString CLengthUnit::FormatHeldLength(double mm) const
{
    return FormatHeld(m_bInch ? mm / MM_PER_INCH : mm, m_nDecimals);
}

// The bound stays in millimetres and the scale goes along, so that FormatBound can compare the
// rounded number in millimetres. An upper bound of 5 mm is nearest to 0.1969 inch, which is
// 5.00126 mm; where that counts as greater, 0.1968 is shown.
QString CLengthUnit::FormatBoundLength(double mm, bool upper) const
{
    return FormatBound(mm, m_nDecimals, upper, m_bInch ? MM_PER_INCH : 1.0);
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
        // "12.34567" has its point at index 2, so 7 characters stay: "12.3456".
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

int CLengthUnit::GetMaxCountInputLength(const QString& text)
{
    return std::min(static_cast<int>(text.size()), kCountCharacters);
}

int CLengthUnit::GetMaxAngleInputLength(const QString& text) const
{
    // In inches the length rule would cut "330" to "33", so angles get their own limits below.
    if (!m_bInch)
        return GetMaxInputLength(text);
    const int n = static_cast<int>(text.size());
    const int d = static_cast<int>(text.indexOf(QLatin1Char('.')));
    // A leading "-" counts as a character, as in a length.
    const int integers = text.startsWith(QLatin1Char('-')) ? 4 : 3;
    if (d >= 1 && d <= integers)
        return std::min(n, d + 5);
    return std::min(n, integers);
}
