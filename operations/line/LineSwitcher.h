#pragma once

#include "operations/AbstractSwitcher.h"

// The cut dialog's fields a groove does not use: everything of the roughing, the dwell and the
// finishing path interval, since a groove is cut with the finishing feed, spindle and depth of cut
// only; the depths of cut when a V tool chamfers its edges.
class CLineSwitcher : public CAbstractSwitcher
{
public:
    void Switch(IControlHost* pDlg, int nMode, bool bEnable) override;
};
