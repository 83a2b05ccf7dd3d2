#include "operations/hole/HoleSwitcher.h"

namespace {

using namespace CutControl;

// The fields some mode disables and a later switch must give back.
constexpr std::array kReleased{RoughXYPitch, RoughAllowance, FinishFeed, FinishSpindle, FinishZPitch, FinishXYPitch};
constexpr std::array kDwell{Dwell};

} // namespace

void CHoleSwitcher::Switch(IControlHost* pDlg, int nMode, bool bEnable)
{
    // Modes: 0 drilled hole, 1 milled hole, 2 slot, 3 chamfer the edge.
    static const ModeControls table[] = {
        {0, kReleased},
        {1, SwitchGroup::DwellFinishInterval},
        {2, SwitchGroup::DwellFinishInterval},
        {3, SwitchGroup::DepthsDwellFinishInterval},
    };
    EnableControls(pDlg, kReleased, true);
    EnableForMode(pDlg, table, nMode, bEnable);
    // A drill dwells at the bottom of every peck.
    if (nMode == 0)
        EnableControls(pDlg, kDwell, true);
}
