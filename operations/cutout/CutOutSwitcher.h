#pragma once

#include "operations/AbstractSwitcher.h"

// The cut dialog's fields a cut-out does not use: the roughing path interval, dwell and finishing
// path interval when cutting out (one contour per level); the depths of cut, dwell and finishing
// path interval when a V tool chamfers the edge.
class CCutOutSwitcher : public CAbstractSwitcher
{
public:
    void Switch(IControlHost* pDlg, int nMode, bool bEnable) override;
};
