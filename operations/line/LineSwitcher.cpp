/*
 * Hands EnableForMode a table of modes and control groups, in which mode 0 takes two rows and mode
 * 1 a single one.
 */
#include "operations/line/LineSwitcher.h"

void CLineSwitcher::Switch(IControlHost* pDlg, int nMode, bool bEnable)
{
    static constexpr std::array kFinishInterval{CutControl::FinishXYPitch};
    // Modes: 0 groove, 1 chamfer the edge.
    static const ModeControls table[] = {
        {0, SwitchGroup::RoughingDwell},
        {0, kFinishInterval},
        {1, SwitchGroup::DepthsDwellFinishInterval},
    };
    EnableForMode(pDlg, table, nMode, bEnable);
}
