#pragma once

#include "libraries/PreferenceInfo.h"

#include <QString>

// How the cut dialog shows and takes feeds: millimetres per minute, or per second when the speed-unit
// setting is 1. Built on the stack from the setting, never stored.
struct CSpeedUnit
{
    CSpeedUnit() : m_bPerSecond(CPreferenceInfo::GetInstance()->SpeedUnit == 1) {}

    QString GetUnitText() const { return m_bPerSecond ? QStringLiteral("mm/sec") : QStringLiteral("mm/min"); }

    bool m_bPerSecond;
};
