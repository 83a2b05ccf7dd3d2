/*
 * Runs whole corrections of CorrectionControl against a scripted machine and checks the result
 * code, the log, the records written and the requests on the wire. A rig joins the machine, a
 * controller, a virtual clock and a keep-awake recorder; a test changes the jig, the records or
 * the hook called before a request, then starts the run and reads back what the machine saw. The
 * fixture holds the paths of the description and the log. Expected values follow from the jig's
 * geometry in micrometres and thousandths of a degree, so changing a default of the jig or the
 * machine changes them too.
 */
#include "CorrectionRun.h"

#include "halvo/HalvoControlAPI.h"
#include "remote/USBMillingRemoteController.h"
#include "tests/support/FakeUsbDevices.h"
#include "tests/support/FakeUsbTransport.h"
#include "tests/support/PrivateScheduler.h"
#include "tests/support/SharedNameScope.h"
#include "tests/support/TraceText.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>

namespace {

using Record = CScriptedMachine::Record;
using Values = std::vector<int>;

// The two requests that move the head. They are needed as numbers for WritesOf and the request
// hook, and through HexCode as prefixes of entries in the wire log.
constexpr std::uint16_t kMove = 0x0263, kScan = 0x0264;

// The machine's records that the run wrote, by request code, in order.
std::string RecordWrites(const CScriptedMachine& machine)
{
    // Write codes only. A record may be read under another code than it is written: what goes out
    // as 0x3646 is found under 0x3606 in the machine's records. Requests outside this list and the
    // range 0x3640 to 0x3646, such as moves or closing commands, do not appear in the text.
    static const std::set<std::uint16_t> records = {0x3FE7, 0x3FEF, 0x0285, 0x3FE4, 0x3FF9, 0x3FF3, 0x3FD6,
                                                    0x3107, 0x3335, 0x0281, 0x3FF5, 0x3FFD, 0x3FE8, 0x3FF1};
    std::string text;
    for (const CScriptedMachine::Write& write : machine.writes) {
        if (records.count(write.code) || (write.code >= 0x3640 && write.code <= 0x3646)) {
            if (!text.empty())
                text += ' ';
            text += HexCode(write.code);
        }
    }
    return text;
}

// Entries of the wire log from the first one that starts with `start`.
std::vector<std::string> WireFrom(const CScriptedMachine& machine, const std::string& start)
{
    // A match at position 0 makes this a prefix test, so "0273" finds the request with or without
    // values after it. Without a match the result is empty, and callers check for that before they
    // index it.
    const auto at = std::find_if(machine.wire.begin(), machine.wire.end(),
                                 [&](const std::string& entry) { return entry.rfind(start, 0) == 0; });
    return {at, machine.wire.end()};
}

// The requests that are not reads, last `count` of them.
std::vector<std::string> LastCommands(const CScriptedMachine& machine, std::size_t count)
{
    std::vector<std::string> commands;
    // Reads are the entries that begin with R in the log. Leaving them out keeps the expected
    // endings independent of how often the run asks for the machine's state.
    std::copy_if(machine.wire.begin(), machine.wire.end(), std::back_inserter(commands),
                 [](const std::string& entry) { return entry[0] != 'R'; });
    // The count is limited to what exists; without that, a short log would give an iterator before
    // the beginning.
    return {commands.end() - static_cast<std::ptrdiff_t>(std::min(count, commands.size())), commands.end()};
}

bool IsMotion(const std::string& entry)
{
    return entry.rfind(HexCode(kMove), 0) == 0 || entry.rfind(HexCode(kScan), 0) == 0;
}

// Touches that make the second magazine block measure at (x, y, z): scans of its X, then Y faces of a
// block 14 mm square, then its top, each touched three times.
std::deque<CScriptedMachine::Touch> SecondBlockAt(int x, int y, int z, const CScriptedMachine& machine)
{
    // The machine reports where its axis stands at a touch, not where the face is. The pin's
    // radius and the offset of its centre from the axis are therefore taken off. With a radius of
    // 2000 and an offset of 35, a block centred at X 327350 is touched from the left at 327350 -
    // 7000 - 2000 - 35 = 318315, as in the log of the magazine run.
    const int r = machine.pinRadius, ex = machine.eccentricityX, ey = machine.eccentricityY;
    const Record touches[5] = {
        {x - 7000 - r - ex, 344000, 90150, 0, 0, 0}, {x + 7000 + r - ex, 344000, 90150, 0, 0, 0},
        {x, y - 7000 - r - ey, 90150, 0, 0, 0},       {x, y + 7000 + r - ey, 90150, 0, 0, 0},
        {x, y, z, 0, 0, 0},
    };
    std::deque<CScriptedMachine::Touch> script;
    // Each position is queued three times in a row, to match the three touches the description
    // asks for. The order must be that of the labels, since a touch carries no label.
    for (const Record& at : touches)
        script.insert(script.end(), 3, CScriptedMachine::Touch{0, at});
    return script;
}

// Scans before the second block: four decentering labels and five labels of the first block.
constexpr int kScansBeforeSecondBlock = 9 * 3;

using CorrectionControlTest = CCorrectionRunTest;

// The magazine of the jig: the first block sits 250 right and 120 to the front of its place, so the
// tool sensor and stocker offsets carry that; the second block is 100 further along X and 78 along
// Y, which tilts the stocker row; the tops differ by 120. The pin's centre is 35, -20 off the axis.
TEST_F(CorrectionControlTest, MagazineRunMeasuresTheJigInBothByteOrders)
{
    // The figures can be followed by hand. The decentering is half the difference between the two
    // spindle positions: (164285 - 164215) / 2 = 35 and (336860 - 336900) / 2 = -20. The first
    // block's centre is (164215 + 178215) / 2 + 35 = 171250, which is 250 right of 171000. Stocker
    // 1 lies 23000 along a row of about 156000, so its X is 250 + 100 * 23000 / 156000 = 264, with
    // the fraction dropped.
    const std::string expectedLog = R"(ExecuteMagazineCorrection(): Start.
toolSensorZ = 21650
headSideOffsetZ = 50
selectToolLength = 70950
selectToolLengthOffset = 150
<_SCAN_> 0: 162285 344000 90150
<_SCAN_> 1: 162285 344000 90150
<_SCAN_> 2: 162285 344000 90150
<RESULT> M1_X1_DECENTERING: 164285 344000 90150
<_SCAN_> 0: 171000 334860 90150
<_SCAN_> 1: 171000 334860 90150
<_SCAN_> 2: 171000 334860 90150
<RESULT> M1_Y1_DECENTERING: 171000 336860 90150
<_SCAN_> 0: 171000 334900 90150
<_SCAN_> 1: 171000 334900 90150
<_SCAN_> 2: 171000 334900 90150
<RESULT> M1_Y1_DECENTERING_180: 171000 336900 90150
<_SCAN_> 0: 162215 344000 90150
<_SCAN_> 1: 162215 344000 90150
<_SCAN_> 2: 162215 344000 90150
<RESULT> M1_X1_DECENTERING_180: 164215 344000 90150
decenteringOffset = 35 -20
<_SCAN_> 0: 162215 344000 90150
<_SCAN_> 1: 162215 344000 90150
<_SCAN_> 2: 162215 344000 90150
<RESULT> M1_X1: 164215 344000 90150
<_SCAN_> 0: 180215 344000 90150
<_SCAN_> 1: 180215 344000 90150
<_SCAN_> 2: 180215 344000 90150
<RESULT> M1_X2: 178215 344000 90150
<_SCAN_> 0: 171250 334900 90150
<_SCAN_> 1: 171250 334900 90150
<_SCAN_> 2: 171250 334900 90150
<RESULT> M1_Y1: 171250 336900 90150
<_SCAN_> 0: 171250 352900 90150
<_SCAN_> 1: 171250 352900 90150
<_SCAN_> 2: 171250 352900 90150
<RESULT> M1_Y2: 171250 350900 90150
<_SCAN_> 0: 171250 343880 100300
<_SCAN_> 1: 171250 343880 100300
<_SCAN_> 2: 171250 343880 100300
<RESULT> M1_Z: 171250 343880 100300
<_SCAN_> 0: 318315 344000 90150
<_SCAN_> 1: 318315 344000 90150
<_SCAN_> 2: 318315 344000 90150
<RESULT> M2_X1: 320315 344000 90150
<_SCAN_> 0: 336315 344000 90150
<_SCAN_> 1: 336315 344000 90150
<_SCAN_> 2: 336315 344000 90150
<RESULT> M2_X2: 334315 344000 90150
<_SCAN_> 0: 327350 334978 90150
<_SCAN_> 1: 327350 334978 90150
<_SCAN_> 2: 327350 334978 90150
<RESULT> M2_Y1: 327350 336978 90150
<_SCAN_> 0: 327350 352978 90150
<_SCAN_> 1: 327350 352978 90150
<_SCAN_> 2: 327350 352978 90150
<RESULT> M2_Y2: 327350 350978 90150
<_SCAN_> 0: 327350 343958 100420
<_SCAN_> 1: 327350 343958 100420
<_SCAN_> 2: 327350 343958 100420
<RESULT> M2_Z: 327350 343958 100420
magazineSideOffsetZ = 26610
magazineZOffset = 26660
TOOL-SENSOR-OFFSET : 250 -120 26660
STOCKER-OFFSET #1: 264 -108 26567
STOCKER-OFFSET #2: 278 -97 26584
STOCKER-OFFSET #3: 292 -86 26601
STOCKER-OFFSET #4: 307 -75 26618
STOCKER-OFFSET #5: 321 -64 26635
STOCKER-OFFSET #6: 335 -53 26652
ExecuteMagazineCorrection(): Finished. (0:CORRECTION_RESULT_SUCCESS)
)";
    // Both byte orders must give the same log and the same records, so the expected values below
    // are written once and hold for both passes.
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian machine" : "little-endian machine");
        CCorrectionRig rig(bigEndian);
        ASSERT_EQ(Run(rig, CORRECTION_KIND_MAGAZINE), CORRECTION_RESULT_SUCCESS) << LogText();
        EXPECT_EQ(LogText(), expectedLog);

        const CScriptedMachine& m = rig.machine;
        // Offset 6 keeps its X and Y while the head's Z is measured, takes the block's place, and
        // ends as the sixth stocker's.
        EXPECT_EQ(m.WritesOf(0x3646), (std::vector<Values>{{111, 222, 50}, {250, -120, 50}, {335, -53, 26652}}));
        EXPECT_EQ(m.WritesOf(0x3640), (std::vector<Values>{{250, -120, 26660}}));
        // Stocker i sits 23000 + 22000 (i - 1) along the row from the first block; the row runs
        // 100 longer, 78 further in Y and 120 higher over its 156 mm than nominal.
        EXPECT_EQ(m.records.at(0x3601), (Values{264, -108, 26567}));
        EXPECT_EQ(m.records.at(0x3606), (Values{335, -53, 26652}));
        EXPECT_EQ(m.WritesOf(0x3FE4), (std::vector<Values>{{0, 0, 0}}));
        // The flag of the magazine goes to 0 before the measured offsets are written and back to 1
        // only at the end. A run that stops in between leaves it at 0, so half-written offsets do
        // not count as a correction.
        EXPECT_EQ(m.WritesOf(0x3FE7), (std::vector<Values>{{0}, {1}}));
        // This is the flag of the rotary axis, which a magazine run must not touch.
        EXPECT_TRUE(m.WritesOf(0x3FEF).empty());
        // The order matters as much as the set: head Z first, then the flag taken back, then the
        // offsets, then the flag set again.
        EXPECT_EQ(RecordWrites(m), "3646 3FE7 3FE4 3646 3640 3641 3642 3643 3644 3645 3646 3FE7");

        // Announced at the start, closed at the end, and awake in between.
        EXPECT_EQ(m.wire[0], "0276 2");
        EXPECT_EQ(m.wire[1], "3FDA");
        // The flag goes out after the pin is put away, but before 3FD9 and the final 0276.
        EXPECT_EQ(LastCommands(m, 6),
                  (std::vector<std::string>{"3680 0", "3681 1", "3FDF 65535", "3FE7 1", "3FD9", "0276 255"}));
        EXPECT_EQ(rig.keepAwake.holds, 1);
        EXPECT_EQ(rig.keepAwake.releases, 1);
        // Every move goes at the description's speed, inside the machine's limits.
        for (const Values& move : m.WritesOf(kMove)) {
            EXPECT_EQ(move[0], 3600);
            // A move holds two other values, the first of them the speed, before its six axis
            // targets. Axis n is therefore found at index n + 2.
            for (std::size_t axis = 0; axis < 6; ++axis) {
                EXPECT_GE(move[axis + 2], m.lower[axis]);
                EXPECT_LE(move[axis + 2], m.upper[axis]);
            }
        }
    }
}

// The rotary axis of the jig: the axis bar is probed at two places along X (its second section sits
// 60 to the back and 240 higher), the plate on the axis is tilted by 0.35 degree on its face and its
// back face a further -0.2 degree, and the vice's face is 430 right of its place. The jig itself sits
// 250 right and 120 to the front, which the decentering probe finds as the reference.
TEST_F(CorrectionControlTest, RotaryRunMeasuresTheAxis)
{
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian machine" : "little-endian machine");
        CCorrectionRig rig(bigEndian);
        ASSERT_EQ(Run(rig, CORRECTION_KIND_ROTARY_AXIS), CORRECTION_RESULT_SUCCESS) << LogText();
        const CScriptedMachine& m = rig.machine;
        const CorrectionJig& jig = m.jig;

        // Base points on the axis: the bar's middle under each pair of side touches.
        EXPECT_EQ(m.records.at(0x3FF8), (Values{80250, 152380, 60000, 220250, 152380 + jig.p2ShiftY, 60000 + jig.p2Rise}));
        // The machine's centre of the axis from those points, and the user origin beside the vice,
        // whose face the pin saw 35 short: the vice is probed without the decentering.
        EXPECT_EQ(m.records.at(0x3FFE), (Values{150250, 152410, 60120}));
        EXPECT_EQ(m.records.at(0x3FD5), (Values{150250 + 645, 152410, 60120, 0, 0, 0}));
        EXPECT_EQ(m.records.at(0x3106), (Values{150250, 152410, 60120, 0, 0, 0}));
        EXPECT_EQ(m.records.at(0x3202), (Values{150250, 152410, 60120, 0, 0, 0}));

        // The plate's tilt, to the thousandth of a degree the micrometre touches allow: the A limit
        // takes it away, the back face's own tilt is what stays after levelling.
        const std::vector<Values> limits = m.WritesOf(0x0285);
        ASSERT_EQ(limits.size(), 1u);
        // Index 3 is the A axis. The machine starts with an A limit of 1500 and the run adds its
        // offset to that, so the difference is the offset alone. It has the opposite sign of the
        // plate's tilt.
        const int limitOffset = limits[0][3] - 1500;
        EXPECT_NEAR(limitOffset, -jig.plateTilt, 1);
        // Parked, then turned by that offset to level the plate.
        const std::vector<Values> moves = m.WritesOf(kMove);
        std::vector<Values> axisMoves;
        // A speed of -1 picks out the moves of the rotary axis itself; the moves that follow the
        // description carry a real speed.
        std::copy_if(moves.begin(), moves.end(), std::back_inserter(axisMoves), [](const Values& v) { return v[0] == -1; });
        ASSERT_EQ(axisMoves.size(), 2u);
        EXPECT_EQ(axisMoves[0], (Values{-1, 0, 113000, 344000, 135000, 0, 0, 0}));
        // A is the fourth axis, at index 5 behind the two leading values. The turn has to use the
        // very offset that was written to the limit, so this is compared exactly and not with a
        // tolerance.
        EXPECT_EQ(axisMoves[1][5], limitOffset);
        ASSERT_EQ(m.WritesOf(0x3FF3).size(), 1u);
        EXPECT_NEAR(m.WritesOf(0x3FF3)[0][0], -jig.backTilt, 2);

        EXPECT_EQ(m.WritesOf(0x3FE8), (std::vector<Values>{{50040}}));
        EXPECT_EQ(m.WritesOf(0x3FF1), (std::vector<Values>{{1}}));
        // Round brackets on purpose: they make twelve values of 1000000, whereas braces would make
        // a list of the two numbers.
        EXPECT_EQ(m.WritesOf(0x0281), (std::vector<Values>{Values(12, 1000000)}));
        EXPECT_EQ(m.WritesOf(0x3FF5), (std::vector<Values>{{0, 0, 0}}));
        EXPECT_EQ(m.WritesOf(0x3FFD), (std::vector<Values>{{45000, 0, 0, 242000, 0, 0}}));
        // The rotary flag follows the same pattern as the magazine's, 0 before the results are
        // written and 1 as the last record, and the magazine's own flag stays untouched.
        EXPECT_EQ(m.WritesOf(0x3FEF), (std::vector<Values>{{0}, {1}}));
        EXPECT_TRUE(m.WritesOf(0x3FE7).empty());
        EXPECT_EQ(RecordWrites(m), "3FEF 0281 3FF5 3FFD 3FF9 3FE8 3FF1 3FD6 3107 3335 3FF3 0285 3FEF");

        const std::vector<std::string> log = LogLines();
        const auto has = [&log](const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); };
        EXPECT_EQ(log.front(), "ExecuteRotaryAxisCorrection(): Start.");
        EXPECT_EQ(log.back(), "ExecuteRotaryAxisCorrection(): Finished. (0:CORRECTION_RESULT_SUCCESS)");
        // These lines may stand anywhere between the first and the last; only their presence is
        // checked, not their order.
        for (const char* line : {"currentToolLength = 50040", "currentToolLengthOffset = 40", "decenteringOffset = 35 -20",
                                 "referenceXOffset = 250", "referenceYOffset = -120",
                                 "A-AXIS-P1-(BASE) : 80250 152380 60000", "A-AXIS-P2-(BASE) : 220250 152440 60240",
                                 "CURRENT-TOOL-LENGTH : 50040",
                                 "A-AXIS-ORIGINAL-USER-ORIGIN : 150895 152410 60120 0 0 0",
                                 "POSITION_/_ORIGIN : 150250 152410 60120 0 0 0",
                                 "POSITION_/_EXOFS : 150250 152410 60120 0 0 0",
                                 "LENGTH-CORRECTION-(USER)_data_were_cleared.",
                                 "A-AXIS-BACK-SIDE-OFFSET-(USER)_data_were_cleared.",
                                 "A-AXIS-X-ALIGN-POINT-(USER)_data_were_cleared."})
            EXPECT_TRUE(has(line)) << line;
        EXPECT_TRUE(has(std::string("A-AXIS-LIMIT-OFFSET : ").append(std::to_string(1500 + limitOffset))));
    }
}

// With both options off the run still sets X and Z to the measured centre of the axis, 150250 and
// 60120, while Y and A must not show any measured value.
TEST_F(CorrectionControlTest, OriginKeepsItsYAndAUnlessAsked)
{
    CCorrectionRig rig;
    rig.setOriginY = false;
    rig.resetOriginA = false;
    ASSERT_EQ(Run(rig, CORRECTION_KIND_ROTARY_AXIS), CORRECTION_RESULT_SUCCESS) << LogText();
    // Y and A come from the external offset as the machine had it.
    EXPECT_EQ(rig.machine.records.at(0x3106), (Values{150250, 6000, 60120, 800, 0, 0}));
    EXPECT_EQ(rig.machine.records.at(0x3202), (Values{150250, 6000, 60120, 800, 0, 0}));
}

TEST_F(CorrectionControlTest, TotalRunWithOnlyTheMagazineClearedClearsOnlyTheMagazine)
{
    CCorrectionRig rig;
    rig.clearMagazine = true;
    ASSERT_EQ(Run(rig, CORRECTION_KIND_TOTAL), CORRECTION_RESULT_SUCCESS) << LogText();
    const CScriptedMachine& m = rig.machine;
    // The magazine's offsets and flag are cleared first; the rotary flag only when it is recomputed,
    // and the A limit keeps its value until the new offset is added to it.
    EXPECT_EQ(RecordWrites(m), "3FE7 3640 3641 3642 3643 3644 3645 3646 3646 3FE7 3FE4 3646 3640 3641 3642 3643 "
                               "3644 3645 3646 3FE7 3FEF 0281 3FF5 3FFD 3FF9 3FE8 3FF1 3FD6 3107 3335 3FF3 0285 3FEF");
    EXPECT_EQ(m.WritesOf(0x3640).front(), (Values{0, 0, 0}));
    // The first 0 comes from the clearing, the second from the start of the new calculation, and
    // the 1 from the completed run.
    EXPECT_EQ(m.WritesOf(0x3FE7), (std::vector<Values>{{0}, {0}, {1}}));
    EXPECT_EQ(m.WritesOf(0x3FEF), (std::vector<Values>{{0}, {1}}));
    ASSERT_EQ(m.WritesOf(0x0285).size(), 1u);
    EXPECT_NEAR(m.WritesOf(0x0285)[0][3], 1500 - m.jig.plateTilt, 1);

    const std::vector<std::string> log = LogLines();
    EXPECT_EQ(log.front(), "ExecuteTotalCorrection(): Start.");
    EXPECT_EQ(std::count(log.begin(), log.end(), "MAGAZINE-CORRECTION_data_were_cleared."), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "A-AXIS-LIMIT-OFFSET_data_were_cleared."), 0);
    EXPECT_EQ(log.back(), "ExecuteTotalCorrection(): Finished. (0:CORRECTION_RESULT_SUCCESS)");
}

// When the data is cleared, the A limit becomes 0 before the measurement. The new offset is then
// added to 0 and not to the machine's 1500, so the second write is the offset alone.
TEST_F(CorrectionControlTest, ClearingTheRotaryDataZeroesTheALimitFirst)
{
    CCorrectionRig rig;
    rig.clearRotary = true;
    ASSERT_EQ(Run(rig, CORRECTION_KIND_ROTARY_AXIS), CORRECTION_RESULT_SUCCESS) << LogText();
    const std::vector<Values> limits = rig.machine.WritesOf(0x0285);
    ASSERT_EQ(limits.size(), 2u);
    EXPECT_EQ(limits[0], (Values{0, 0, 0, 0, 0, 0}));
    EXPECT_NEAR(limits[1][3], -rig.machine.jig.plateTilt, 1);
    EXPECT_EQ(rig.machine.WritesOf(0x3FEF), (std::vector<Values>{{0}, {0}, {1}}));
}

// One scripted condition for each result code, and what the run had written when it stopped.
struct StopCase
{
    const char* what;
    CorrectionKind kind;
    // Called with a new rig before the run starts. It may change the machine at once or only
    // install a hook that acts during the run.
    std::function<void(CCorrectionRig&)> script;
    int result;
    // The expected text from RecordWrites. Empty means that the run stopped before any record was
    // changed; "3646" means that it had got as far as the head's Z.
    std::string written;
};

// Changes the machine when the n-th request of that code (from 0) comes.
std::function<void(CCorrectionRig&)> At(std::uint16_t code, int n, std::function<void(CScriptedMachine&)> change)
{
    // Everything is captured by copy, because the returned function outlives this call and the
    // hook outlives the returned function. A rig has one such hook, so a second use of At on the
    // same rig replaces the first.
    return [=](CCorrectionRig& rig) {
        rig.machine.beforeRequest = [=](CScriptedMachine& m, std::uint16_t c, int count) {
            if (c == code && count == n)
                change(m);
        };
    };
}

std::function<void(CCorrectionRig&)> FirstScan(int scanCode)
{
    // Queues one touch with the given scan code at the machine's present position. It is used up
    // by the first scan of the run, so the later ones follow the jig again.
    return [scanCode](CCorrectionRig& rig) { rig.machine.touches.push_back({scanCode, rig.machine.position}); };
}

TEST_F(CorrectionControlTest, EachResultCodeFromOneCondition)
{
    const auto magazine = CORRECTION_KIND_MAGAZINE;
    // Conditions set directly on the machine are there from the start, while those passed through
    // At come with the third move, since counting starts at 0. By then the head's Z has been
    // written but no measured offset, which is why the cases that stop during moves or scans
    // expect "3646" alone.
    const std::vector<StopCase> cases = {
        {"unplugged during a move", magazine, At(kMove, 2, [](CScriptedMachine& m) { m.unplugged = true; }),
         CORRECTION_RESULT_USB_DISCONNECTED, "3646"},
        {"fatal error during a move", magazine, At(kMove, 2, [](CScriptedMachine& m) { m.word0 = 4; }),
         CORRECTION_RESULT_FATAL_ERROR, "3646"},
        {"system error during a move", magazine, At(kMove, 2, [](CScriptedMachine& m) { m.word0 |= 0x40; }),
         CORRECTION_RESULT_SYSTEM_ERROR, "3646"},
        {"cover opened during a move", magazine, At(kMove, 2, [](CScriptedMachine& m) { m.word0 |= 0x20000; }),
         CORRECTION_RESULT_COVER_OPEN, "3646"},
        {"cancelled during a move", magazine,
         [](CCorrectionRig& rig) { At(kMove, 2, [&rig](CScriptedMachine&) { rig.cancel = true; })(rig); },
         CORRECTION_RESULT_USER_CANCEL, "3646"},
        {"a command refused for no reason", magazine, [](CCorrectionRig& rig) { rig.machine.refuse = {0x3FE2}; },
         CORRECTION_RESULT_UNKNOWN, ""},
        {"a read that never answers is not written back", magazine,
         [](CCorrectionRig& rig) { rig.machine.silent = {0x3606}; }, CORRECTION_RESULT_UNKNOWN, ""},
        {"tool sensor too low", magazine, [](CCorrectionRig& rig) { rig.machine.records[0x3FE1][2] = 16599; },
         CORRECTION_RESULT_INVALID_VALUE, ""},
        {"machine not ready", magazine, [](CCorrectionRig& rig) { rig.machine.word0 = 3; },
         CORRECTION_RESULT_MACHINE_BUSY, ""},
        {"machine occupied", magazine, [](CCorrectionRig& rig) { rig.machine.word0 |= 0x800; },
         CORRECTION_RESULT_MACHINE_BUSY, ""},
        {"cover open at the start", magazine, [](CCorrectionRig& rig) { rig.machine.word0 |= 0x20000; },
         CORRECTION_RESULT_COVER_OPEN, ""},
        {"tool length too long", magazine, [](CCorrectionRig& rig) { rig.machine.records[0x3A01] = {72801}; },
         CORRECTION_RESULT_DETECTION_PIN_UNDETECTED, "3646"},
        {"scan touching where it starts", magazine, FirstScan(-1), CORRECTION_RESULT_SCAN_HIT_FIRST, "3646"},
        {"scan finding nothing", magazine, [](CCorrectionRig& rig) { rig.machine.jig.m1Top = 0; },
         CORRECTION_RESULT_SCAN_HIT_FAILURE, "3646"},
        {"scan failing to release", magazine, FirstScan(-3), CORRECTION_RESULT_SCAN_RELEASE_FAILURE, "3646"},
        {"stop button during a scan", magazine, FirstScan(-4), CORRECTION_RESULT_BUTTON_PRESSED, "3646"},
        {"scan failed otherwise", magazine, FirstScan(-9), CORRECTION_RESULT_USB_COMM_FAILURE, "3646"},
        {"first block too wide", magazine, [](CCorrectionRig& rig) { rig.machine.jig.m1Width = 14201; },
         CORRECTION_RESULT_DETECTION_PIN_ERROR, "3646"},
        {"magazine not corrected", CORRECTION_KIND_ROTARY_AXIS,
         [](CCorrectionRig& rig) { rig.machine.records[0x3FE6] = {0}; }, CORRECTION_RESULT_UNCORRECTION_MAGAZINE, ""},
        {"machine's own cancel during a move", magazine,
         At(kMove, 2, [](CScriptedMachine& m) { m.cancelByte = 0; }), CORRECTION_RESULT_MACHINE_CANCEL, "3646"},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.what);
        CCorrectionRig rig;
        c.script(rig);
        // What the wire log held before the run is kept, so that the check for closing commands
        // counts only entries the run added.
        const std::size_t wireBefore = rig.machine.wire.size();
        EXPECT_EQ(Run(rig, c.kind), c.result);
        EXPECT_EQ(RecordWrites(rig.machine), c.written);

        const std::vector<std::string> log = LogLines();
        const std::string name = CorrectionResultName(c.result);
        ASSERT_FALSE(log.empty());
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
            return line.rfind("HalvoQn3CorrectionControl L", 0) == 0 && line.find(std::string("ERROR (").append(name).append(")")) != std::string::npos;
        })) << LogText();
        // The name before the brackets depends on the kind of correction, so the comparison starts
        // at the brackets. The number and the name of the code must both match.
        EXPECT_EQ(log.back().substr(log.back().find("(): ")),
                  std::string("(): Finished. (").append(std::to_string(c.result)).append(":").append(name).append(")"));

        const CScriptedMachine& m = rig.machine;
        if (c.result == CORRECTION_RESULT_USB_DISCONNECTED)
            continue; // nothing reaches an unplugged machine
        // The closing commands always go out; the completion flags only after a success.
        ASSERT_GE(m.wire.size(), wireBefore + 2);
        EXPECT_EQ(LastCommands(m, 2), (std::vector<std::string>{"3FD9", "0276 255"}));
        // After an open cover or a cancel the machine is stopped and does not move again.
        if (c.result == CORRECTION_RESULT_COVER_OPEN || c.result == CORRECTION_RESULT_USER_CANCEL) {
            const std::vector<std::string> after = WireFrom(m, "0273");
            // A cover that is open from the start stops the run before any move. No stop request
            // is demanded then; once something has moved, there must be one, with no move or scan
            // after it.
            if (!m.Moves().empty()) {
                ASSERT_FALSE(after.empty());
                EXPECT_TRUE(std::none_of(after.begin(), after.end(), IsMotion)) << m.WireText();
            }
        }
        // Stops that come before the machine may move leave it where it was.
        if (c.result == CORRECTION_RESULT_MACHINE_BUSY || c.result == CORRECTION_RESULT_INVALID_VALUE ||
            c.result == CORRECTION_RESULT_UNCORRECTION_MAGAZINE || c.result == CORRECTION_RESULT_UNKNOWN) {
            EXPECT_TRUE(m.Moves().empty() && m.Scans().empty());
        }
    }
}

TEST_F(CorrectionControlTest, MeasuredRangesAtTheirBounds)
{
    struct RangeCase
    {
        std::uint16_t record;
        int value;
        int result;
    };
    // The tool sensor's bounds belong to the range: 16600 and 26600 pass, one unit beyond either
    // fails. The same holds for a tool length of 72800 against 72801.
    const RangeCase cases[] = {
        {0x3FE1, 16599, CORRECTION_RESULT_INVALID_VALUE},
        {0x3FE1, 16600, CORRECTION_RESULT_SUCCESS},
        {0x3FE1, 26600, CORRECTION_RESULT_SUCCESS},
        {0x3FE1, 26601, CORRECTION_RESULT_INVALID_VALUE},
        {0x3A01, 68799, CORRECTION_RESULT_DETECTION_PIN_UNDETECTED},
        {0x3A01, 72800, CORRECTION_RESULT_SUCCESS},
        {0x3A01, 72801, CORRECTION_RESULT_DETECTION_PIN_UNDETECTED},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(HexCode(c.record) + " = " + std::to_string(c.value));
        CCorrectionRig rig;
        // The checked value is the last one of its record: the Z at index 2 of 0x3FE1, and the
        // only value of 0x3A01.
        rig.machine.records[c.record].back() = c.value;
        EXPECT_EQ(Run(rig, CORRECTION_KIND_MAGAZINE), c.result);
        const std::vector<std::string> log = LogLines();
        ASSERT_GE(log.size(), 4u);
        if (c.record == 0x3FE1 && c.result != CORRECTION_RESULT_SUCCESS) {
            EXPECT_EQ(log[2], std::string("TOOL-SENSOR-Z-POSITION-OUT-OF-RANGE. (z=").append(std::to_string(c.value)).append(")"));
        }
        if (c.record == 0x3A01 && c.result != CORRECTION_RESULT_SUCCESS) {
            EXPECT_EQ(log[3], std::string("selectToolLength = ").append(std::to_string(c.value)));
        }
    }
}

TEST_F(CorrectionControlTest, TooWideAFirstBlockStopsBeforeTheSecondIsProbed)
{
    CorrectionJig jig;
    jig.m1Width = 14201;
    CCorrectionRig rig(false, jig);
    EXPECT_EQ(Run(rig, CORRECTION_KIND_MAGAZINE), CORRECTION_RESULT_DETECTION_PIN_ERROR);
    // The first block lies near X 171000 and the second near 327000, so a scan target at or beyond
    // 250000 would mean that the second had been approached.
    for (const Record& target : rig.machine.Scans())
        EXPECT_LT(target[0], 250000);
    // The pin is put away before the run closes.
    EXPECT_EQ(LastCommands(rig.machine, 6),
              (std::vector<std::string>{"0291 0", "3680 0", "3681 1", "3FDF 65535", "3FD9", "0276 255"}));
}

// Cancel callback that takes the machine's address as its context value. It asks for a cancel as
// soon as 3FDF is on record, a command that goes out after the offsets but before the completion
// flag, so the cancel falls exactly between the two.
int AfterTheClosingCommands(std::intptr_t machine)
{
    return reinterpret_cast<const CScriptedMachine*>(machine)->WritesOf(0x3FDF).empty() ? 0 : 1;
}

TEST_F(CorrectionControlTest, ACancelAtTheEndOfASuccessWritesNoFlag)
{
    CCorrectionRig rig;
    CorrectionControl run(rig.controller, rig.keepAwake);
    const int result = run.ExecuteMagazineCorrection(ini.c_str(), logPath.c_str(), AfterTheClosingCommands,
                                                     reinterpret_cast<std::intptr_t>(&rig.machine), false);
    EXPECT_EQ(result, CORRECTION_RESULT_USER_CANCEL);
    // The offsets were written; the flag that says so is not.
    EXPECT_EQ(rig.machine.WritesOf(0x3640).size(), 1u);
    // The 0 from before the offsets is the only write, so the machine still counts as not
    // corrected although its offsets are new.
    EXPECT_EQ(rig.machine.WritesOf(0x3FE7), (std::vector<Values>{{0}}));
    EXPECT_EQ(LogLines().back(), "ExecuteMagazineCorrection(): Finished. (5:CORRECTION_RESULT_USER_CANCEL)");
}

TEST_F(CorrectionControlTest, TiltChecks)
{
    struct TiltCase
    {
        const char* what;
        int limitA, plateTilt, backTilt;
        int result;
        std::string line;
    };
    // The offset is taken with the opposite sign of the tilt and added to the limit. 7900 + 200 =
    // 8100 lies beyond 8000 and is refused, while -7900 - 100 = -8000 is still accepted. In the
    // last case the limit is fine, but the back face measures 698 against at most 600.
    const TiltCase cases[] = {
        {"A limit 7900 and 0.2 degree more", 7900, -200, -200, CORRECTION_RESULT_INVALID_VALUE,
         "A-AXIS-LIMIT-OFFSET: OUT OF RANGE. (offset=8100, limit=+-8000)"},
        {"A limit -7900 and 0.1 degree less", -7900, 100, -200, CORRECTION_RESULT_SUCCESS, ""},
        {"back face off by 0.7 degree", 0, 350, -700, CORRECTION_RESULT_INVALID_VALUE,
         "A-AXIS-BACK-SIDE-OFFSET-(BASE): OUT OF RANGE. (offset=698, limit=+-600)"},
    };
    for (const TiltCase& c : cases) {
        SCOPED_TRACE(c.what);
        CorrectionJig jig;
        jig.plateTilt = c.plateTilt;
        jig.backTilt = c.backTilt;
        CCorrectionRig rig(false, jig);
        // The limit is read under 0x0284 and written under 0x0285; index 3 is the A axis.
        rig.machine.records[0x0284][3] = c.limitA;
        EXPECT_EQ(Run(rig, CORRECTION_KIND_ROTARY_AXIS), c.result) << LogText();
        if (!c.line.empty()) {
            const std::vector<std::string> log = LogLines();
            EXPECT_NE(std::find(log.begin(), log.end(), c.line), log.end()) << LogText();
            // Neither refusal may leave a new limit behind, including the one that concerns only
            // the back face.
            EXPECT_TRUE(rig.machine.WritesOf(0x0285).empty());
        }
    }
}

TEST_F(CorrectionControlTest, AxisPointsMayDifferInHeightByOneMillimetre)
{
    // A difference of exactly 1000 is allowed and 1001 is not. The gap is the first height less
    // the second, 60000 - 61001 = -1001, so its size is judged without regard to its sign.
    for (const int rise : {1000, 1001}) {
        SCOPED_TRACE(rise);
        CorrectionJig jig;
        jig.p2Rise = rise;
        CCorrectionRig rig(false, jig);
        const int result = Run(rig, CORRECTION_KIND_ROTARY_AXIS);
        if (rise == 1000) {
            EXPECT_EQ(result, CORRECTION_RESULT_SUCCESS);
            continue;
        }
        EXPECT_EQ(result, CORRECTION_RESULT_INVALID_VALUE);
        const std::vector<std::string> log = LogLines();
        EXPECT_NE(std::find(log.begin(), log.end(), "A-AXIS-P1/P2-(Z)-POINTS-GAP-ERROR. (gap=-1001, P1.z=60000, P2.z=61001)"),
                  log.end())
            << LogText();
        // The base points themselves are not written when their heights disagree.
        EXPECT_TRUE(rig.machine.WritesOf(0x3FF9).empty());
    }
}

TEST_F(CorrectionControlTest, MagazineValuesThatCannotBeWrittenStopBeforeAnyIs)
{
    struct SpanCase
    {
        const char* what;
        int x, y, z;
    };
    // The first block measures at (171250, 343880, 100300).
    const SpanCase cases[] = {
        {"second block where the first is", 171250, 343958, 100420},
        {"second block before the first", 171000, 343958, 100420},
        {"a row too steep for 32 bits", 171251, 343880, 120300},
    };
    for (const SpanCase& c : cases) {
        SCOPED_TRACE(c.what);
        CCorrectionRig rig;
        // The hook acts on scan 27, counted from 0, which is the first scan of the second block.
        // Until then the default jig answers, and from there on the queued touches do.
        At(kScan, kScansBeforeSecondBlock, [&c](CScriptedMachine& m) { m.touches = SecondBlockAt(c.x, c.y, c.z, m); })(rig);
        EXPECT_EQ(Run(rig, CORRECTION_KIND_MAGAZINE), CORRECTION_RESULT_INVALID_VALUE) << LogText();
        // Only the head's Z, measured before any probing, was written.
        EXPECT_EQ(RecordWrites(rig.machine), "3646");
    }
}

TEST_F(CorrectionControlTest, ACommandThatNeverEndsIsStoppedAfterFiveMinutes)
{
    CCorrectionRig rig;
    rig.machine.neverDone = {kMove};
    EXPECT_EQ(Run(rig, CORRECTION_KIND_MAGAZINE), CORRECTION_RESULT_UNKNOWN);
    // The clock is virtual and starts at 1000 ms, so the five minutes cost no real time. The upper
    // bound leaves a minute for everything else the run waits for.
    EXPECT_GE(rig.clock.NowMs(), 1000u + CorrectionControl::COMPLETION_LIMIT_MS);
    EXPECT_LT(rig.clock.NowMs(), 1000u + CorrectionControl::COMPLETION_LIMIT_MS + 60000);
    const std::vector<std::string> after = WireFrom(rig.machine, "0263");
    ASSERT_GE(after.size(), 2u);
    // The stop request must be the very next entry after the move that never ends, and no second
    // move may follow it.
    EXPECT_EQ(after[1], "0273");
    EXPECT_EQ(rig.machine.Moves().size(), 1u);
    const std::vector<std::string> log = LogLines();
    EXPECT_NE(std::find(log.begin(), log.end(), "HalvoQn3CorrectionControl L431: ERROR (CORRECTION_RESULT_UNKNOWN)"),
              log.end());
}

TEST_F(CorrectionControlTest, StepTargetsAreClampedAndZIsRaisedOnlyWhenGiven)
{
    {
        SCOPED_TRACE("Z may not rise above its upper limit less its lower one");
        CCorrectionRig rig;
        // The highest Z allowed is the upper limit of 140000 less the lower one, here 140000 -
        // 30000 = 110000. The head starts at 100000 because its first move goes to where it
        // already stands; from the usual 135000 that move alone would exceed the expected maximum.
        rig.machine.position[2] = 100000;
        rig.machine.lower[2] = 30000;
        EXPECT_EQ(Run(rig, CORRECTION_KIND_MAGAZINE), CORRECTION_RESULT_SUCCESS) << LogText();
        int highest = 0;
        for (const Record& target : rig.machine.Moves())
            highest = std::max(highest, target[2]);
        EXPECT_EQ(highest, 110000);
    }
    {
        SCOPED_TRACE("no room left for Z");
        CCorrectionRig rig;
        // With a lower limit of 80000 the highest Z allowed would be 140000 - 80000 = 60000, which
        // is below the lower limit itself. No target can satisfy both, so the run has to refuse.
        rig.machine.lower[2] = 80000;
        EXPECT_EQ(Run(rig, CORRECTION_KIND_MAGAZINE), CORRECTION_RESULT_INVALID_VALUE);
        // Only the first step's settling move to where the machine stood.
        EXPECT_EQ(rig.machine.Moves(), (std::vector<Record>{{0, 0, 135000, 0, 0, 0}}));
        EXPECT_EQ(RecordWrites(rig.machine), "3646");
    }
    {
        SCOPED_TRACE("an absolute step without Z keeps the height");
        // This changes the fixture's description for every later run in the test, so the block has
        // to stay behind the two that need the original.
        ini = EditedDescription("[M1_X1_DECENTERING]\nMOVE_ABSOLUTE=X155000 Y344000 Z-25000",
                                "[M1_X1_DECENTERING]\nMOVE_ABSOLUTE=X155000 Y344000");
        CCorrectionRig rig;
        Run(rig, CORRECTION_KIND_MAGAZINE);
        ASSERT_GE(rig.machine.Moves().size(), 2u);
        // Move 0 is the settling move on the spot, so index 1 is the edited step. Its Z is the
        // 135000 at which the head started.
        EXPECT_EQ(rig.machine.Moves()[1], (Record{155000, 344000, 135000, 0, 0, 0}));
    }
}

TEST_F(CorrectionControlTest, ARotateSpindleStepTurnsTheSpindleAndWaitsForIt)
{
    // The step is put in front of the others in its section, so the spindle has turned before the
    // second block is first touched.
    ini = EditedDescription("[M2_X1]\n", "[M2_X1]\nROTATE_SPINDLE=\n");
    {
        SCOPED_TRACE("the pin's eccentricity changes sides");
        CCorrectionRig rig;
        EXPECT_EQ(Run(rig, CORRECTION_KIND_MAGAZINE), CORRECTION_RESULT_SUCCESS) << LogText();
        // Unturned the probe ends at 320315; half a turn moves the pin's centre by twice its 35 X offset.
        const std::vector<std::string> log = LogLines();
        // The result moves by 2 * 35 = 70, from 320315 to 320385. The run still succeeds with this
        // shift.
        EXPECT_NE(std::find(log.begin(), log.end(), "<RESULT> M2_X1: 320385 344000 90150"), log.end()) << LogText();
    }
    {
        SCOPED_TRACE("a turn that never ends stops the run before the probe");
        CCorrectionRig rig;
        // The decentering turns the spindle twice; the third turn is the step's.
        rig.machine.beforeRequest = [](CScriptedMachine& m, std::uint16_t code, int count) {
            if (code == 0x3007 && count == 2)
                m.neverDone = {0x3007};
        };
        EXPECT_EQ(Run(rig, CORRECTION_KIND_MAGAZINE), CORRECTION_RESULT_UNKNOWN);
        // The stop request divides the log: three turns were asked for in all, and behind the stop
        // there is neither a move nor a scan.
        const std::vector<std::string> after = WireFrom(rig.machine, "0273");
        ASSERT_FALSE(after.empty());
        EXPECT_EQ(std::count(rig.machine.wire.begin(), rig.machine.wire.end(), "3007"), 3);
        EXPECT_EQ(std::count_if(after.begin(), after.end(), IsMotion), 0);
        EXPECT_EQ(RecordWrites(rig.machine), "3646");
    }
}

TEST_F(CorrectionControlTest, ScanTouchesAndThePinsRadius)
{
    CCorrectionRig rig;
    rig.machine.beforeRequest = [](CScriptedMachine& m, std::uint16_t code, int count) {
        // The first scan touches where it starts, so it is the only one of its label; the three of
        // M1_X2, going toward -X, touch at 180000, 180010 and 179995.
        if (code == kScan && count == 0)
            m.touches = {{0, m.position}};
        // The count is 13 because the first label needed one scan instead of three: 1 + 3 * 3 for
        // the four decentering labels, then 3 for M1_X1, makes 13 scans, numbered 0 to 12.
        if (code == kScan && count == 13)
            m.touches = {{0, {180000, 344000, 90150, 0, 0, 0}},
                         {0, {180010, 344000, 90150, 0, 0, 0}},
                         {0, {179995, 344000, 90150, 0, 0, 0}}};
    };
    // The result is not compared, since the invented touches distort the later measurements. Only
    // the two labels changed above matter here.
    Run(rig, CORRECTION_KIND_MAGAZINE);
    const std::vector<std::string> log = LogLines();
    // Gives the index of the line, or the size of the log if it is missing. That is why each index
    // is checked against the size before it is used.
    const auto at = [&log](const std::string& line) { return std::find(log.begin(), log.end(), line) - log.begin(); };
    // No back-off and no second pass from a touch at the start, and no radius added to it.
    const auto first = at("<_SCAN_> 0: 155000 344000 90150");
    ASSERT_LT(first, static_cast<long>(log.size()));
    EXPECT_EQ(log[static_cast<std::size_t>(first) + 1], "<RESULT> M1_X1_DECENTERING: 155000 344000 90150");
    // The touch met earliest along the way, less the radius.
    const auto result = at("<RESULT> M1_X2: 178010 344000 90150");
    ASSERT_LT(result, static_cast<long>(log.size()));
    // On the way toward -X the greatest X is met first, so 180010 counts and not the smallest or
    // the last value; less the radius of 2000 it gives 178010. The three scans stand right above
    // the result, which puts the second of them two lines up.
    EXPECT_EQ(log[static_cast<std::size_t>(result) - 2], "<_SCAN_> 1: 180010 344000 90150");
}

TEST_F(CorrectionControlTest, DescriptionProblemsStopTheRunBeforeAnythingMoves)
{
    struct DescriptionCase
    {
        const char* what;
        std::function<std::string()> ini;
        CorrectionKind kind;
        int result;
        std::string error;
    };
    const std::string jig = CorrectionJigDescriptionPath();
    // Each description is made by a function that is called only when its case runs. The cases
    // cover the checks in their order: the file, its version and pin values, then the labels that
    // the chosen kind needs. A total run therefore fails on a missing rotary label before the
    // magazine is measured.
    const std::vector<DescriptionCase> cases = {
        {"no description", [] { return std::string(); }, CORRECTION_KIND_MAGAZINE, CORRECTION_RESULT_INIFILE_LOAD_ERROR,
         "HalvoQn3CorrectionControl L103: ERROR (CORRECTION_RESULT_INIFILE_LOAD_ERROR)"},
        {"wrong version", [this] { return EditedDescription("VERSION=1.0", "VERSION=1.1"); }, CORRECTION_KIND_MAGAZINE,
         CORRECTION_RESULT_INIFILE_VERSION_ERROR,
         "HalvoQn3CorrectionControl L104: ERROR (CORRECTION_RESULT_INIFILE_VERSION_ERROR)"},
        {"no touch at all", [this] { return EditedDescription("REPEAT=3", "REPEAT=0"); }, CORRECTION_KIND_MAGAZINE,
         CORRECTION_RESULT_INIFILE_LOAD_ERROR,
         "HalvoQn3CorrectionControl L104: ERROR (CORRECTION_RESULT_INIFILE_LOAD_ERROR)"},
        {"last label missing", [this] { return EditedDescription("[M2_Z]", "[M2_TOP]"); }, CORRECTION_KIND_MAGAZINE,
         CORRECTION_RESULT_INIFILE_LOAD_ERROR,
         "HalvoQn3CorrectionControl L105: ERROR (CORRECTION_RESULT_INIFILE_LOAD_ERROR): LABEL = M2_Z"},
        {"a label that never scans",
         [this] { return EditedDescription("[M1_Z]\nMOVE_ABSOLUTE=X171000 Y344000 Z-25000 ; above it\nSCAN_RELATIVE",
                                           "[M1_Z]\nMOVE_ABSOLUTE=X171000 Y344000 Z-25000 ; above it\nMOVE_RELATIVE"); },
         CORRECTION_KIND_MAGAZINE, CORRECTION_RESULT_INIFILE_LOAD_ERROR,
         "HalvoQn3CorrectionControl L105: ERROR (CORRECTION_RESULT_INIFILE_LOAD_ERROR): LABEL = M1_Z"},
        {"rotary labels missing",
         [this] {
             // Cuts the description off at the section A_Z2, so that label and whatever follows it
             // are gone while the text before it stays as it was.
             const std::string text = Read(CorrectionJigDescriptionPath());
             return Write(text.substr(0, text.find("[A_Z2]")), "magazine.ini");
         },
         CORRECTION_KIND_TOTAL, CORRECTION_RESULT_INIFILE_LOAD_ERROR,
         "HalvoQn3CorrectionControl L105: ERROR (CORRECTION_RESULT_INIFILE_LOAD_ERROR): LABEL = A_Z2"},
    };
    for (const DescriptionCase& c : cases) {
        SCOPED_TRACE(c.what);
        ini = c.ini();
        CCorrectionRig rig;
        EXPECT_EQ(Run(rig, c.kind), c.result);
        // The complete traffic of such a run: the opening pair and the closing pair of commands,
        // without a single read or move between them.
        EXPECT_EQ(rig.machine.WireText(), "0276 2\n3FDA\n3FD9\n0276 255\n");
        const std::vector<std::string> log = LogLines();
        ASSERT_EQ(log.size(), 3u) << LogText();
        EXPECT_EQ(log[1], c.error);
    }
}

TEST_F(CorrectionControlTest, TheLogEndsWithTheResultTheCallerGets)
{
    CCorrectionRig rig;
    // The first 0276 opens the run and the second closes it, so count 1 refuses only the closing
    // one. The refusal is entered just before that request is handled.
    At(0x0276, 1, [](CScriptedMachine& m) { m.refuse.insert(0x0276); })(rig);
    EXPECT_EQ(Run(rig, CORRECTION_KIND_MAGAZINE), CORRECTION_RESULT_UNKNOWN);
    const std::vector<std::string> log = LogLines();
    ASSERT_GE(log.size(), 2u);
    // A failure in the closing commands replaces the success reached before, and the last line has
    // to name the code that the caller receives.
    EXPECT_EQ(log[log.size() - 2], "HalvoQn3CorrectionControl L118: ERROR (CORRECTION_RESULT_UNKNOWN)");
    EXPECT_EQ(log.back(), "ExecuteMagazineCorrection(): Finished. (6:CORRECTION_RESULT_UNKNOWN)");
    // The flag was written before the last command failed.
    EXPECT_EQ(rig.machine.WritesOf(0x3FE7), (std::vector<Values>{{0}, {1}}));
}

TEST_F(CorrectionControlTest, FatalErrorIsLoggedWithTheMachinesCodes)
{
    CCorrectionRig rig;
    At(kMove, 2, [](CScriptedMachine& m) { m.word0 = 4; })(rig);
    EXPECT_EQ(Run(rig, CORRECTION_KIND_ROTARY_AXIS), CORRECTION_RESULT_FATAL_ERROR);
    const std::vector<std::string> log = LogLines();
    ASSERT_GE(log.size(), 2u);
    // The two numbers are the machine's own error codes. The line stands directly before the
    // closing line of the run.
    EXPECT_EQ(log[log.size() - 2], "ExecuteRotaryAxisCorrection(): Fatal error detected. (0x0102 0x0304)");
}

// HalvoControlAPI is given a plain function, which can carry no state of its own. The controller
// therefore has to be reached through this global; the test sets it and clears it again while the
// rig still exists.
CMillingRemoteController* g_interfaceController = nullptr;

CMillingRemoteController* InterfaceController() noexcept
{
    return g_interfaceController;
}

TEST_F(CorrectionControlTest, TheInterfaceRunsTheCorrectionItNames)
{
    CCorrectionRig rig;
    g_interfaceController = &rig.controller;
    HalvoControlAPI api(&InterfaceController);
    IHalvoControlAPI& model = api;
    // Asked as kind 2 and with a clear flag whose low byte is 0: still the magazine, nothing cleared.
    EXPECT_EQ(model.ExecuteMagazineCorrection(ini.c_str(), logPath.c_str(), 2, nullptr, 0, 0x100),
              CORRECTION_RESULT_SUCCESS);
    // Two writes of the flag and one of the first offset show that nothing was cleared; a clearing
    // run would add another 0 and another set of offsets.
    EXPECT_EQ(rig.machine.WritesOf(0x3FE7), (std::vector<Values>{{0}, {1}}));
    EXPECT_TRUE(rig.machine.WritesOf(0x3FEF).empty());
    EXPECT_EQ(rig.machine.WritesOf(0x3640).size(), 1u);
    const std::vector<std::string> log = LogLines();
    EXPECT_EQ(log.front(), "ExecuteMagazineCorrection(): Start.");
    EXPECT_EQ(log.back(), "ExecuteMagazineCorrection(): Finished. (0:CORRECTION_RESULT_SUCCESS)");

    // A clear flag of 0x101 counts.
    std::remove(logPath.c_str());
    EXPECT_EQ(model.ExecuteMagazineCorrection(ini.c_str(), logPath.c_str(), 1, nullptr, 0, 0x101),
              CORRECTION_RESULT_SUCCESS);
    EXPECT_EQ(LogLines()[1], "MAGAZINE-CORRECTION_data_were_cleared.");

    // Without a controller the run cannot start.
    g_interfaceController = nullptr;
    EXPECT_EQ(model.ExecuteTotalCorrection(ini.c_str(), logPath.c_str(), 3, nullptr, 0, 1, 1, 1, 1),
              CORRECTION_RESULT_UNKNOWN);
}

TEST_F(CorrectionControlTest, RotaryRunOverUsb)
{
    // The machine behind the fake USB transport of a Halvo queue, found as a connection finds it.
    CSharedNameScope names;
    QTemporaryDir lockDir;
    CPrivateScheduler scheduler;
    CFakeUsbDevices devices;
    ASSERT_TRUE(names.IsValid() && lockDir.isValid());
    ASSERT_TRUE(scheduler.Start()) << scheduler.Error().toStdString();
    ASSERT_TRUE(scheduler.AddQueue(QStringLiteral("Halvo1"), CPrivateScheduler::ShippedPpd(QStringLiteral("halvo")),
                                   QString(), QStringLiteral("usb://Mevorn/Halvo?serial=HV0001")));
    FakeUsbDevice device;
    // The serial number is the one in the address of the queue Halvo1, which ties the fake device
    // to the queue that Connect is given.
    device.serial = "HV0001";
    ASSERT_TRUE(devices.Add(device));

    CScriptedMachine machine;
    machine.bigEndian = true;
    auto transport = std::make_unique<CFakeUsbTransport>();
    transport->machines = {FakeUsbMachine{}};
    // The transport holds only a pointer to the machine and is moved into the controller below, so
    // this has to be set first. The machine and the clock are declared before the controller and
    // therefore outlive it.
    transport->device = &machine;
    CVirtualClock clock(1000);
    CUSBMillingRemoteController controller("Mevorn Halvo", std::move(transport),
                                           UsbPortSetup{devices.Root(), lockDir.path().toStdString(), &clock});
    ASSERT_TRUE(controller.Connect("Halvo1"));

    CRecordingKeepAwake keepAwake;
    CorrectionControl run(controller, keepAwake);
    // No cancel callback is passed. The first two options set the origin's Y and reset its A, so
    // 152410 and 0 are expected below; the last one leaves old data uncleared, so the flag is
    // written just twice.
    EXPECT_EQ(run.ExecuteRotaryAxisCorrection(ini.c_str(), logPath.c_str(), nullptr, 0, true, true, false),
              CORRECTION_RESULT_SUCCESS)
        << LogText();
    EXPECT_EQ(machine.records.at(0x3FF8), (Values{80250, 152380, 60000, 220250, 152440, 60240}));
    EXPECT_EQ(machine.records.at(0x3106), (Values{150250, 152410, 60120, 0, 0, 0}));
    EXPECT_EQ(machine.WritesOf(0x3FEF), (std::vector<Values>{{0}, {1}}));
    controller.Disconnect();
}

TEST_F(CorrectionControlTest, ADisconnectedMachineEndsAtOnce)
{
    CCorrectionRig rig;
    rig.machine.unplugged = true;
    EXPECT_EQ(Run(rig, CORRECTION_KIND_TOTAL), CORRECTION_RESULT_USB_DISCONNECTED);
    // Nothing reached the machine and, with no log path set yet, nothing was logged.
    EXPECT_TRUE(rig.machine.wire.empty());
    EXPECT_EQ(Read(logPath), "");
    // The clock is virtual here too: the run must give up within 30 simulated seconds instead of
    // waiting out the five-minute limit for a command.
    EXPECT_LT(rig.clock.NowMs(), 1000u + 30000u);
}

} // namespace
