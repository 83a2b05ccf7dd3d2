#include "common/Units.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <locale.h>

namespace {

locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// White space that the C conversion would skip but a typed number may not start with.
bool IsOtherSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == '\n' || u == '\v' || u == '\f' || u == '\r';
}

bool StartsHexadecimal(const char* p)
{
    while (*p && std::iswspace(static_cast<unsigned char>(*p)))
        ++p;
    if (*p == '+' || *p == '-')
        ++p;
    return p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
}

} // namespace

bool ParseDouble(const QString& text, double& value)
{
    qsizetype pos = 0;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    const QChar first = pos < text.size() ? text[pos] : QChar();

    const QByteArray bytes = text.mid(pos).toUtf8();
    const char* begin = bytes.constData();
    char* end = nullptr;
    value = strtod_l(begin, &end, CLocale());

    if (!std::isfinite(value) || StartsHexadecimal(begin)) {
        value = 0.0;
        return false;
    }
    if (value == 0.0 && first != QLatin1Char('0'))
        return false;
    // The conversion skips any white space before the number; only blanks and tabs may stand there.
    if (IsOtherSpace(first))
        return false;
    const char* last = begin + bytes.size();
    while (end < last && (*end == ' ' || *end == '\t'))
        ++end;
    return end == last; // an embedded NUL is not the end of the text
}

QString FormatFixed(double value, int decimals)
{
    QString text = QString::asprintf("%.*f", decimals, value);
    const bool zero = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u'-' || c == u'0' || c == u'.'; });
    if (zero && text.startsWith(QLatin1Char('-')))
        text.remove(0, 1);
    return text;
}

QString FormatHeld(double value, int decimals)
{
    constexpr int kMoreDecimals = 4;
    QString text = FormatFixed(value, decimals + kMoreDecimals);
    for (int i = 0; i < kMoreDecimals && text.endsWith(QLatin1Char('0')); ++i)
        text.chop(1);
    return text;
}

QString FormatBound(double bound, int decimals, bool upper, double scale)
{
    const auto shownValue = [](const QString& text) {
        double value = 0.0;
        ParseDouble(text, value);
        return value;
    };
    const QString nearest = FormatFixed(bound / scale, decimals);
    const double shown = shownValue(nearest);
    const double compared = shown * scale;
    // Accepted on its side of the range, as IsInRange takes it.
    if (upper ? !IsGreater(compared, bound) : !IsGreater(bound, compared))
        return nearest;
    const double step = std::pow(10.0, -decimals);
    return FormatFixed(upper ? shown - step : shown + step, decimals);
}
