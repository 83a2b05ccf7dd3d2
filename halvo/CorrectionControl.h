#pragma once

#include "abi/HalvoControlAPI.h"
#include "halvo/CorrectionConfig.h"
#include "halvo/CorrectionResult.h"
#include "halvo/CorrectionStep.h"
#include "platform/KeepAwake.h"
#include "remote/MillingRemoteController.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>

// Which correction a run performs. It decides the texts of the run's log and the completion flag that a
// successful run writes.
enum CorrectionKind : int
{
    CORRECTION_KIND_MAGAZINE = 1,
    CORRECTION_KIND_ROTARY_AXIS = 2,
    CORRECTION_KIND_TOTAL = 3,
};

// One correction run on the machine: measures the tool magazine (tool sensor and six stockers), the
// rotary axis (A-axis limit, base points, back-side offset, origin) or both with a probe pin on a jig,
// and writes the results into the machine. Probing follows the description file: each probe label is a
// list of steps that move the machine and scan toward targets until the pin touches.
//
// Lengths are micrometres, angles thousandths of a degree. Every wait runs on the controller's clock.
// A run holds the caller's thread until it ends; the callback, asked from inside the waits, is the only
// way to stop it early. Every error is logged before it is returned; the run then still sends its
// closing commands. Built on the stack of one interface call and gone when it returns.
class CorrectionControl
{
public:
    using Record = std::array<int, 6>;            // a six-axis record as the machine exchanges it
    using Reference = std::array<std::int64_t, 6>; // added to the absolute targets of a probe label

    // The completion wait polls the machine no more often than this, sleeping in short pauses.
    static constexpr std::uint32_t POLL_INTERVAL_MS = 100;
    static constexpr std::uint32_t POLL_PAUSE_MS = 10;
    // A machine command still not done after this long is stopped and the run ends.
    static constexpr std::uint64_t COMPLETION_LIMIT_MS = 5 * 60 * 1000;

    // Status word 0 of the machine.
    static constexpr std::uint32_t STATE_MASK = 0x7;
    static constexpr std::uint32_t STATE_READY = 2;
    static constexpr std::uint32_t STATE_FATAL = 4;
    static constexpr std::uint32_t SYSTEM_ERROR_BIT = 0x40;
    static constexpr std::uint32_t OCCUPIED_BITS = 0x400 | 0x800;
    static constexpr std::uint32_t COVER_OPEN_BIT = 0x20000;

    explicit CorrectionControl(CMillingRemoteController& controller, IKeepAwake& keepAwake = SystemKeepAwake());
    CorrectionControl(const CorrectionControl&) = delete;
    CorrectionControl& operator=(const CorrectionControl&) = delete;

    // The three operations of the model interface, each run to its end. The bool arguments say: clear
    // the stored data before measuring, put the measured Y into the origin, set the origin's A to 0.
    int ExecuteMagazineCorrection(const char* iniPath, const char* logPath, CorrectionCallback callback,
                                  std::intptr_t userData, bool clearMagazineData);
    int ExecuteRotaryAxisCorrection(const char* iniPath, const char* logPath, CorrectionCallback callback,
                                    std::intptr_t userData, bool setOriginY, bool resetOriginA, bool clearRotaryData);
    int ExecuteTotalCorrection(const char* iniPath, const char* logPath, CorrectionCallback callback,
                               std::intptr_t userData, bool setOriginY, bool resetOriginA, bool clearMagazineData,
                               bool clearRotaryData);

    // Announces the run to the machine, starts the log, reads the description with every probe label
    // the kind needs, and checks that the machine may start. End follows whatever this returns.
    int Begin(CorrectionKind kind, const char* iniPath, const char* logPath, CorrectionCallback callback,
              std::intptr_t userData);
    // Closes the run: the closing commands, the completion flag of a success, the last log lines.
    int End(int result, CorrectionKind kind);

    int CorrectMagazine(bool clearMagazineData);
    int CorrectRotaryAxis(bool clearRotaryData, bool setOriginY, bool resetOriginA);

    // The code for the machine's present condition after a command failed; never 0.
    int MapDeviceStatus();
    // Waits until the machine has finished the command in hand.
    int WaitForCompletion();
    int CheckMachineReady();

    // Runs the steps of one probe label; `result` gets the record of its last scan.
    int RunStepSection(Record& result, const char* label, const Reference& reference);
    int ExecuteSteps(const CorrectionStepArray& steps, Record& result, const Reference& reference);
    // Scans toward `target` as often as the description says; `result` is the touch met earliest along
    // the way, corrected by the pin's radius.
    int ProbeScan(const Record& target, Record& result);
    int ScanAndClassify(const Record& target, int touchSpeed, int releaseSpeed, Record& hit);

    const CorrectionConfig& Config() const { return m_config; }

    struct ToolLength;

private:
    struct Point
    {
        std::int64_t x = 0, y = 0, z = 0;
    };

    int FinishRun(int result);
    // Reads a tool length and checks it; `offset` is its difference from the nominal length.
    int ReadToolLength(const ToolLength& tool, int& length, std::int64_t& offset);
    int LoadLabels(CorrectionKind kind);

    int MeasureDecentering(const Reference& reference, bool withReference);
    int MeasureMagazineSide(const Reference& reference, bool secondSide, Point& point, std::int64_t edges[2]);
    int MeasureAxisTilt(const Reference& reference, bool reverse, int& offset);
    int MeasureAxisPoints(const Reference& reference, Point& p1, Point& p2);
    int MeasureViceTop(const Reference& reference, std::int64_t& viceX);
    // One coordinate of a probe label's result.
    int Probe(const char* label, const Reference& reference, int axis, std::int64_t& value);

    // 0 when the transfer succeeded; otherwise the machine's condition, logged at `place`.
    int Checked(int place, bool succeeded);
    // A machine command, then the completion wait; the first failure logged at `place`.
    int Settled(int place, bool accepted);
    int Fail(int place, int code, const char* label = nullptr);
    // Command 0x0291, then command 0x3680 with 0 when the spindle holds a tool (the byte of 0x3684).
    int PutToolAway(int commandPlace, int toolPlace);
    bool CallbackAsksToStop();
    bool WriteValuesDone(std::uint16_t code, const int* values, int count);

    CMillingRemoteController& m_controller;
    IClock& m_clock;
    IKeepAwake& m_keepAwake;
    CorrectionConfig m_config;
    std::map<std::string, CorrectionStepArray> m_labels; // the steps of every label the run needs
    CorrectionCallback m_callback = nullptr;
    std::intptr_t m_userData = 0;
    bool m_active = true;
    std::int64_t m_decenteringX = 0, m_decenteringY = 0;
    std::int64_t m_referenceX = 0, m_referenceY = 0;
};
