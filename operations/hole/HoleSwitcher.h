#pragma once

#include "operations/AbstractSwitcher.h"

// The cut dialog's fields a hole does not use. Every switch first enables the fields that some
// mode disables, so the dialog never keeps a field another mode switched off. Drilling uses only
// the roughing feed, spindle and depth of cut (the peck) and the dwell; a milled hole or slot
// neither dwells nor uses the finishing path interval; a V tool on the edge takes no depths of cut.
class CHoleSwitcher : public CAbstractSwitcher
{
public:
    void Switch(IControlHost* pDlg, int nMode, bool bEnable) override;
};
