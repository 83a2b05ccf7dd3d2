/*
 * Switches one fixed group of controls, ignoring the mode.
 */
#include "operations/chamfer/ChamferSwitcher.h"

void CChamferSwitcher::Switch(IControlHost* pDlg, int, bool bEnable)
{
    EnableControls(pDlg, SwitchGroup::DepthsDwellFinishInterval, bEnable);
}
