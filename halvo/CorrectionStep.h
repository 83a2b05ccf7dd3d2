#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

// Axes of a correction step, in the order their letters are looked for in a step line.
enum CorrectionAxis : std::size_t
{
    CORRECTION_AXIS_X,
    CORRECTION_AXIS_Y,
    CORRECTION_AXIS_Z,
    CORRECTION_AXIS_A,
    CORRECTION_AXIS_B,
    CORRECTION_AXIS_C,
    CORRECTION_AXIS_S, // read and checked, used by no step type
    CORRECTION_AXIS_COUNT
};

// The letter of each axis, indexed by CorrectionAxis.
inline constexpr char kCorrectionAxisLetters[CORRECTION_AXIS_COUNT + 1] = "XYZABCS";

// One motion step of a probe label: its type ("MOVE_ABSOLUTE", "SCAN_RELATIVE", ...) and the value
// text of each axis, upper case as read. An empty axis text means that the axis is not given.
struct CORRECTION_STEP
{
    std::string type;
    std::array<std::string, CORRECTION_AXIS_COUNT> axis;

    bool operator==(const CORRECTION_STEP&) const = default;
};

// The steps of one probe label, in file order.
using CorrectionStepArray = std::vector<CORRECTION_STEP>;
