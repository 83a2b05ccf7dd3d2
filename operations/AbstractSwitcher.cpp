/*
 * A shape's table of modes is searched for the current mode, and the control ids found there are
 * enabled or disabled one by one through the dialog interface.
 */
#include "operations/AbstractSwitcher.h"

#include "operations/ControlHost.h"

void CAbstractSwitcher::Switch(IControlHost*, int, bool)
{
}

void CAbstractSwitcher::EnableControls(IControlHost* pDlg, std::span<const int> controls, bool bEnable)
{
    if (!pDlg)
        return;
    for (int id : controls)
        pDlg->EnableControl(id, bEnable);
}

void CAbstractSwitcher::EnableForMode(IControlHost* pDlg, std::span<const ModeControls> table, int nMode,
                                      bool bEnable)
{
    // The search does not stop at a match, so several entries for one mode all apply.
    for (const ModeControls& entry : table) {
        if (entry.mode == nMode)
            EnableControls(pDlg, entry.controls, bEnable);
    }
}
