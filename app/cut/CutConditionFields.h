#pragma once

#include <QString>

#include <span>

class CMachineLib;
class CToolLib;
struct CSpeedUnit;
struct tagMILLPARAM;

// The twelve condition fields of the cut dialog (3200-3211): a roughing and a finishing field for
// each quantity, how each shows its value of a tagMILLPARAM, takes a typed value back and which
// range it accepts. Lengths are millimetres whatever the length unit; only the feeds follow the
// speed-unit setting.
namespace CutConditionFields {

enum class Quantity
{
    Feed,         // XYSpeed (and ZSpeed when read back): mm/min in the record
    Spindle,      // rpm
    DepthOfCut,   // ZPitch, mm
    PathInterval, // XYPitch, mm
    Allowance,    // mm
    Dwell,        // DwellTime, s
};

struct Field
{
    int id;
    Quantity quantity;
    bool finish; // the finishing block, else the roughing one
};

// The fields in id order.
std::span<const Field> All();
// The field of control id; null for another control.
const Field* Find(int id);

// The text field shows for p: feeds "%.1f" (per second when the unit says so), spindle "%d",
// lengths "%.2f", dwell "%.1f"; never a negative zero.
QString Format(const Field& field, const tagMILLPARAM& p, const CSpeedUnit& unit);
// The same with the digits those decimals round away (FormatHeld).
QString FormatInFull(const Field& field, const tagMILLPARAM& p, const CSpeedUnit& unit);
// The value of p that field shows, not rounded: a feed in the unit shown.
double Value(const Field& field, const tagMILLPARAM& p, const CSpeedUnit& unit);
// Puts field's value of shown into p as it is, as a field still showing it is read back: a feed
// into both the XY and the Z speed.
void Keep(const Field& field, const tagMILLPARAM& shown, tagMILLPARAM& p);
// Puts value, as typed into field, into p: a feed into both the XY and the Z speed (per minute),
// a spindle speed truncated toward zero.
void Store(const Field& field, double value, tagMILLPARAM& p, const CSpeedUnit& unit);

// The range a field of quantity accepts, from the machine's limits (feeds in the unit shown) and
// the tool's sizes; false without the machine or the tool that the quantity needs.
bool Bounds(Quantity quantity, const CMachineLib* machine, const CToolLib* tool, const CSpeedUnit& unit,
            double* lower, double* upper);
// Whether value lies from lower to upper: within the tolerance (IsInRange), but exactly for a
// spindle speed, which is stored truncated to whole rpm and would otherwise fall below its bound.
bool InRange(Quantity quantity, double value, double lower, double upper);
// A bound as the range message shows it: spindle speeds without decimals, the others with two, or
// with the digits those round away where the two would read as a value the check refuses.
QString FormatBound(Quantity quantity, double bound, bool upper);

} // namespace CutConditionFields
