/*
 * Passes six cut controls and the caller's bEnable straight to EnableControls, whatever the mode.
 */
#include "operations/surface/SurfaceSwitcher.h"

void CSurfaceSwitcher::Switch(IControlHost* pDlg, int, bool bEnable)
{
    using namespace CutControl;
    static constexpr int unused[] = {RoughAllowance, Dwell, FinishFeed, FinishSpindle, FinishZPitch, FinishXYPitch};
    EnableControls(pDlg, unused, bEnable);
}
