#include "operations/cutout/CutOutSwitcher.h"

namespace {

using namespace CutControl;
constexpr std::array kCutOut{RoughXYPitch, Dwell, FinishXYPitch};

} // namespace

void CCutOutSwitcher::Switch(IControlHost* pDlg, int nMode, bool bEnable)
{
    // Modes: 1 chamfer the edge, anything else cut out.
    if (nMode == 1)
        EnableControls(pDlg, SwitchGroup::DepthsDwellFinishInterval, bEnable);
    else
        EnableControls(pDlg, kCutOut, bEnable);
}
