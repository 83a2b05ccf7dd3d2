#pragma once

#include <array>
#include <span>

class IControlHost;

// Ids of the cut dialog's condition fields.
namespace CutControl {
constexpr int RoughFeed = 3200;
constexpr int FinishFeed = 3201;
constexpr int RoughSpindle = 3202;
constexpr int FinishSpindle = 3203;
constexpr int RoughZPitch = 3204;    // depth of cut
constexpr int FinishZPitch = 3205;
constexpr int RoughXYPitch = 3206;   // path interval
constexpr int FinishXYPitch = 3207;
constexpr int RoughAllowance = 3208;
constexpr int Dwell = 3210;          // at the hole bottom
} // namespace CutControl

// The groups of condition fields that the shapes switch together.
namespace SwitchGroup {
using namespace CutControl;
inline constexpr std::array DwellFinishInterval{Dwell, FinishXYPitch};
inline constexpr std::array DwellFinishDepthInterval{Dwell, FinishZPitch, FinishXYPitch};
inline constexpr std::array DepthsDwellFinishInterval{RoughZPitch, Dwell, FinishZPitch, FinishXYPitch};
inline constexpr std::array RoughIntervalAllowanceDwell{RoughXYPitch, RoughAllowance, Dwell};
inline constexpr std::array RoughingButFeedDwell{RoughSpindle, RoughZPitch, RoughXYPitch, RoughAllowance, Dwell};
inline constexpr std::array RoughingDwell{RoughFeed, RoughSpindle, RoughZPitch, RoughXYPitch, RoughAllowance, Dwell};
} // namespace SwitchGroup

// Sets the enabled state of the cut dialog's condition fields that a shape does not use in a mode.
// The cut dialog passes bEnable false when it opens and after a change of tool, so those fields are
// disabled. The base switches nothing.
class CAbstractSwitcher
{
public:
    virtual ~CAbstractSwitcher() = default;

    virtual void Switch(IControlHost* pDlg, int nMode, bool bEnable);

protected:
    // The fields a shape switches in one mode.
    struct ModeControls
    {
        int mode;
        std::span<const int> controls;
    };

    static void EnableControls(IControlHost* pDlg, std::span<const int> controls, bool bEnable);
    // Switches the fields that table gives for nMode; a mode the table lacks switches nothing.
    static void EnableForMode(IControlHost* pDlg, std::span<const ModeControls> table, int nMode, bool bEnable);
};
