/*
 * Ties each condition field of the cut dialog to one member of a milling record through a constant
 * table. A Field picks the block with its finish flag and the member with its quantity, and
 * reading, formatting and writing all go through these two choices. Feeds are converted between
 * the record's mm/min and the unit shown on the way out and on the way in. Store accepts whatever
 * it is given, so a caller that wants the limits respected asks Bounds and InRange first. The
 * functions keep no state of their own.
 */
#include "app/cut/CutConditionFields.h"

#include "app/cut/SpeedUnit.h"
#include "common/Units.h"
#include "libraries/MachineLib.h"
#include "libraries/MillParam.h"
#include "libraries/ToolLib.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace CutConditionFields {

namespace {

// A pitch of zero would mean no advance between cuts, so the lower bound lies just above it.
constexpr double kMinimumPitch = 0.01; // mm, depth of cut and path interval
constexpr double kMaximumDwell = 60.0; // s

// Kept in id order, which All promises. Each quantity has a pair of ids, the even one for roughing
// and the odd one for finishing.
constexpr std::array kFields{
    Field{3200, Quantity::Feed, false},         Field{3201, Quantity::Feed, true},
    Field{3202, Quantity::Spindle, false},      Field{3203, Quantity::Spindle, true},
    Field{3204, Quantity::DepthOfCut, false},   Field{3205, Quantity::DepthOfCut, true},
    Field{3206, Quantity::PathInterval, false}, Field{3207, Quantity::PathInterval, true},
    Field{3208, Quantity::Allowance, false},    Field{3209, Quantity::Allowance, true},
    Field{3210, Quantity::Dwell, false},        Field{3211, Quantity::Dwell, true},
};

// Toward zero, held inside the int range; NaN gives 0.
int TruncateToInt(double value)
{
    // std::clamp lets NaN through, and converting NaN to int is undefined, so it has to be caught
    // before.
    if (std::isnan(value))
        return 0;
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    // The clamp comes before the cast because converting a double outside the int range is
    // undefined. 1200.9 gives 1200, -3.7 gives -3, and 1e12 gives the largest int.
    return static_cast<int>(std::clamp(std::trunc(value), lo, hi));
}

// The member of a condition that a quantity other than feed and spindle speed is.
double tagMILLCONDITION::*Member(Quantity quantity)
{
    switch (quantity) {
    case Quantity::DepthOfCut:
        return &tagMILLCONDITION::ZPitch;
    case Quantity::PathInterval:
        return &tagMILLCONDITION::XYPitch;
    case Quantity::Allowance:
        return &tagMILLCONDITION::Allowance;
    // Feed and Spindle would also end here and yield DwellTime, so callers must handle those two
    // before asking for a member.
    default:
        return &tagMILLCONDITION::DwellTime;
    }
}

} // namespace

std::span<const Field> All()
{
    return kFields;
}

const Field* Find(int id)
{
    const auto it = std::find_if(kFields.begin(), kFields.end(), [id](const Field& f) { return f.id == id; });
    // Points into the constant table, so the result stays valid for the whole run and must not be
    // deleted.
    return it == kFields.end() ? nullptr : &*it;
}

namespace {

// The decimals a field shows; 0 for the spindle speed, an integer.
int Decimals(Quantity quantity)
{
    switch (quantity) {
    case Quantity::Spindle:
        return 0;
    case Quantity::Feed:
    case Quantity::Dwell:
        return 1;
    default:
        return 2;
    }
}

} // namespace

QString Format(const Field& field, const tagMILLPARAM& p, const CSpeedUnit& unit)
{
    // The spindle speed is an int in the record and is printed as one, without passing through the
    // decimal formatting.
    if (field.quantity == Quantity::Spindle)
        return QString::asprintf("%d", (field.finish ? p.Finish : p.Rough).Spindle);
    return FormatFixed(Value(field, p, unit), Decimals(field.quantity));
}

QString FormatInFull(const Field& field, const tagMILLPARAM& p, const CSpeedUnit& unit)
{
    // A whole number loses no digits in the short form, so both forms are the same for a spindle
    // speed.
    if (field.quantity == Quantity::Spindle)
        return Format(field, p, unit);
    return FormatHeld(Value(field, p, unit), Decimals(field.quantity));
}

double Value(const Field& field, const tagMILLPARAM& p, const CSpeedUnit& unit)
{
    const tagMILLCONDITION& c = field.finish ? p.Finish : p.Rough;
    switch (field.quantity) {
    case Quantity::Feed:
        // Only XYSpeed is shown, never ZSpeed. A record of 600 mm/min reads as 10 when the unit is
        // per second.
        return unit.m_bPerSecond ? SpeedPerMinuteToPerSecond(c.XYSpeed) : c.XYSpeed;
    case Quantity::Spindle:
        return c.Spindle;
    default:
        return c.*Member(field.quantity);
    }
}

void Keep(const Field& field, const tagMILLPARAM& shown, tagMILLPARAM& p)
{
    // Copies from record to record without going through text or the speed unit, so digits that
    // the field does not show survive. A stored 0.125 stays 0.125 although two decimals are
    // displayed.
    const tagMILLCONDITION& from = field.finish ? shown.Finish : shown.Rough;
    tagMILLCONDITION& c = field.finish ? p.Finish : p.Rough;
    switch (field.quantity) {
    case Quantity::Feed:
        // The Z speed of shown is ignored: one field stands for both speeds, so they are equal
        // afterwards.
        c.XYSpeed = c.ZSpeed = from.XYSpeed;
        break;
    case Quantity::Spindle:
        c.Spindle = from.Spindle;
        break;
    default:
        c.*Member(field.quantity) = from.*Member(field.quantity);
        break;
    }
}

void Store(const Field& field, double value, tagMILLPARAM& p, const CSpeedUnit& unit)
{
    tagMILLCONDITION& c = field.finish ? p.Finish : p.Rough;
    switch (field.quantity) {
    case Quantity::Feed:
        // The record is always per minute: 10 typed with the per-second unit is stored as 600 in
        // both speeds.
        c.XYSpeed = c.ZSpeed = unit.m_bPerSecond ? SpeedPerSecondToPerMinute(value) : value;
        break;
    case Quantity::Spindle:
        c.Spindle = TruncateToInt(value);
        break;
    default:
        c.*Member(field.quantity) = value;
        break;
    }
}

bool Bounds(Quantity quantity, const CMachineLib* machine, const CToolLib* tool, const CSpeedUnit& unit,
            double* lower, double* upper)
{
    const bool needsMachine = quantity == Quantity::Feed || quantity == Quantity::Spindle;
    const bool needsTool = quantity == Quantity::DepthOfCut || quantity == Quantity::PathInterval ||
                           quantity == Quantity::Allowance;
    // Must come before the switch, which uses the pointers unchecked. Only the object that the
    // quantity needs has to exist, and a dwell needs neither. On false, *lower and *upper are left
    // untouched.
    if ((needsMachine && !machine) || (needsTool && !tool))
        return false;
    switch (quantity) {
    case Quantity::Feed: {
        // The machine's limits are mm/s; the slower axis bounds both ends.
        const tagMACHINESPEC& m = machine->m_Spec;
        // The factor brings mm/s to the unit shown. With maximum speeds of 50 for X and 30 for Z,
        // the upper bound is 30 per second or 1800 per minute.
        const double factor = unit.m_bPerSecond ? 1.0 : SECONDS_PER_MINUTE;
        *lower = std::min(m.MinimumSpeed.X, m.MinimumSpeed.Z) * factor;
        *upper = std::min(m.MaximumSpeed.X, m.MaximumSpeed.Z) * factor;
        break;
    }
    case Quantity::Spindle:
        *lower = machine->m_Spec.MinimumSpindle;
        *upper = machine->m_Spec.MaximumSpindle;
        break;
    case Quantity::DepthOfCut:
        *lower = kMinimumPitch;
        *upper = tool->m_Spec.BladeLength;
        break;
    case Quantity::PathInterval:
        *lower = kMinimumPitch;
        *upper = tool->m_Spec.Diameter;
        break;
    case Quantity::Allowance:
        *lower = 0.0;
        *upper = tool->m_Spec.Diameter;
        break;
    case Quantity::Dwell:
        *lower = 0.0;
        *upper = kMaximumDwell;
        break;
    }
    return true;
}

bool InRange(Quantity quantity, double value, double lower, double upper)
{
    // With a lower bound of 1000, a typed 999.9999 is refused here, since Store would turn it into
    // 999.
    if (quantity == Quantity::Spindle)
        return lower <= value && value <= upper;
    return IsInRange(value, lower, upper);
}

QString FormatBound(Quantity quantity, double bound, bool upper)
{
    // The leading :: is needed, because inside this namespace the plain name finds this function
    // and hides the global one.
    return quantity == Quantity::Spindle ? QString::asprintf("%d", TruncateToInt(bound))
                                         : ::FormatBound(bound, 2, upper);
}

} // namespace CutConditionFields
