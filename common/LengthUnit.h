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
    // A bound of a check in this unit (FormatBound): the unit's decimals unless their rounding
    // would put a refused value inside the range.
    QString FormatBoundLength(double mm, bool upper) const;
    // A number already in this unit (or an angle) with the unit's decimals, never a negative zero.
    QString FormatNumber(double value) const;
    // How many leading characters of a typed number are kept: millimetre entries keep four integer
    // digits and two decimals, inch entries two integer digits and four decimals.
    int GetMaxInputLength(const QString& text) const;
    // The same for an angle in degrees, which is no length: three integer digits (330) in both
    // units, with the unit's decimals.
    int GetMaxAngleInputLength(const QString& text) const;

    bool m_bInch;
    int m_nDecimals;
};
