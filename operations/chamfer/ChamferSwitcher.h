#pragma once

#include "operations/AbstractSwitcher.h"

// The cut dialog's fields a chamfer does not use, in every mode: the depths of cut, the dwell and
// the finishing path interval.
class CChamferSwitcher : public CAbstractSwitcher
{
public:
    void Switch(IControlHost* pDlg, int nMode, bool bEnable) override;
};
