#pragma once

#include "operations/AbstractSwitcher.h"

// The cut dialog's fields a pocket does not use: the dwell and finishing path interval normally;
// the whole roughing in corners-only mode; the depths of cut when a V tool chamfers the edge.
class CPocketSwitcher : public CAbstractSwitcher
{
public:
    void Switch(IControlHost* pDlg, int nMode, bool bEnable) override;
};
