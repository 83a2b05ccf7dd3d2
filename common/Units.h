#pragma once

#include <QString>

#include <cmath>

// Lengths are millimetres, angles degrees, feeds mm/min unless a name says otherwise.
constexpr double TOLERANCE = 0.00001;
constexpr double MM_PER_INCH = 25.4;
constexpr double SECONDS_PER_MINUTE = 60.0;
constexpr double PI = 3.1415926535;

// Comparisons within tolerance. The tolerance is applied twice, so a and b are equal when they
// differ by at most 0.00002, and a is greater than b when a - b exceeds 0.00002.
inline bool IsEqual(double a, double b)
{
    const double d = a - b;
    return (d < 0 ? -d : d) - TOLERANCE <= TOLERANCE;
}

inline bool IsGreater(double a, double b)
{
    return a - b - TOLERANCE > TOLERANCE;
}

inline bool IsLessOrEqual(double a, double b)
{
    return b - a - TOLERANCE > TOLERANCE || IsEqual(a, b);
}

// The range check of every bound computed or typed: value lies from lower to upper, both ends
// taken within tolerance, so a limit that arithmetic puts a rounding error off still holds its own
// value, and no value beyond it by more than the tolerance passes.
inline bool IsInRange(double value, double lower, double upper)
{
    return !IsGreater(lower, value) && !IsGreater(value, upper);
}

inline double SpeedPerMinuteToPerSecond(double value)
{
    return value / SECONDS_PER_MINUTE;
}

inline double SpeedPerSecondToPerMinute(double value)
{
    return value * SECONDS_PER_MINUTE;
}

// To the nearest whole number, then to the nearest ten, halves upward both times (feeds and drill
// speeds).
inline double RoundToTens(double value)
{
    const double whole = std::trunc(value + 0.5);
    return std::trunc((whole + 5.0) / 10.0) * 10.0;
}

// Reads one decimal number, with blanks and tabs allowed around it, in the C locale whatever the
// user's locale. value receives what was read even when the text is refused. A result of 0 counts
// only when the number starts with the digit 0 (so ".0", "-0" and "" are refused). Hexadecimal
// numbers, infinities and NaN are refused and leave 0.
bool ParseDouble(const QString& text, double& value);

// value with the given decimals ("%.*f") in the C locale. A value that rounds to zero shows no
// sign: ParseDouble refuses "-0.00", so a shown value must never read that way.
QString FormatFixed(double value, int decimals);
// value with at least the given decimals and up to four more, as many as it needs: where a check
// refuses a value, the user sees the digits that the usual decimals round away.
QString FormatHeld(double value, int decimals);
// A bound of a range check (IsInRange) as a number that a field with the given decimals takes and
// the check accepts: the bound rounded to those decimals where the check accepts that, else the
// next number inward (an upper bound rounded down, a lower one up). scale is the factor from what
// the field shows to what the check compares (25.4 for a length shown in inches).
QString FormatBound(double bound, int decimals, bool upper, double scale = 1.0);
