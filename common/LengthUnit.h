#pragma once

#include <QString>

// How lengths are shown and typed: millimetres with two decimals, or inches with four.
// Built by each caller from the unit setting, never stored.
class CLengthUnit
{
public:
    explicit CLengthUnit(bool inch = false) : m_bInch(inch), m_nDecimals(inch ? 4 : 2) {}

    QString GetUnitText() const;
    QString FormatLength(double mm) const;

    // How many leading characters of a typed number are kept: millimetre entries keep four integer
    // digits and two decimals, inch entries two integer digits and four decimals.
    int GetMaxInputLength(const QString& text) const;

    bool m_bInch;
    int m_nDecimals;
};
