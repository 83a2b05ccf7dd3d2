#pragma once

#include "operations/AbstractSwitcher.h"

// The cut dialog's fields facing does not use, in every mode: it runs the roughing conditions
// only, without allowance or dwell.
class CSurfaceSwitcher : public CAbstractSwitcher
{
public:
    void Switch(IControlHost* pDlg, int nMode, bool bEnable) override;
};
