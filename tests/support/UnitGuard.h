#pragma once

#include "libraries/PreferenceInfo.h"

// Sets the length-unit setting (0 millimetres, 1 inches) for one test and restores it.
class CUnitGuard
{
public:
    explicit CUnitGuard(int unit) : m_saved(CPreferenceInfo::GetInstance()->Unit)
    {
        CPreferenceInfo::GetInstance()->Unit = unit;
    }
    ~CUnitGuard() { CPreferenceInfo::GetInstance()->Unit = m_saved; }
    CUnitGuard(const CUnitGuard&) = delete;
    CUnitGuard& operator=(const CUnitGuard&) = delete;

private:
    int m_saved;
};
