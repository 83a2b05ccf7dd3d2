/*
 * Pairs each of the three pocket modes with one group of dialog controls and hands that table to
 * the inherited EnableForMode.
 */
#include "operations/pocket/PocketSwitcher.h"

void CPocketSwitcher::Switch(IControlHost* pDlg, int nMode, bool bEnable)
{
    // Modes: 0 pocket, 1 corners only, 2 chamfer the edge.
    static const ModeControls table[] = {
        {0, SwitchGroup::DwellFinishInterval},
        {1, SwitchGroup::RoughingDwell},
        {2, SwitchGroup::DepthsDwellFinishInterval},
    };
    EnableForMode(pDlg, table, nMode, bEnable);
}
