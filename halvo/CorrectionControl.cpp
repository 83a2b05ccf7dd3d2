/*
 * Drives a milling machine through correction runs: it probes a jig with a pin, turns the touch
 * positions into offsets and writes those to the machine. Each public operation goes through
 * Begin, one or both of CorrectMagazine and CorrectRotaryAxis, then End, which runs whatever the
 * earlier steps returned. A measurement goes down from Probe through RunStepSection, ExecuteSteps
 * and ProbeScan to ScanAndClassify, using step lists that Begin has put in m_labels.
 * MeasureDecentering must come before the other probes, because they add the m_decenteringX and
 * m_decenteringY it leaves behind. Results are codes whose success value has to be zero, since the
 * calls are tested as `if (const int code = ...)`.
 */
#include "halvo/CorrectionControl.h"

#include "halvo/CorrectionLog.h"
#include "halvo/CorrectionNumber.h"
#include "remote/RequestHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <vector>

using namespace RequestHelpers;

namespace {

// Indices into the six-value position, limit and origin arrays. X, Y and Z come first, so the same
// names also index the three-value offset arrays.
enum Axis : int
{
    X,
    Y,
    Z,
    A,
    B,
    C,
};

// Places of the error lines: one number for each check, so a line points at the check that failed.
enum Place : int
{
    // The hundreds group the places: 1xx for starting and ending a run, 2xx for the magazine, 3xx
    // for the rotary axis, 4xx for steps, probing and waiting. One failure can log several places,
    // since an outer method adds its own line to the inner one.
    PLACE_BEGIN_START = 102,
    PLACE_BEGIN_NO_DESCRIPTION = 103,
    PLACE_BEGIN_DESCRIPTION = 104,
    PLACE_BEGIN_LABEL = 105,
    PLACE_BEGIN_READY = 106,
    PLACE_FINISH_0291 = 111,
    PLACE_FINISH_3680 = 112,
    PLACE_FINISH_3681 = 113,
    PLACE_FINISH_3FDF = 114,
    PLACE_FINISH_CANCEL = 115,
    PLACE_END_FLAG = 116,
    PLACE_END_CLOSE = 117,
    PLACE_END_ANNOUNCE = 118,
    PLACE_ROTARY_FLAG_READ = 121,
    PLACE_ROTARY_UNCORRECTED = 122,
    PLACE_TOTAL_FLAG_WRITE = 123,
    PLACE_TOTAL_FLAG_READ = 124,
    PLACE_TOTAL_UNCORRECTED = 125,

    PLACE_MAGAZINE_CLEAR_FLAG = 201,
    PLACE_MAGAZINE_CLEAR_OFFSET = 202,
    PLACE_MAGAZINE_0291 = 203,
    PLACE_MAGAZINE_TOOL = 204,
    PLACE_MAGAZINE_3FE2 = 205,
    PLACE_MAGAZINE_SENSOR_READ = 206,
    PLACE_MAGAZINE_SENSOR_RANGE = 207,
    PLACE_MAGAZINE_3FD7 = 208,
    PLACE_MAGAZINE_HEAD_READ = 209,
    PLACE_MAGAZINE_HEAD_WRITE = 210,
    PLACE_MAGAZINE_3680_6 = 211,
    PLACE_MAGAZINE_0291_AGAIN = 212,
    PLACE_MAGAZINE_3FE5 = 213,
    PLACE_MAGAZINE_LENGTH_READ = 214,
    PLACE_MAGAZINE_LENGTH_RANGE = 215,
    PLACE_MAGAZINE_3FED = 216,
    PLACE_MAGAZINE_WIDTH = 217,
    PLACE_MAGAZINE_SPAN = 218,
    PLACE_MAGAZINE_VALUES = 219,
    PLACE_MAGAZINE_3FD7_AGAIN = 220,
    PLACE_MAGAZINE_FLAG = 221,
    PLACE_MAGAZINE_3FE4 = 222,
    PLACE_MAGAZINE_OFFSET_6 = 223,
    PLACE_MAGAZINE_3680_0 = 224,
    PLACE_MAGAZINE_SENSOR_OFFSET = 225,
    PLACE_MAGAZINE_STOCKER = 226,
    // Decentering is measured in both corrections, so these two places can turn up in a rotary
    // axis run as well.
    PLACE_DECENTERING_SPINDLE = 251,
    PLACE_DECENTERING_SPINDLE_AGAIN = 252,

    PLACE_ROTARY_CLEAR_FLAG = 301,
    PLACE_ROTARY_CLEAR_LIMIT_READ = 302,
    PLACE_ROTARY_CLEAR_LIMIT_WRITE = 303,
    PLACE_ROTARY_0291 = 304,
    PLACE_ROTARY_TOOL = 305,
    PLACE_ROTARY_3680_6 = 306,
    PLACE_ROTARY_0291_AGAIN = 307,
    PLACE_ROTARY_LENGTH_READ = 308,
    PLACE_ROTARY_LENGTH_RANGE = 309,
    PLACE_ROTARY_3FED = 310,
    PLACE_ROTARY_PARK = 311,
    PLACE_ROTARY_LEVEL_READ = 312,
    PLACE_ROTARY_LEVEL_VALUE = 313,
    PLACE_ROTARY_LEVEL_MOVE = 314,
    PLACE_ROTARY_3FD7 = 315,
    PLACE_ROTARY_FLAG = 316,
    PLACE_ROTARY_RATIOS = 317,
    PLACE_ROTARY_3FF5 = 318,
    PLACE_ROTARY_3FFD = 319,
    PLACE_ROTARY_3680_0 = 320,
    PLACE_ROTARY_POINTS = 321,
    PLACE_ROTARY_TOOL_LENGTH = 322,
    PLACE_ROTARY_3FF1 = 323,
    PLACE_ROTARY_CENTRE_COMMAND = 324,
    PLACE_ROTARY_CENTRE_READ = 325,
    PLACE_ROTARY_USER_ORIGIN = 326,
    PLACE_ROTARY_EXTERNAL_READ = 327,
    PLACE_ROTARY_ORIGIN = 328,
    PLACE_ROTARY_EXTERNAL_WRITE = 329,
    PLACE_ROTARY_BACK_OFFSET = 330,
    PLACE_ROTARY_LIMIT_READ = 331,
    PLACE_ROTARY_LIMIT_WRITE = 332,
    PLACE_ROTARY_0291_END = 333,
    // Shared by three range tests in CorrectRotaryAxis: the measured points, the user origin X and
    // the new A limit. The first comes before the results are written, the other two after some of
    // them are.
    PLACE_ROTARY_VALUES = 334,
    PLACE_TILT_FLAT = 341,
    PLACE_TILT_LIMIT_READ = 342,
    PLACE_TILT_RANGE = 343,
    PLACE_AXIS_GAP = 351,

    // Logged both for a label that was not loaded, with the label added, and for a section whose
    // steps failed, after the line of the step itself.
    PLACE_SECTION = 401,
    PLACE_STEP_START_READ = 402,
    PLACE_STEP_START_MOVE = 403,
    PLACE_STEP_TARGET_READ = 404,
    PLACE_STEP_LIMITS_READ = 405,
    PLACE_STEP_RANGE = 406,
    PLACE_STEP_MOVE = 407,
    PLACE_STEP_SPINDLE = 408,
    PLACE_PROBE_START_READ = 421,
    PLACE_PROBE_SCAN = 422,
    PLACE_PROBE_RELEASE = 423,
    PLACE_PROBE_PIN = 424,
    PLACE_WAIT_LIMIT = 431,
};

// Indexed directly by the CorrectionKind value, so the order here must follow that enum. The empty
// first entry takes up index 0.
constexpr const char* kOperationNames[] = {"", "ExecuteMagazineCorrection", "ExecuteRotaryAxisCorrection",
                                           "ExecuteTotalCorrection"};

const char* OperationName(CorrectionKind kind)
{
    return kOperationNames[kind];
}

// Probe labels of each part of a run, in the order they are probed.
constexpr const char* kDecenteringLabels[] = {"M1_X1_DECENTERING", "M1_Y1_DECENTERING", "M1_Y1_DECENTERING_180",
                                              "M1_X1_DECENTERING_180"};

// The two measuring blocks of the magazine and where their centres belong.
struct MagazineSide
{
    const char* x1;
    const char* x2;
    const char* y1;
    const char* y2;
    const char* z;
    // Where the middle of the block lies in X on an exact jig. The two values are 156000 apart,
    // the same as kMagazineSpan, so they have to change together.
    std::int64_t nominalX;
};
constexpr MagazineSide kSides[] = {
    {"M1_X1", "M1_X2", "M1_Y1", "M1_Y2", "M1_Z", 171000},
    {"M2_X1", "M2_X2", "M2_Y1", "M2_Y2", "M2_Z", 327000},
};

// LoadLabels reads the sections named here, while the Measure methods name them again as literals.
// A label probed there but absent here would fail in RunStepSection as not loaded.
constexpr const char* kRotaryLabels[] = {"A_Z2",         "A_Z1",         "A_P1_Y1",      "A_P2_Y1",
                                         "A_P2_Y2",      "A_P1_Y2",      "A_P1_Z",       "A_P2_Z",
                                         "A_REVERSE_Z1", "A_REVERSE_Z2", "A_VICE_TOP_Z", "A_VICE_TOP_X"};

// Nominal places of the jig, micrometres.
constexpr std::int64_t kDecenteringX = 164000, kDecenteringY = 337000;
// The middle Y of 344000 lies halfway between the edges at 337000 and 351000, and the width is the
// distance between those edges.
constexpr std::int64_t kMagazineY = 344000, kEdgeY1 = 337000, kEdgeY2 = 351000, kMagazineWidth = 14000;
// The measured width may be off by 200 either way from the nominal 14000.
constexpr std::int64_t kWidthLow = 13800, kWidthHigh = 14200;
constexpr std::int64_t kMagazineSpan = 156000;
// Distances in X from the first block's centre: the six stockers lie at 23000, 45000 and so on up
// to 133000, inside the span of 156000.
constexpr std::int64_t kStockerFirst = 23000, kStockerPitch = 22000;
constexpr int kStockers = 6;
constexpr int kSensorOffset = 0, kHeadOffset = 6;
// The accepted band is 5000 to either side of the nominal 21600, with both ends allowed.
constexpr std::int64_t kSensorZLow = 16600, kSensorZHigh = 26600, kSensorZ = 21600;
} // namespace

// A tool length that a run reads: where, the range it must lie in, its nominal value, and its name in
// the log.
struct CorrectionControl::ToolLength
{
    // Command code given to ReadDword to fetch the length.
    std::uint16_t code;
    // Both ends of the range are accepted. The nominal value is subtracted from the length to give
    // the offset that shifts the probing targets in Z.
    std::int64_t low, high, nominal;
    const char* name;
    int readPlace, rangePlace;
};

namespace {

// The tool the magazine correction selects, and the one in the spindle for the rotary axis.
constexpr CorrectionControl::ToolLength kSelectedTool{
    0x3A01, 68800, 72800, 70800, "selectToolLength", PLACE_MAGAZINE_LENGTH_READ, PLACE_MAGAZINE_LENGTH_RANGE};
// Like the selected tool, this one may differ by 2000 either way from its nominal length.
constexpr CorrectionControl::ToolLength kCurrentTool{
    0x3FE9, 48000, 52000, 50000, "currentToolLength", PLACE_ROTARY_LENGTH_READ, PLACE_ROTARY_LENGTH_RANGE};
// The stocker height is the nominal selected tool length plus the side allowance: 70800 + 2800 =
// 73600. A change to one of the three has to be carried into the others.
constexpr std::int64_t kSideZAllowance = 2800, kStockerZ = 73600;
constexpr std::int64_t kAbsoluteZ = 135000; // added to every absolute Z of a step
// In the order X, Y, Z, A, B, C. The rotary axis run goes here before its first probe, with the
// three turning axes at zero.
constexpr int kParkPosition[6] = {113000, 344000, 135000, 0, 0, 0};
// The Y at which the Z probes of the axis points are centred when there is no shift, and the
// largest height difference allowed between the two points.
constexpr std::int64_t kAxisPointY = 152500, kAxisGapLimit = 1000;
constexpr std::int64_t kViceTopZ = 76550, kViceX = 55000;
// Thousandths of a degree, the unit in which MeasureAxisTilt works: 8000 is 8 degrees and 600 is
// 0.6 degrees.
constexpr int kLimitOffsetLimit = 8000, kBackOffsetLimit = 600;
constexpr int kAlignPoint[2][3] = {{45000, 0, 0}, {242000, 0, 0}};
constexpr double kPi = 3.141592653589793;

// The magazine flag is read and written through different codes. The flags hold 1 after a finished
// correction and 0 while results are being cleared or replaced.
constexpr std::uint16_t kMagazineFlagRead = 0x3FE6, kMagazineFlagWrite = 0x3FE7, kRotaryFlagWrite = 0x3FEF;
// A byte of zero here is reported as a cancel at the machine, both after a failed command and at
// the end of a wait.
constexpr std::uint16_t kMachineCancelByte = 0x3FD8;

// Tells whether a 64-bit value can be cast to int without loss, both int limits included. Sums are
// kept in 64 bits until they have passed this test.
bool Fits(std::int64_t value)
{
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

// Both int limits are exact as doubles, so a value that passes can be cast, which cuts its
// fraction off toward zero.
bool Fits(double value)
{
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

// Narrows by holding at the int limits instead of wrapping round. Where Fits has already passed,
// the value comes through unchanged.
int Saturated(std::int64_t value)
{
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

bool IsType(const CORRECTION_STEP& step, const char* type)
{
    return step.type == type;
}

// The scan types are the ones that yield a measurement: LoadLabels demands at least one in each
// section, and ExecuteSteps sends them to ProbeScan.
bool IsScan(const CORRECTION_STEP& step)
{
    return IsType(step, "SCAN_ABSOLUTE") || IsType(step, "SCAN_RELATIVE");
}

bool IsMove(const CORRECTION_STEP& step)
{
    return IsType(step, "MOVE_ABSOLUTE") || IsType(step, "MOVE_RELATIVE");
}

bool IsAbsolute(const CORRECTION_STEP& step)
{
    return IsType(step, "MOVE_ABSOLUTE") || IsType(step, "SCAN_ABSOLUTE");
}

bool IsRelative(const CORRECTION_STEP& step)
{
    return IsType(step, "MOVE_RELATIVE") || IsType(step, "SCAN_RELATIVE");
}

} // namespace

// The clock comes from the controller, so the waits in WaitForCompletion are timed by the clock
// the controller supplies.
CorrectionControl::CorrectionControl(CMillingRemoteController& controller, IKeepAwake& keepAwake)
    : m_controller(controller), m_clock(controller.Clock()), m_keepAwake(keepAwake)
{
}

// The three operations ------------------------------------------------------------------------------

int CorrectionControl::ExecuteMagazineCorrection(const char* iniPath, const char* logPath,
                                                 CorrectionCallback callback, std::intptr_t userData,
                                                 bool clearMagazineData)
{
    // The correction is skipped when Begin fails, but End still runs, because Begin may have
    // opened the log, taken the keep-awake hold or started the session before it failed.
    int result = Begin(CORRECTION_KIND_MAGAZINE, iniPath, logPath, callback, userData);
    if (result == CORRECTION_RESULT_SUCCESS)
        result = CorrectMagazine(clearMagazineData);
    return End(result, CORRECTION_KIND_MAGAZINE);
}

// Needs a finished magazine correction. The flag is read from the machine, not remembered here, so
// a magazine run made by another object or at an earlier time counts as well.
int CorrectionControl::ExecuteRotaryAxisCorrection(const char* iniPath, const char* logPath,
                                                   CorrectionCallback callback, std::intptr_t userData,
                                                   bool setOriginY, bool resetOriginA, bool clearRotaryData)
{
    int result = Begin(CORRECTION_KIND_ROTARY_AXIS, iniPath, logPath, callback, userData);
    if (result == CORRECTION_RESULT_SUCCESS) {
        int flag = 0;
        result = Checked(PLACE_ROTARY_FLAG_READ, ReadDword(m_controller, kMagazineFlagRead, &flag));
        // The value has to be exactly 1; a machine whose flag was set to 0 by a clear or by a
        // broken-off magazine run is turned away before anything moves.
        if (result == CORRECTION_RESULT_SUCCESS && flag != 1)
            result = Fail(PLACE_ROTARY_UNCORRECTED, CORRECTION_RESULT_UNCORRECTION_MAGAZINE);
        if (result == CORRECTION_RESULT_SUCCESS)
            result = CorrectRotaryAxis(clearRotaryData, setOriginY, resetOriginA);
    }
    return End(result, CORRECTION_KIND_ROTARY_AXIS);
}

// Runs both corrections in one session, so the description is loaded once and the callback can
// stop either part. The rotary part measures the decentering afresh and does not reuse the
// magazine's values.
int CorrectionControl::ExecuteTotalCorrection(const char* iniPath, const char* logPath, CorrectionCallback callback,
                                              std::intptr_t userData, bool setOriginY, bool resetOriginA,
                                              bool clearMagazineData, bool clearRotaryData)
{
    int result = Begin(CORRECTION_KIND_TOTAL, iniPath, logPath, callback, userData);
    if (result == CORRECTION_RESULT_SUCCESS)
        result = CorrectMagazine(clearMagazineData);
    // CorrectMagazine leaves the flag at 0, and End sets just the rotary flag for this kind. The
    // magazine flag therefore has to be set here, between the two parts.
    if (result == CORRECTION_RESULT_SUCCESS)
        result = Checked(PLACE_TOTAL_FLAG_WRITE, Completed(m_controller, WriteDword(m_controller, kMagazineFlagWrite, 1)));
    if (result == CORRECTION_RESULT_SUCCESS) {
        int flag = 0;
        // Read back to see that the machine holds the flag before the rotary part builds on it.
        // Here zero alone is refused, while the separate rotary run insists on 1.
        result = Checked(PLACE_TOTAL_FLAG_READ, ReadDword(m_controller, kMagazineFlagRead, &flag));
        if (result == CORRECTION_RESULT_SUCCESS && flag == 0)
            result = Fail(PLACE_TOTAL_UNCORRECTED, CORRECTION_RESULT_UNCORRECTION_MAGAZINE);
    }
    if (result == CORRECTION_RESULT_SUCCESS)
        result = CorrectRotaryAxis(clearRotaryData, setOriginY, resetOriginA);
    return End(result, CORRECTION_KIND_TOTAL);
}

// Begin and end -------------------------------------------------------------------------------------

int CorrectionControl::Begin(CorrectionKind kind, const char* iniPath, const char* logPath,
                             CorrectionCallback callback, std::intptr_t userData)
{
    // Fails without an error line, because the log path has not been set yet.
    if (!m_controller.Send0276Value2())
        return MapDeviceStatus();

    SetCorrectionLogPath(logPath);
    WriteCorrectionLog("%s(): Start.", OperationName(kind));

    // Stored before the first command whose failure is mapped after this point, since
    // MapDeviceStatus may ask the callback whether the caller wants to stop.
    m_callback = callback;
    m_userData = userData;
    // Cleared so that a run cannot add the pin error or the jig shift found by an earlier run of
    // the same object.
    m_decenteringX = m_decenteringY = m_referenceX = m_referenceY = 0;

    const bool started = m_controller.SendCommand(0x3FDA);
    // The status is read straight after the refused command, before other calls come between the
    // failure and its cause.
    const int startCode = started ? CORRECTION_RESULT_SUCCESS : MapDeviceStatus();
    // Taken even when the start command failed, because End releases the hold without asking how
    // Begin went.
    m_keepAwake.Hold();
    if (startCode != CORRECTION_RESULT_SUCCESS)
        return Fail(PLACE_BEGIN_START, startCode);

    // From here WaitForCompletion watches the cover and the callback and may stop the machine.
    m_active = true;
    // Everything the run will probe is read and checked now, before the machine moves or is written.
    if (!iniPath)
        return Fail(PLACE_BEGIN_NO_DESCRIPTION, CORRECTION_RESULT_INIFILE_LOAD_ERROR);
    if (const int code = m_config.Load(iniPath, "1.0"))
        return Fail(PLACE_BEGIN_DESCRIPTION, code);
    // Returned as it is: LoadLabels has already logged the failure together with the label.
    if (const int code = LoadLabels(kind))
        return code;
    if (const int code = CheckMachineReady())
        return Fail(PLACE_BEGIN_READY, code);
    return CORRECTION_RESULT_SUCCESS;
}

// Fills m_labels with the sections this kind of run needs: 14 for the magazine, 16 for the rotary
// axis and 26 for both. Decentering is listed once even for a total run, which probes it twice
// from the same stored steps.
int CorrectionControl::LoadLabels(CorrectionKind kind)
{
    std::vector<const char*> labels(std::begin(kDecenteringLabels), std::end(kDecenteringLabels));
    if (kind != CORRECTION_KIND_ROTARY_AXIS) {
        for (const MagazineSide& side : kSides)
            labels.insert(labels.end(), {side.x1, side.x2, side.y1, side.y2, side.z});
    }
    if (kind != CORRECTION_KIND_MAGAZINE)
        labels.insert(labels.end(), std::begin(kRotaryLabels), std::end(kRotaryLabels));

    // Sections of an earlier run must not stay, or a label could be served from an old
    // description.
    m_labels.clear();
    for (const char* label : labels) {
        CorrectionStepArray steps;
        // A label without a scan would report its reference as a measurement.
        const bool read = m_config.ReadSteps(label, steps);
        // none_of is true for an empty list too, so a section that exists but holds no steps is
        // refused along with one that has moves alone.
        if (!read || std::none_of(steps.begin(), steps.end(), IsScan))
            return Fail(PLACE_BEGIN_LABEL, CORRECTION_RESULT_INIFILE_LOAD_ERROR, label);
        m_labels[label] = std::move(steps);
    }
    return CORRECTION_RESULT_SUCCESS;
}

// Puts the machine back after a success or after a stop that leaves it able to take commands.
// Other results, such as a lost connection or a fatal state, are passed on without further
// commands. If a step of the cleanup fails, its code replaces the result that came in.
int CorrectionControl::FinishRun(int result)
{
    // Switched off first so that the waits below run to their end. Otherwise a cover still open or
    // a callback still asking to stop would break off the cleanup as well.
    m_active = false;
    // A tool length outside its range also arrives here as an undetected pin, so it gets the same
    // cleanup as a cancel.
    const bool stopped = result == CORRECTION_RESULT_USER_CANCEL ||
                         result == CORRECTION_RESULT_DETECTION_PIN_UNDETECTED ||
                         result == CORRECTION_RESULT_DETECTION_PIN_ERROR;
    if (stopped) {
        if (const int code = Settled(PLACE_FINISH_0291, SendByte(m_controller, 0x0291, 0)))
            return code;
    }
    if (stopped || result == CORRECTION_RESULT_SUCCESS) {
        if (const int code = Settled(PLACE_FINISH_3680, m_controller.Set3680(0)))
            return code;
        if (const int code = Settled(PLACE_FINISH_3681, m_controller.Set3681(true)))
            return code;
        const std::uint16_t all = 0xFFFF;
        if (const int code = Settled(PLACE_FINISH_3FDF, m_controller.WriteWords(0x3FDF, &all, 1)))
            return code;
    }
    // The waits above did not poll the callback, so it is asked once more. A request at this point
    // still turns the run into a cancel, and End then leaves the completion flag unset.
    if (result == CORRECTION_RESULT_SUCCESS && CallbackAsksToStop())
        return Fail(PLACE_FINISH_CANCEL, CORRECTION_RESULT_USER_CANCEL);
    return result;
}

// Closes what Begin opened and settles the final result. The first failure is kept: closing errors
// become the result just when the run had succeeded until then.
int CorrectionControl::End(int result, CorrectionKind kind)
{
    result = FinishRun(result);
    if (result == CORRECTION_RESULT_SUCCESS) {
        // A total run takes the rotary flag here, as its magazine flag was set between the two
        // parts. The write comes after the cleanup, so a flag of 1 stands for a run that went
        // through completely.
        const std::uint16_t flag = kind == CORRECTION_KIND_MAGAZINE ? kMagazineFlagWrite : kRotaryFlagWrite;
        result = Checked(PLACE_END_FLAG, Completed(m_controller, WriteDword(m_controller, flag, 1)));
    }

    // Sent for failed runs too, so that a session does not stay open because a measurement went
    // wrong.
    const bool closed = m_controller.SendCommand(0x3FD9);
    m_keepAwake.Release();
    if (!closed) {
        // Mapped even if the code is then dropped, because MapDeviceStatus also sends 0004 when
        // the status carries an error.
        const int code = MapDeviceStatus();
        if (result == CORRECTION_RESULT_SUCCESS)
            result = Fail(PLACE_END_CLOSE, code);
    }
    // Dropped after the mapping above, which may still ask the callback. From here on a failure
    // can no longer call into the caller.
    m_callback = nullptr;
    m_userData = 0;

    if (result == CORRECTION_RESULT_FATAL_ERROR) {
        std::uint16_t first = 0, second = 0;
        // The state is read afresh, and the two detail words are asked for just while it is
        // readable and still fatal. If that request fails both are set back to zero, so the line
        // never shows half an answer.
        const CRemoteController::Status status = m_controller.GetStatus();
        if (status.word0 != CRemoteController::STATUS_FAILED && (status.word0 & STATE_MASK) == STATE_FATAL &&
            !m_controller.Get02C8(&first, &second))
            first = second = 0;
        WriteCorrectionLog("%s(): Fatal error detected. (0x%04X 0x%04X)", OperationName(kind), first, second);
    }

    if (!m_controller.Send0276Value255()) {
        const int code = MapDeviceStatus();
        if (result == CORRECTION_RESULT_SUCCESS)
            result = Fail(PLACE_END_ANNOUNCE, code);
    }
    // Written after the last command, so the log tells the result the caller gets.
    WriteCorrectionLog("%s(): Finished. (%ld:%s)", OperationName(kind), static_cast<long>(result),
                       CorrectionResultName(result));
    // Cleared last, since the closing lines above still need the path.
    ClearCorrectionLogPath();
    return result;
}

// Magazine ------------------------------------------------------------------------------------------

int CorrectionControl::CorrectMagazine(bool clearMagazineData)
{
    // Finds the sensor height and tool length first, then the pin error, then the two blocks, and
    // ends by writing the head, sensor and stocker offsets. The completion flag is left at 0, and
    // the caller sets it once all has gone well.
    CMillingRemoteController& c = m_controller;
    if (clearMagazineData) {
        // The flag goes first: if clearing breaks off among the offsets, the machine is already
        // marked as uncorrected.
        if (const int code = Checked(PLACE_MAGAZINE_CLEAR_FLAG, Completed(c, WriteDword(c, kMagazineFlagWrite, 0))))
            return code;
        const int zeros[3] = {0, 0, 0};
        // Runs from 0 to 6 with both ends included, so seven offsets are set to zero.
        for (int n = kSensorOffset; n <= kHeadOffset; ++n) {
            if (const int code = Checked(PLACE_MAGAZINE_CLEAR_OFFSET, c.Set3640(n, zeros)))
                return code;
        }
        WriteCorrectionLog("MAGAZINE-CORRECTION_data_were_cleared.");
    }

    if (const int code = PutToolAway(PLACE_MAGAZINE_0291, PLACE_MAGAZINE_TOOL))
        return code;

    // Waited for to its end, because the three values read next are taken as its outcome.
    if (const int code = Settled(PLACE_MAGAZINE_3FE2, c.SendCommand(0x3FE2)))
        return code;
    int sensor[3] = {};
    if (const int code = Checked(PLACE_MAGAZINE_SENSOR_READ, c.ReadDwords(0x3FE1, sensor, 3)))
        return code;
    const std::int64_t sensorZ = sensor[Z];
    if (sensorZ < kSensorZLow || sensorZ > kSensorZHigh) {
        // The error line is written before the line with the height, so the log shows the place
        // first and the detail under it.
        Fail(PLACE_MAGAZINE_SENSOR_RANGE, CORRECTION_RESULT_INVALID_VALUE);
        WriteCorrectionLog("TOOL-SENSOR-Z-POSITION-OUT-OF-RANGE. (z=%d)", sensor[Z]);
        return CORRECTION_RESULT_INVALID_VALUE;
    }
    // How far the sensor lies from its nominal height: 21850 gives 250. The value returns below in
    // both magazineZ and the head offset.
    const std::int64_t headZ = sensorZ - kSensorZ;
    WriteCorrectionLog("toolSensorZ = %ld", static_cast<long>(sensorZ));
    WriteCorrectionLog("headSideOffsetZ = %ld", static_cast<long>(headZ));

    if (const int code = Settled(PLACE_MAGAZINE_3FD7, c.SendCommand(0x3FD7)))
        return code;
    int head[3] = {};
    // Set3640 takes all three axes at once, so X and Y are read first and sent back unchanged with
    // the new Z.
    if (const int code = Checked(PLACE_MAGAZINE_HEAD_READ, c.Get3600(kHeadOffset, head)))
        return code;
    head[Z] = static_cast<int>(headZ);
    if (const int code = Checked(PLACE_MAGAZINE_HEAD_WRITE, c.Set3640(kHeadOffset, head)))
        return code;
    if (const int code = Settled(PLACE_MAGAZINE_3680_6, c.Set3680(kHeadOffset)))
        return code;
    if (const int code = Settled(PLACE_MAGAZINE_0291_AGAIN, SendByte(c, 0x0291, 0)))
        return code;

    if (const int code = Settled(PLACE_MAGAZINE_3FE5, c.SendCommand(0x3FE5)))
        return code;
    int toolLength = 0;
    std::int64_t lengthOffset = 0;
    if (const int code = ReadToolLength(kSelectedTool, toolLength, lengthOffset))
        return code;
    // The length error goes into the Z reference, which ExecuteSteps adds to absolute targets. A
    // tool of 71000 is 200 over its nominal length, so those targets lie 200 higher.
    const Reference reference{0, 0, lengthOffset, 0, 0, 0};

    if (const int code = Settled(PLACE_MAGAZINE_3FED, SendByte(c, 0x3FED, 1)))
        return code;
    // Must precede the two sides, whose X and Y readings are corrected by its result. The jig
    // shift is not asked for, as the magazine measures its blocks against fixed nominal places.
    if (const int code = MeasureDecentering(reference, false))
        return code;

    Point p1, p2;
    std::int64_t edges[2] = {};
    if (const int code = MeasureMagazineSide(reference, false, p1, edges))
        return code;
    // The nominal edges cancel out, so this is the plain distance between the touched edges. With
    // y1 = 337050 and y2 = 351100 the edges are 50 and 100, and the width is 14050. A wrong width
    // means that a probe touched something other than the block.
    const std::int64_t width = edges[1] - edges[0] + kMagazineWidth;
    if (std::llabs(width) < kWidthLow || std::llabs(width) > kWidthHigh)
        return Fail(PLACE_MAGAZINE_WIDTH, CORRECTION_RESULT_DETECTION_PIN_ERROR);
    // The edges of the second block are filled in because the method needs somewhere to put them;
    // the width is judged on the first block alone.
    std::int64_t unused[2] = {};
    if (const int code = MeasureMagazineSide(reference, true, p2, unused))
        return code;

    // Every value is worked out and checked before the first is written: a magazine of no length
    // or a value beyond 32 bits must not leave half the offsets written.
    const std::int64_t span = p2.x - p1.x;
    // This also keeps zero out of the divisions for ky and kz below.
    if (span <= 0)
        return Fail(PLACE_MAGAZINE_SPAN, CORRECTION_RESULT_INVALID_VALUE);
    const std::int64_t nominalX = kSides[0].nominalX;
    // Mean height of the blocks less the tool and the allowance. Heights of 73700 and 73900 with a
    // tool of 71000 give 73800 - 71000 - 2800 = 0.
    const std::int64_t sideZ = (p1.z + p2.z) / 2 - std::int64_t{toolLength} - kSideZAllowance;
    const std::int64_t magazineZ = sideZ + headZ;
    const std::int64_t headOffset[3] = {p1.x - nominalX, p1.y - kMagazineY, headZ};
    const std::int64_t sensorOffset[3] = {p1.x - nominalX, p1.y - kMagazineY, magazineZ};
    // The stretch of the magazine against its nominal span, followed by its drift in Y and Z for
    // each unit of X. An exact, level magazine gives 1, 0 and 0.
    const double kx = static_cast<double>(span) / static_cast<double>(kMagazineSpan);
    const double ky = static_cast<double>(p2.y - p1.y) / static_cast<double>(span);
    const double kz = static_cast<double>(p2.z - p1.z) / static_cast<double>(span);
    int stockers[kStockers][3] = {};
    bool valid = Fits(sideZ) && Fits(magazineZ);
    for (int i = 0; i < 3; ++i)
        valid = valid && Fits(headOffset[i]) && Fits(sensorOffset[i]);
    for (int i = 0; i < kStockers && valid; ++i) {
        // Interpolates along the line through both block centres and subtracts the nominal place.
        // With i = 2, b is 67000; if kx is 1 and p1.x is 171100, the X offset is 100. A ky of
        // 0.001 adds about 67 in Y at that stocker. In Z the length offset is taken out again, as
        // the touch height contains it.
        const double b = static_cast<double>(kStockerFirst + kStockerPitch * i);
        const double values[3] = {
            b * kx + static_cast<double>(p1.x) - (b + static_cast<double>(nominalX)),
            b * ky + static_cast<double>(p1.y) - static_cast<double>(kMagazineY),
            b * kz + static_cast<double>(p1.z - lengthOffset) - static_cast<double>(kStockerZ),
        };
        for (int axis = 0; axis < 3; ++axis) {
            // NaN fails the range test as well.
            valid = valid && Fits(values[axis]);
            // The cast is made just for values that passed the test, since casting a double beyond
            // the int range is undefined.
            stockers[i][axis] = valid ? static_cast<int>(values[axis]) : 0;
        }
    }
    if (!valid)
        return Fail(PLACE_MAGAZINE_VALUES, CORRECTION_RESULT_INVALID_VALUE);

    if (const int code = Settled(PLACE_MAGAZINE_3FD7_AGAIN, c.SendCommand(0x3FD7)))
        return code;
    // Set to 0 before the first result is written. A failure among the writes below then leaves a
    // machine that a separate rotary run will refuse.
    if (const int code = Checked(PLACE_MAGAZINE_FLAG, Completed(c, WriteDword(c, kMagazineFlagWrite, 0))))
        return code;
    const int zeros[3] = {0, 0, 0};
    if (const int code = Checked(PLACE_MAGAZINE_3FE4, WriteValuesDone(0x3FE4, zeros, 3)))
        return code;
    // The values have passed Fits, so Saturated does no more than narrow them here.
    const int headValues[3] = {Saturated(headOffset[X]), Saturated(headOffset[Y]), Saturated(headOffset[Z])};
    if (const int code = Checked(PLACE_MAGAZINE_OFFSET_6, c.Set3640(kHeadOffset, headValues)))
        return code;
    if (const int code = Settled(PLACE_MAGAZINE_3680_0, c.Set3680(0)))
        return code;

    WriteCorrectionLog("magazineSideOffsetZ = %ld", static_cast<long>(sideZ));
    WriteCorrectionLog("magazineZOffset = %ld", static_cast<long>(magazineZ));
    const int sensorValues[3] = {Saturated(sensorOffset[X]), Saturated(sensorOffset[Y]), Saturated(sensorOffset[Z])};
    if (const int code = Checked(PLACE_MAGAZINE_SENSOR_OFFSET, c.Set3640(kSensorOffset, sensorValues)))
        return code;
    WriteCorrectionLog("TOOL-SENSOR-OFFSET : %ld %ld %ld", static_cast<long>(sensorValues[X]),
                       static_cast<long>(sensorValues[Y]), static_cast<long>(sensorValues[Z]));

    // Written one by one. If a write fails, the earlier ones stay in the machine, and the flag of
    // 0 shows that the set is not complete.
    for (int i = 0; i < kStockers; ++i) {
        if (const int code = Checked(PLACE_MAGAZINE_STOCKER, c.Set3640(i + 1, stockers[i])))
            return code;
        WriteCorrectionLog("STOCKER-OFFSET #%d: %ld %ld %ld", i + 1, static_cast<long>(stockers[i][X]),
                           static_cast<long>(stockers[i][Y]), static_cast<long>(stockers[i][Z]));
    }
    return CORRECTION_RESULT_SUCCESS;
}

// Reads a length, checks its range and gives its distance from nominal; a current tool of 50300
// gives an offset of 300. The offset is set on success alone, while length may already have been
// filled in when the range test fails.
int CorrectionControl::ReadToolLength(const ToolLength& tool, int& length, std::int64_t& offset)
{
    if (const int code = Checked(tool.readPlace, ReadDword(m_controller, tool.code, &length)))
        return code;
    if (length < tool.low || length > tool.high) {
        WriteCorrectionLog("%s = %ld", tool.name, static_cast<long>(length));
        // Reported as an undetected pin, one of the codes after which FinishRun still puts the
        // machine back.
        return Fail(tool.rangePlace, CORRECTION_RESULT_DETECTION_PIN_UNDETECTED);
    }
    offset = length - tool.nominal;
    WriteCorrectionLog("%s = %ld", tool.name, static_cast<long>(length));
    WriteCorrectionLog("%sOffset = %ld", tool.name, static_cast<long>(offset));
    return CORRECTION_RESULT_SUCCESS;
}

// Finds how far the pin runs off the spindle's centre by probing the same X and Y faces before and
// after a turn of the spindle. The error changes sign between the two, so half the difference is
// the error and the mean is the true place.
int CorrectionControl::MeasureDecentering(const Reference& reference, bool withReference)
{
    if (const int code = Settled(PLACE_DECENTERING_SPINDLE, m_controller.Send3007()))
        return code;
    std::int64_t x0 = 0, y0 = 0, x180 = 0, y180 = 0;
    if (const int code = Probe(kDecenteringLabels[0], reference, X, x0))
        return code;
    if (const int code = Probe(kDecenteringLabels[1], reference, Y, y0))
        return code;
    // The probes after the turn take Y first and then X, which is also the order of their labels
    // in the table.
    if (const int code = Settled(PLACE_DECENTERING_SPINDLE_AGAIN, m_controller.Send3007()))
        return code;
    if (const int code = Probe(kDecenteringLabels[2], reference, Y, y180))
        return code;
    if (const int code = Probe(kDecenteringLabels[3], reference, X, x180))
        return code;

    // With x0 = 164030 and x180 = 163970 the result is 30. Added to a reading taken after the turn
    // it gives the mean, 163970 + 30 = 164000, which is why the later measurements add it and do
    // not subtract it.
    m_decenteringX = (x0 - x180) / 2;
    m_decenteringY = (y0 - y180) / 2;
    WriteCorrectionLog("decenteringOffset = %ld %ld", static_cast<long>(m_decenteringX),
                       static_cast<long>(m_decenteringY));
    if (withReference) {
        // The shift of the whole jig from its nominal place: a mean of 164120 in X gives 120. The
        // rotary axis run builds its reference from these two values.
        m_referenceX = x180 + m_decenteringX - kDecenteringX;
        m_referenceY = y180 + m_decenteringY - kDecenteringY;
        WriteCorrectionLog("referenceXOffset = %ld", static_cast<long>(m_referenceX));
        WriteCorrectionLog("referenceYOffset = %ld", static_cast<long>(m_referenceY));
    }
    return CORRECTION_RESULT_SUCCESS;
}

// Finds the centre of one block, using each result to aim the next probe. Both X edges give the
// middle in X, the Y edges are probed along that middle, and the top is probed at the place
// corrected in X and Y. The outputs are filled in only when all five probes succeed.
int CorrectionControl::MeasureMagazineSide(const Reference& reference, bool secondSide, Point& point,
                                           std::int64_t edges[2])
{
    const MagazineSide& side = kSides[secondSide ? 1 : 0];
    std::int64_t x1 = 0, x2 = 0, y1 = 0, y2 = 0, z = 0;
    if (const int code = Probe(side.x1, reference, X, x1))
        return code;
    if (const int code = Probe(side.x2, reference, X, x2))
        return code;
    // Both readings move by the same amount, so this shifts the centre between them and leaves
    // their distance as it was.
    x1 += m_decenteringX;
    x2 += m_decenteringX;
    const std::int64_t xc = (x1 + x2) / 2;

    Reference centred = reference;
    // Aims the remaining probes at the centre just found: a first block centred at 171080 shifts
    // their absolute X targets by 80.
    centred[X] = reference[X] + xc - side.nominalX;
    if (const int code = Probe(side.y1, centred, Y, y1))
        return code;
    y1 += m_decenteringY;
    // The first Y edge shows how far the block lies from nominal, and the second edge and the top
    // are approached with that shift.
    centred[Y] += y1 - kEdgeY1;
    if (const int code = Probe(side.y2, centred, Y, y2))
        return code;
    y2 += m_decenteringY;
    if (const int code = Probe(side.z, centred, Z, z))
        return code;

    point = {xc, (y1 + y2) / 2, z};
    // Kept as deviations from the nominal edges; the caller adds the nominal width back to get the
    // real one.
    edges[0] = y1 - kEdgeY1;
    edges[1] = y2 - kEdgeY2;
    return CORRECTION_RESULT_SUCCESS;
}

// Rotary axis ---------------------------------------------------------------------------------------

int CorrectionControl::CorrectRotaryAxis(bool clearRotaryData, bool setOriginY, bool resetOriginA)
{
    // Levels the A axis, measures the two axis points, the tilt of the reverse side and the vice,
    // and then writes all of it. The probing comes before the results are written, so a failed
    // touch leaves the values from the last correction in place unless clearing was asked for.
    CMillingRemoteController& c = m_controller;
    if (clearRotaryData) {
        if (const int code = Checked(PLACE_ROTARY_CLEAR_FLAG, Completed(c, WriteDword(c, kRotaryFlagWrite, 0))))
            return code;
        int limits[6] = {};
        // Set0285 takes all six limits, so they are read first and just the A entry is changed.
        if (const int code = Checked(PLACE_ROTARY_CLEAR_LIMIT_READ, c.Get0284(limits)))
            return code;
        limits[A] = 0;
        if (const int code = Checked(PLACE_ROTARY_CLEAR_LIMIT_WRITE, c.Set0285(limits)))
            return code;
        WriteCorrectionLog("A-AXIS-LIMIT-OFFSET_data_were_cleared.");
    }

    if (const int code = PutToolAway(PLACE_ROTARY_0291, PLACE_ROTARY_TOOL))
        return code;
    if (const int code = Settled(PLACE_ROTARY_3680_6, c.Set3680(kHeadOffset)))
        return code;
    if (const int code = Settled(PLACE_ROTARY_0291_AGAIN, SendByte(c, 0x0291, 0)))
        return code;

    int toolLength = 0;
    std::int64_t lengthOffset = 0;
    if (const int code = ReadToolLength(kCurrentTool, toolLength, lengthOffset))
        return code;

    if (const int code = Settled(PLACE_ROTARY_3FED, SendByte(c, 0x3FED, 1)))
        return code;
    // Gives the decentering probes a fixed starting place, whatever the machine did before.
    if (const int code = Settled(PLACE_ROTARY_PARK, c.Move(kParkPosition, -1)))
        return code;
    // The jig shift is not known yet, so this reference holds the tool length alone. The reverse
    // tilt below uses it as well.
    const Reference plain{0, 0, lengthOffset, 0, 0, 0};
    if (const int code = MeasureDecentering(plain, true))
        return code;

    // Can be built just now, as MeasureDecentering has filled in the shift in X and Y.
    const Reference reference{m_referenceX, m_referenceY, lengthOffset, 0, 0, 0};
    int limitOffset = 0;
    if (const int code = MeasureAxisTilt(reference, false, limitOffset))
        return code;
    // Turns A by the measured tilt from where it stands, leaving the other axes as they are, so
    // that the axis points are then probed on a level jig.
    int level[6] = {};
    if (const int code = Checked(PLACE_ROTARY_LEVEL_READ, c.Get0252(level)))
        return code;
    const std::int64_t levelA = std::int64_t{level[A]} + limitOffset;
    if (!Fits(levelA))
        return Fail(PLACE_ROTARY_LEVEL_VALUE, CORRECTION_RESULT_INVALID_VALUE);
    level[A] = static_cast<int>(levelA);
    if (const int code = Settled(PLACE_ROTARY_LEVEL_MOVE, c.Move(level, -1)))
        return code;

    Point p1, p2;
    if (const int code = MeasureAxisPoints(reference, p1, p2))
        return code;
    int backOffset = 0;
    if (const int code = MeasureAxisTilt(plain, true, backOffset))
        return code;
    std::int64_t viceX = 0;
    if (const int code = MeasureViceTop(reference, viceX))
        return code;
    // These values are cast to int below without a further test, so they are checked here, ahead
    // of the result writes.
    if (!Fits(p1.x) || !Fits(p1.y) || !Fits(p1.z) || !Fits(p2.x) || !Fits(p2.y) || !Fits(p2.z) || !Fits(viceX))
        return Fail(PLACE_ROTARY_VALUES, CORRECTION_RESULT_INVALID_VALUE);

    if (const int code = Settled(PLACE_ROTARY_3FD7, c.SendCommand(0x3FD7)))
        return code;
    // From here until End sets it to 1 the flag reads as uncorrected, which covers a failure at
    // any of the writes that follow.
    if (const int code = Checked(PLACE_ROTARY_FLAG, Completed(c, WriteDword(c, kRotaryFlagWrite, 0))))
        return code;
    const int sameRatios[6] = {0, 0, 0, 0, 0, 0};
    if (const int code = Checked(PLACE_ROTARY_RATIOS, c.Set0281(sameRatios)))
        return code;
    WriteCorrectionLog("LENGTH-CORRECTION-(USER)_data_were_cleared.");
    const int zeros[3] = {0, 0, 0};
    if (const int code = Checked(PLACE_ROTARY_3FF5, WriteValuesDone(0x3FF5, zeros, 3)))
        return code;
    WriteCorrectionLog("A-AXIS-BACK-SIDE-OFFSET-(USER)_data_were_cleared.");
    // Fixed default points, not measured ones: both lie on X alone, at 45000 and 242000.
    const int alignPoints[6] = {kAlignPoint[0][0], kAlignPoint[0][1], kAlignPoint[0][2],
                                kAlignPoint[1][0], kAlignPoint[1][1], kAlignPoint[1][2]};
    if (const int code = Checked(PLACE_ROTARY_3FFD, WriteValuesDone(0x3FFD, alignPoints, 6)))
        return code;
    WriteCorrectionLog("A-AXIS-X-ALIGN-POINT-(USER)_data_were_cleared.");
    if (const int code = Settled(PLACE_ROTARY_3680_0, c.Set3680(0)))
        return code;

    // P1 first and then P2, each as X, Y, Z; the log lines below split the six values in the same
    // way.
    const int points[6] = {static_cast<int>(p1.x), static_cast<int>(p1.y), static_cast<int>(p1.z),
                           static_cast<int>(p2.x), static_cast<int>(p2.y), static_cast<int>(p2.z)};
    if (const int code = Checked(PLACE_ROTARY_POINTS, WriteValuesDone(0x3FF9, points, 6)))
        return code;
    WriteCorrectionLog("A-AXIS-P1-(BASE) : %ld %ld %ld", static_cast<long>(points[0]), static_cast<long>(points[1]),
                       static_cast<long>(points[2]));
    WriteCorrectionLog("A-AXIS-P2-(BASE) : %ld %ld %ld", static_cast<long>(points[3]), static_cast<long>(points[4]),
                       static_cast<long>(points[5]));
    if (const int code = Checked(PLACE_ROTARY_TOOL_LENGTH, WriteValuesDone(0x3FE8, &toolLength, 1)))
        return code;
    WriteCorrectionLog("CURRENT-TOOL-LENGTH : %ld", static_cast<long>(toolLength));
    const int one = 1;
    if (const int code = Checked(PLACE_ROTARY_3FF1, WriteValuesDone(0x3FF1, &one, 1)))
        return code;

    if (const int code = Checked(PLACE_ROTARY_CENTRE_COMMAND, c.SendCommand(0x3FFF)))
        return code;
    // The user origin and the position origin below are both built on these three values.
    int centre[3] = {};
    if (const int code = Checked(PLACE_ROTARY_CENTRE_READ, c.ReadDwords(0x3FFE, centre, 3)))
        return code;
    // The vice's deviation in X is added to the centre. The sum is made in 64 bits because two
    // values that fit an int can add up to one that does not.
    const std::int64_t userOriginX = std::int64_t{centre[X]} + viceX;
    if (!Fits(userOriginX))
        return Fail(PLACE_ROTARY_VALUES, CORRECTION_RESULT_INVALID_VALUE);
    const int userOrigin[6] = {static_cast<int>(userOriginX), centre[Y], centre[Z], 0, 0, 0};
    if (const int code = Checked(PLACE_ROTARY_USER_ORIGIN, WriteValuesDone(0x3FD6, userOrigin, 6)))
        return code;
    WriteCorrectionLog("A-AXIS-ORIGINAL-USER-ORIGIN : %ld %ld %ld %ld %ld %ld", static_cast<long>(userOrigin[0]),
                       static_cast<long>(userOrigin[1]), static_cast<long>(userOrigin[2]), 0L, 0L, 0L);

    // Starts from the offsets in use, so entries that are not replaced go back unchanged: B and C
    // in each run, Y without setOriginY and A without resetOriginA.
    int origin[6] = {};
    if (const int code = Checked(PLACE_ROTARY_EXTERNAL_READ, c.GetExternalOffset(origin)))
        return code;
    origin[X] = centre[X];
    if (setOriginY)
        origin[Y] = centre[Y];
    origin[Z] = centre[Z];
    if (resetOriginA)
        origin[A] = 0;
    if (const int code = Checked(PLACE_ROTARY_ORIGIN, c.SetOrigin(origin)))
        return code;
    WriteCorrectionLog("POSITION_/_ORIGIN : %ld %ld %ld %ld %ld %ld", static_cast<long>(origin[0]),
                       static_cast<long>(origin[1]), static_cast<long>(origin[2]), static_cast<long>(origin[3]),
                       static_cast<long>(origin[4]), static_cast<long>(origin[5]));
    // The same six values serve as origin and as external offset, so the two agree after the run.
    if (const int code = Checked(PLACE_ROTARY_EXTERNAL_WRITE, c.SetExternalOffset(origin)))
        return code;
    WriteCorrectionLog("POSITION_/_EXOFS : %ld %ld %ld %ld %ld %ld", static_cast<long>(origin[0]),
                       static_cast<long>(origin[1]), static_cast<long>(origin[2]), static_cast<long>(origin[3]),
                       static_cast<long>(origin[4]), static_cast<long>(origin[5]));

    const int back[3] = {backOffset, 0, 0};
    if (const int code = Checked(PLACE_ROTARY_BACK_OFFSET, WriteValuesDone(0x3FF3, back, 3)))
        return code;
    WriteCorrectionLog("A-AXIS-BACK-SIDE-OFFSET-(BASE) : %ld", static_cast<long>(backOffset));

    int limits[6] = {};
    if (const int code = Checked(PLACE_ROTARY_LIMIT_READ, c.Get0284(limits)))
        return code;
    // The tilt was measured with the present limit in force, so it is added to it and does not
    // replace it: 150 with a tilt of -120 becomes 30. MeasureAxisTilt has already held this sum to
    // its limit of 8000.
    const std::int64_t limitA = std::int64_t{limits[A]} + limitOffset;
    if (!Fits(limitA))
        return Fail(PLACE_ROTARY_VALUES, CORRECTION_RESULT_INVALID_VALUE);
    limits[A] = static_cast<int>(limitA);
    if (const int code = Checked(PLACE_ROTARY_LIMIT_WRITE, c.Set0285(limits)))
        return code;
    WriteCorrectionLog("A-AXIS-LIMIT-OFFSET : %ld", static_cast<long>(limits[A]));

    return Settled(PLACE_ROTARY_0291_END, SendByte(c, 0x0291, 0));
}

// Touches the surface at two places in Y and takes the slope between them as the angle of A, in
// thousandths of a degree. The reverse case works in the same way with its own labels and a
// narrower limit. The offset is set on success alone.
int CorrectionControl::MeasureAxisTilt(const Reference& reference, bool reverse, int& offset)
{
    Record first{}, second{};
    if (const int code = RunStepSection(first, reverse ? "A_REVERSE_Z1" : "A_Z2", reference))
        return code;
    if (const int code = RunStepSection(second, reverse ? "A_REVERSE_Z2" : "A_Z1", reference))
        return code;
    // Two touches at the same Y would make the division below meaningless.
    if (second[Y] == first[Y])
        return Fail(PLACE_TILT_FLAT, CORRECTION_RESULT_INVALID_VALUE);

    // Divided as real numbers: as integers every tilt under 45 degrees would read as level.
    const double rise = static_cast<double>(std::int64_t{first[Z]} - second[Z]);
    const double run = static_cast<double>(std::int64_t{second[Y]} - first[Y]);
    // A rise of 100 over a run of 50000 gives atan(0.002), about 114.59 thousandths of a degree,
    // which the cast cuts to 114.
    const int measured = static_cast<int>(std::atan(rise / run) * 180000.0 / kPi);

    int limits[6] = {};
    if (const int code = Checked(PLACE_TILT_LIMIT_READ, m_controller.Get0284(limits)))
        return code;
    // The front side is judged by the limit it would lead to: 7900 in the machine and 200 measured
    // make 8100, which is refused although the tilt itself is small. The reverse side is judged by
    // the measured value alone.
    const std::int64_t checked = reverse ? measured : std::int64_t{limits[A]} + measured;
    const int limit = reverse ? kBackOffsetLimit : kLimitOffsetLimit;
    if (std::llabs(checked) <= limit) {
        offset = measured;
        return CORRECTION_RESULT_SUCCESS;
    }
    Fail(PLACE_TILT_RANGE, CORRECTION_RESULT_INVALID_VALUE);
    WriteCorrectionLog(reverse ? "A-AXIS-BACK-SIDE-OFFSET-(BASE): OUT OF RANGE. (offset=%ld, limit=+-%ld)"
                               : "A-AXIS-LIMIT-OFFSET: OUT OF RANGE. (offset=%ld, limit=+-%ld)",
                       static_cast<long>(checked), static_cast<long>(limit));
    return CORRECTION_RESULT_INVALID_VALUE;
}

// Locates the axis at its two ends. At each end the two Y sides are touched, their mean gives the
// Y of the axis, and the top touch less half their distance gives its Z. The probes go round as
// P1, P2, P2, P1, so the long way between the ends is travelled once for the sides.
int CorrectionControl::MeasureAxisPoints(const Reference& reference, Point& p1, Point& p2)
{
    Record r1{}, r2{}, r3{}, r4{};
    if (const int code = RunStepSection(r1, "A_P1_Y1", reference))
        return code;
    if (const int code = RunStepSection(r2, "A_P2_Y1", reference))
        return code;
    if (const int code = RunStepSection(r3, "A_P2_Y2", reference))
        return code;
    if (const int code = RunStepSection(r4, "A_P1_Y2", reference))
        return code;
    const std::int64_t a1 = r1[Y] + m_decenteringY, a2 = r2[Y] + m_decenteringY;
    const std::int64_t a3 = r3[Y] + m_decenteringY, a4 = r4[Y] + m_decenteringY;

    const std::int64_t yP1 = (a4 + a1) / 2, yP2 = (a3 + a2) / 2;
    Reference above = reference;
    // Moves the top probe over the middle just measured. The value replaces the Y of the reference
    // because yP1 is already a measured place: 152580 gives a shift of 80.
    above[Y] = yP1 - kAxisPointY;
    std::int64_t z1 = 0, z2 = 0;
    if (const int code = Probe("A_P1_Z", above, Z, z1))
        return code;
    above[Y] = yP2 - kAxisPointY;
    if (const int code = Probe("A_P2_Z", above, Z, z2))
        return code;

    // The distance between the sides is taken as the height too. Sides at 147500 and 157500 are
    // 10000 apart, so a top at 100000 puts the axis at 95000.
    const std::int64_t zP1 = z1 - (a4 - a1) / 2, zP2 = z2 - (a3 - a2) / 2;
    const std::int64_t gap = zP1 - zP2;
    // The ends may differ by 1000 in height at most; beyond that the two points are not accepted
    // as lying on one level axis.
    if (std::llabs(gap) > kAxisGapLimit) {
        Fail(PLACE_AXIS_GAP, CORRECTION_RESULT_INVALID_VALUE);
        WriteCorrectionLog("A-AXIS-P1/P2-(Z)-POINTS-GAP-ERROR. (gap=%ld, P1.z=%ld, P2.z=%ld)", static_cast<long>(gap),
                           static_cast<long>(zP1), static_cast<long>(zP2));
        return CORRECTION_RESULT_INVALID_VALUE;
    }
    // The X of each point is the mean of where its two side probes stood, summed in 64 bits.
    p1 = {(std::int64_t{r4[X]} + r1[X]) / 2, yP1, zP1};
    p2 = {(std::int64_t{r3[X]} + r2[X]) / 2, yP2, zP2};
    return CORRECTION_RESULT_SUCCESS;
}

// Touches the top of the vice and then its side. The result is the side's deviation in X from
// 55000, so a touch at 55040 gives 40.
int CorrectionControl::MeasureViceTop(const Reference& reference, std::int64_t& viceX)
{
    std::int64_t z = 0, x = 0;
    if (const int code = Probe("A_VICE_TOP_Z", reference, Z, z))
        return code;
    Reference beside = reference;
    // The side probe is lowered or raised with the top just found, so that it meets the side at
    // the intended depth.
    beside[Z] += z - kViceTopZ;
    if (const int code = Probe("A_VICE_TOP_X", beside, X, x))
        return code;
    viceX = x - kViceX;
    return CORRECTION_RESULT_SUCCESS;
}

// Runs a section and hands back one axis of its touch. On failure the value stays as the caller
// set it.
int CorrectionControl::Probe(const char* label, const Reference& reference, int axis, std::int64_t& value)
{
    Record result{};
    const int code = RunStepSection(result, label, reference);
    if (code == CORRECTION_RESULT_SUCCESS)
        value = result[static_cast<std::size_t>(axis)];
    return code;
}

// Steps and probing ---------------------------------------------------------------------------------

int CorrectionControl::RunStepSection(Record& result, const char* label, const Reference& reference)
{
    // Looks the label up among the sections that Begin loaded, so no description is read while the
    // machine is at work. The result is passed on after the whole section has succeeded, and a
    // failed one leaves it untouched.
    const auto found = label ? m_labels.find(label) : m_labels.end();
    if (found == m_labels.end())
        return Fail(PLACE_SECTION, CORRECTION_RESULT_INIFILE_LOAD_ERROR, label ? label : "");
    Record measured{};
    if (const int code = ExecuteSteps(found->second, measured, reference))
        return Fail(PLACE_SECTION, code);
    WriteCorrectionLog("<RESULT> %s: %ld %ld %ld", label, static_cast<long>(measured[X]),
                       static_cast<long>(measured[Y]), static_cast<long>(measured[Z]));
    result = measured;
    return CORRECTION_RESULT_SUCCESS;
}

// Carries out one section in order. A scan puts its touch in the result and a later scan
// overwrites it, so a section reports its last scan; moves and spindle turns leave the result
// alone.
int CorrectionControl::ExecuteSteps(const CorrectionStepArray& steps, Record& result, const Reference& reference)
{
    CMillingRemoteController& c = m_controller;
    for (const CORRECTION_STEP& step : steps) {
        Record position{};
        if (const int code = Checked(PLACE_STEP_START_READ, c.Get0252(position.data())))
            return code;
        if (const int code = Settled(PLACE_STEP_START_MOVE, c.Move(position.data(), m_config.MoveSpeed())))
            return code;
        // Read again after the settled move, as this position is the base for relative steps and
        // for axes that a step leaves empty.
        if (const int code = Checked(PLACE_STEP_TARGET_READ, c.Get0252(position.data())))
            return code;

        // Kept in 64 bits so that adding text values and references cannot overflow before the
        // clamp.
        std::int64_t target[6];
        std::copy(position.begin(), position.end(), target);
        for (int axis = X; axis <= C; ++axis) {
            const std::string& text = step.axis[static_cast<std::size_t>(axis)];
            // An empty text keeps the axis where it stands, which is not the same as a text of 0:
            // in an absolute step that sends the axis to its reference.
            if (text.empty())
                continue;
            const std::int64_t value = CorrectionTextToTruncated(text);
            // An absolute Z of -35000 with a length offset of 200 becomes -35000 + 200 + 135000 =
            // 100200. Relative steps get no reference, because the position they start from
            // already includes it.
            if (IsAbsolute(step))
                target[axis] = value + reference[static_cast<std::size_t>(axis)] + (axis == Z ? kAbsoluteZ : 0);
            else if (IsRelative(step))
                target[axis] += value;
        }

        Record lower{}, upper{};
        if (const int code = Checked(PLACE_STEP_LIMITS_READ, c.GetLimits(lower.data(), upper.data())))
            return code;

        if (IsMove(step) || IsScan(step)) {
            Record clamped{};
            for (int axis = X; axis <= C; ++axis) {
                const auto i = static_cast<std::size_t>(axis);
                // For Z with limits 2000 and 135000 the upper bound below becomes 133000. A
                // negative lower limit would raise it, and min then keeps the plain upper limit.
                const std::int64_t low = lower[i];
                // Z may not rise above its upper limit less its lower one.
                const std::int64_t high = axis == Z ? std::min<std::int64_t>(upper[i], std::int64_t{upper[i]} - lower[i])
                                                    : std::int64_t{upper[i]};
                // std::clamp is undefined when its bounds are crossed.
                if (low > high)
                    return Fail(PLACE_STEP_RANGE, CORRECTION_RESULT_INVALID_VALUE);
                // A target outside the limits is pulled to the nearest one and not refused. Both
                // bounds come from int limits, so the cast holds.
                clamped[i] = static_cast<int>(std::clamp(target[axis], low, high));
            }
            if (IsMove(step)) {
                if (const int code = Settled(PLACE_STEP_MOVE, c.Move(clamped.data(), m_config.MoveSpeed())))
                    return code;
            } else if (const int code = ProbeScan(clamped, result)) {
                return code;
            }
        } else if (IsType(step, "ROTATE_SPINDLE")) {
            if (const int code = Settled(PLACE_STEP_SPINDLE, c.Send3007()))
                return code;
        }
    }
    return CORRECTION_RESULT_SUCCESS;
}

// Scans toward the target as many times as the description asks, keeps the touch nearest the start
// and corrects it for the pin's radius. The pin backs off after each touch, so the next scan meets
// the surface afresh.
int CorrectionControl::ProbeScan(const Record& target, Record& result)
{
    CMillingRemoteController& c = m_controller;
    Record start{};
    if (const int code = Checked(PLACE_PROBE_START_READ, c.Get0252(start.data())))
        return code;
    // Taken from the planned path and not from a touch; its signs tell which touch came earlier
    // and to which side the pin met the surface.
    std::int64_t direction[3];
    for (int axis = X; axis <= Z; ++axis)
        direction[axis] = std::int64_t{target[static_cast<std::size_t>(axis)]} - start[static_cast<std::size_t>(axis)];

    for (int pass = 0; pass < m_config.Repeat(); ++pass) {
        Record hit{};
        if (const int code = ScanAndClassify(target, m_config.TouchSpeed(), m_config.ReleaseSpeed(), hit)) {
            // After an open cover or a cancel the machine must not move again.
            if (code != CORRECTION_RESULT_COVER_OPEN && code != CORRECTION_RESULT_USER_CANCEL) {
                // Goes back to the start after other failures. How this move ends is not reported,
                // because the scan's own code tells the cause.
                if (c.Move(start.data(), m_config.MoveSpeed()))
                    WaitForCompletion();
                else
                    MapDeviceStatus();
            }
            return Fail(PLACE_PROBE_SCAN, code);
        }
        WriteCorrectionLog("<_SCAN_> %d: %ld %ld %ld", pass, static_cast<long>(hit[X]), static_cast<long>(hit[Y]),
                           static_cast<long>(hit[Z]));
        if (pass == 0)
            result = hit;
        for (int axis = X; axis <= Z; ++axis) {
            const auto i = static_cast<std::size_t>(axis);
            // Moving up, the smaller value is the earlier touch: hits at 612, 609 and 611 keep
            // 609. The whole position is replaced, so its axes stay from one and the same touch.
            if ((direction[axis] > 0 && hit[i] < result[i]) || (direction[axis] < 0 && hit[i] > result[i]))
                result = hit;
        }

        // Back off toward the start by the release length.
        std::int64_t away[3];
        // Summed as doubles because the square of a distance across the int range does not fit in
        // 64 signed bits.
        double squares = 0;
        for (int axis = X; axis <= Z; ++axis) {
            const auto i = static_cast<std::size_t>(axis);
            away[axis] = std::int64_t{start[i]} - hit[i];
            squares += static_cast<double>(away[axis]) * static_cast<double>(away[axis]);
        }
        const auto length = static_cast<std::int64_t>(std::sqrt(squares) + 0.5);
        // A length of zero would also be the divisor in the step back below.
        if (length == 0)
            return CORRECTION_RESULT_SUCCESS; // touched where it started: nothing to back off from
        Record released = hit;
        for (int axis = X; axis <= Z; ++axis) {
            const auto i = static_cast<std::size_t>(axis);
            // Each axis gets its share of the release length. From a start of 0, a hit at 600 and
            // a release length of 200 give 600 + 200 * -600 / 600 = 400. Multiplying before
            // dividing keeps the precision of the integers.
            released[i] = Saturated(hit[i] + m_config.ReleaseLength() * away[axis] / length);
        }
        if (const int code = Settled(PLACE_PROBE_RELEASE, c.Move(released.data(), m_config.MoveSpeed())))
            return code;
    }

    // The touch is the pin's centre; its side met the surface half a diameter further on.
    const std::int64_t radius = m_config.Diameter() / 2;
    // X is taken before Y when both move. A scan along Z alone gets -1 and keeps its touch as it
    // is.
    const int axis = direction[X] != 0 ? X : direction[Y] != 0 ? Y : -1;
    if (axis >= 0) {
        const auto i = static_cast<std::size_t>(axis);
        // The surface lies ahead of the centre in the direction of travel: moving up, a touch at
        // 609 with a radius of 1500 gives 2109; moving down, the radius is subtracted.
        const std::int64_t compensated = result[i] + (direction[axis] > 0 ? radius : -radius);
        if (!Fits(compensated))
            return Fail(PLACE_PROBE_PIN, CORRECTION_RESULT_INVALID_VALUE);
        result[i] = static_cast<int>(compensated);
    }
    return CORRECTION_RESULT_SUCCESS;
}

// Starts one scan, waits for it and turns its outcome into a result code. The hit is filled in for
// a real touch alone, so a caller must not read it after any other code.
int CorrectionControl::ScanAndClassify(const Record& target, int touchSpeed, int releaseSpeed, Record& hit)
{
    CMillingRemoteController& c = m_controller;
    // Scan result codes of a scan that did not end on a touch.
    const auto classify = [this](int scanCode, bool scanFailed) {
        switch (scanCode) {
        case -1:
            return static_cast<int>(CORRECTION_RESULT_SCAN_HIT_FIRST);
        case -2:
            return static_cast<int>(CORRECTION_RESULT_SCAN_HIT_FAILURE);
        case -3:
            return static_cast<int>(CORRECTION_RESULT_SCAN_RELEASE_FAILURE);
        // This code alone does not tell a cover from a button, so the machine's status is asked
        // for the difference.
        case -4: {
            const CRemoteController::Status status = m_controller.GetStatus();
            if (status.word0 == CRemoteController::STATUS_FAILED)
                return static_cast<int>(CORRECTION_RESULT_USB_DISCONNECTED);
            return static_cast<int>((status.word0 & COVER_OPEN_BIT) ? CORRECTION_RESULT_COVER_OPEN
                                                                    : CORRECTION_RESULT_BUTTON_PRESSED);
        }
        // A value of zero or more counts as a touch if the wait went well too. After a failed scan
        // it contradicts the failure and is reported as a communication error.
        default:
            return static_cast<int>(!scanFailed && scanCode >= 0 ? CORRECTION_RESULT_SUCCESS
                                                                 : CORRECTION_RESULT_USB_COMM_FAILURE);
        }
    };

    int code = CORRECTION_RESULT_SUCCESS;
    if (!c.Scan(target.data(), touchSpeed, releaseSpeed))
        code = MapDeviceStatus();
    else
        code = WaitForCompletion();
    int scanCode = 0;
    Record touched{};
    if (code == CORRECTION_RESULT_SUCCESS) {
        if (!c.GetScanResult(&scanCode, touched.data()))
            return MapDeviceStatus();
        code = classify(scanCode, false);
        if (code == CORRECTION_RESULT_SUCCESS)
            hit = touched;
        return code;
    }
    // A cover, a cancel or a lost connection already names the cause, so the scan result is not
    // asked for.
    if (code != CORRECTION_RESULT_UNKNOWN)
        return code;
    // The scan failed for no reason the status gives: the scan result tells why.
    if (!c.GetScanResult(&scanCode, touched.data()))
        return MapDeviceStatus();
    return classify(scanCode, true);
}

// Waits and the machine's condition -----------------------------------------------------------------

int CorrectionControl::MapDeviceStatus()
{
    // Turns the machine's present condition into a reason for a command that failed. The tests run
    // from the gravest to the mildest, and none of them returns success, so Checked and Settled
    // can pass the code on as a failure as it is.
    CMillingRemoteController& c = m_controller;
    const CRemoteController::Status status = c.GetStatus();
    // Tested first, because this value means that no status was obtained and its bits say nothing.
    if (status.word0 == CRemoteController::STATUS_FAILED)
        return CORRECTION_RESULT_USB_DISCONNECTED;
    // Answered with 0004 and reported as unknown, ahead of the state bits. ScanAndClassify relies
    // on that code to go on and ask for the scan result.
    if (status.word1 & CRemoteController::STATUS_ERROR) {
        c.Send0004();
        return CORRECTION_RESULT_UNKNOWN;
    }
    if ((status.word0 & STATE_MASK) == STATE_FATAL)
        return CORRECTION_RESULT_FATAL_ERROR;
    if (status.word0 & SYSTEM_ERROR_BIT)
        return CORRECTION_RESULT_SYSTEM_ERROR;
    if (status.word0 & COVER_OPEN_BIT)
        return CORRECTION_RESULT_COVER_OPEN;
    std::uint8_t running = 0;
    if (!ReadByte(c, kMachineCancelByte, &running))
        return CORRECTION_RESULT_UNKNOWN;
    if (running == 0)
        return CORRECTION_RESULT_MACHINE_CANCEL;
    if (CallbackAsksToStop())
        return CORRECTION_RESULT_USER_CANCEL;
    return CORRECTION_RESULT_UNKNOWN;
}

// Polls the status until the machine is done. Lost contact and fatal or system errors return at
// once; an open cover or a cancel sends a stop, and the wait then goes on until the machine has
// come to rest.
int CorrectionControl::WaitForCompletion()
{
    CMillingRemoteController& c = m_controller;
    const std::uint64_t start = m_clock.NowMs();
    std::uint64_t noted = start;
    int pending = CORRECTION_RESULT_SUCCESS;
    CRemoteController::Status status{};
    for (;;) {
        // The pause comes before the first status read too, so a command just sent has one
        // interval to show up as not done.
        do
            m_clock.SleepMs(POLL_PAUSE_MS);
        while (m_clock.NowMs() - noted < POLL_INTERVAL_MS);
        noted = m_clock.NowMs();
        // Measured from the start of the wait, so a stop that was sent meanwhile does not extend
        // the limit.
        if (noted - start > COMPLETION_LIMIT_MS) {
            // A command that never ends is stopped rather than waited for without end.
            c.Send0273();
            return Fail(PLACE_WAIT_LIMIT, CORRECTION_RESULT_UNKNOWN);
        }

        status = c.GetStatus();
        if (status.word0 == CRemoteController::STATUS_FAILED)
            return CORRECTION_RESULT_USB_DISCONNECTED;
        if ((status.word0 & STATE_MASK) == STATE_FATAL)
            return CORRECTION_RESULT_FATAL_ERROR;
        if (status.word0 & SYSTEM_ERROR_BIT)
            return CORRECTION_RESULT_SYSTEM_ERROR;
        if (m_active) {
            // An open cover is looked at first, so it is the reason reported when the callback
            // asks to stop in the same poll.
            if (status.word0 & COVER_OPEN_BIT)
                pending = CORRECTION_RESULT_COVER_OPEN;
            else if (CallbackAsksToStop())
                pending = CORRECTION_RESULT_USER_CANCEL;
            if (pending != CORRECTION_RESULT_SUCCESS) {
                // Makes the stop go out once. The flag stays off for the rest of the run, so later
                // waits neither poll the callback nor send another stop.
                m_active = false;
                c.Send0273();
            }
        }
        if (!(status.word1 & CRemoteController::STATUS_NOT_DONE))
            break;
    }

    if (status.word1 & CRemoteController::STATUS_ERROR) {
        c.Send0004();
        // An error after a stop is put down to the stop, so the cover or cancel code is kept.
        if (pending == CORRECTION_RESULT_SUCCESS)
            pending = CORRECTION_RESULT_UNKNOWN;
    }
    // Asked even when the command ended well. A failed read or a cancel at the machine takes
    // precedence over the code gathered in the loop.
    std::uint8_t running = 0;
    if (!ReadByte(c, kMachineCancelByte, &running))
        return CORRECTION_RESULT_UNKNOWN;
    if (running == 0)
        return CORRECTION_RESULT_MACHINE_CANCEL;
    return pending;
}

// Asked once, at the end of Begin. The machine has to be in the ready state with no occupied bit
// set; this comes first, so a busy machine is reported as busy even if its cover is open as well.
int CorrectionControl::CheckMachineReady()
{
    const CRemoteController::Status status = m_controller.GetStatus();
    if ((status.word0 & STATE_MASK) != STATE_READY || (status.word0 & OCCUPIED_BITS))
        return CORRECTION_RESULT_MACHINE_BUSY;
    if (status.word0 & SYSTEM_ERROR_BIT)
        return CORRECTION_RESULT_SYSTEM_ERROR;
    if (status.word0 & COVER_OPEN_BIT)
        return CORRECTION_RESULT_COVER_OPEN;
    return CORRECTION_RESULT_SUCCESS;
}

// Helpers -------------------------------------------------------------------------------------------

int CorrectionControl::Checked(int place, bool succeeded)
{
    // For calls whose outcome is known when they return. The call is made as the argument, so on
    // failure the status is read directly after it.
    return succeeded ? CORRECTION_RESULT_SUCCESS : Fail(place, MapDeviceStatus());
}

// For commands that go on running after they are accepted: it also waits for their end. A command
// that moves the machine needs this and not Checked, or the next one would be sent into the
// movement.
int CorrectionControl::Settled(int place, bool accepted)
{
    if (!accepted)
        return Fail(place, MapDeviceStatus());
    if (const int code = WaitForCompletion())
        return Fail(place, code);
    return CORRECTION_RESULT_SUCCESS;
}

// Logs the failure and gives the code back, so a caller can log and return in one statement.
int CorrectionControl::Fail(int place, int code, const char* label)
{
    WriteCorrectionError(place, code, label);
    return code;
}

// Sends 0291 and then Set3680(0), the latter just when Get3684 answers 1 or more. Zero means there
// is nothing to do, and a negative answer is a failed request, logged under the same place as the
// command.
int CorrectionControl::PutToolAway(int commandPlace, int toolPlace)
{
    if (const int code = Settled(commandPlace, SendByte(m_controller, 0x0291, 0)))
        return code;
    const int tools = m_controller.Get3684();
    if (tools < 0)
        return Fail(toolPlace, MapDeviceStatus());
    if (tools >= 1)
        return Settled(toolPlace, m_controller.Set3680(0));
    return CORRECTION_RESULT_SUCCESS;
}

// Without a callback a run cannot be stopped by the caller; with one, any answer other than zero
// asks for the stop.
bool CorrectionControl::CallbackAsksToStop()
{
    return m_callback && m_callback(m_userData) != 0;
}

// Writes the values and passes the outcome through Completed, so callers need just Checked around
// it. The count must match the length of the array.
bool CorrectionControl::WriteValuesDone(std::uint16_t code, const int* values, int count)
{
    return Completed(m_controller, m_controller.WriteDwords(code, values, count));
}
