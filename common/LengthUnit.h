#pragma once

#include <QString>

// How lengths are shown and typed: millimetres with two decimals, or inches with four.
// Built by each caller from the unit setting, never stored.
class CLengthUnit
{
public:
    explicit CLengthUnit(bool inch = false) : m_bInch(inch), m_nDecimals(inch ? 4 : 2) {}

    QString GetUnitText() const;
    // mm in this unit, with its decimals.
    QString FormatLength(double mm) const;
    // mm in this unit with the unit's decimals and more where the value needs them (FormatHeld).
    QString FormatHeldLength(double mm) const;
    // A bound of a range check in this unit (FormatBound): a number the unit's fields take and the
    // check accepts, an upper bound rounded down and a lower one up where the nearest is refused.
    QString FormatBoundLength(double mm, bool upper) const;
    // A number already in this unit (or an angle) with the unit's decimals, never a negative zero.
    QString FormatNumber(double value) const;
    // How many leading characters of a typed number are kept: millimetre entries keep four integer
    // digits and two decimals, inch entries two integer digits and four decimals.
    int GetMaxInputLength(const QString& text) const;
    // The same for an angle in degrees, which is no length: three integer digits (330) in both
    // units, with the unit's decimals.
    int GetMaxAngleInputLength(const QString& text) const;
    // The same for a count (flutes), which is no length either: four characters in both units, as
    // many as a millimetre entry keeps integer digits.
    static int GetMaxCountInputLength(const QString& text);
    static constexpr int kCountCharacters = 4;

    bool m_bInch;
    int m_nDecimals;
};
