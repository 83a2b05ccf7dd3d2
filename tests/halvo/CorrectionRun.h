#pragma once

#include "halvo/CorrectionControl.h"
#include "halvo/CorrectionLog.h"
#include "platform/VirtualClock.h"
#include "tests/support/ConnectionlessController.h"
#include "tests/support/ScriptedMachine.h"
#include "HalvoTestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

// Counts what a run asked of the keep-awake service.
class CRecordingKeepAwake final : public IKeepAwake
{
public:
    void Hold() override { ++holds, held = true; }
    void Release() override { ++releases, held = false; }

    int holds = 0, releases = 0;
    bool held = false;
};

// The scripted machine on virtual time with a controller that has learned its byte order, and the
// three corrections run on it. `cancel` is what the run's callback answers.
struct CCorrectionRig
{
    explicit CCorrectionRig(bool bigEndian = false, CorrectionJig jig = {}) : machine(jig)
    {
        machine.bigEndian = bigEndian;
        EXPECT_EQ(controller.Handshake(), 1);
    }

    static int AnswerCancel(std::intptr_t data) { return *reinterpret_cast<const bool*>(data) ? 1 : 0; }

    int Run(CorrectionKind kind, const char* ini, const char* log)
    {
        CorrectionControl run(controller, keepAwake);
        const auto data = reinterpret_cast<std::intptr_t>(&cancel);
        switch (kind) {
        case CORRECTION_KIND_MAGAZINE:
            return run.ExecuteMagazineCorrection(ini, log, AnswerCancel, data, clearMagazine);
        case CORRECTION_KIND_ROTARY_AXIS:
            return run.ExecuteRotaryAxisCorrection(ini, log, AnswerCancel, data, setOriginY, resetOriginA, clearRotary);
        default:
            return run.ExecuteTotalCorrection(ini, log, AnswerCancel, data, setOriginY, resetOriginA, clearMagazine,
                                              clearRotary);
        }
    }

    bool clearMagazine = false, clearRotary = false, setOriginY = true, resetOriginA = true;
    bool cancel = false;
    CVirtualClock clock{1000};
    CScriptedMachine machine;
    TConnectionlessController<CMillingRemoteController> controller{&machine, clock};
    CRecordingKeepAwake keepAwake;
};

// Runs on the scripted machine with the jig's description and a log in a fresh folder.
class CCorrectionRunTest : public CHalvoFilesTest
{
protected:
    void SetUp() override
    {
        CHalvoFilesTest::SetUp();
        ClearCorrectionLogPath();
        SetCorrectionLogTimeSource([] { return std::time_t{1488326707}; });
        logPath = PathOf("correction.log");
    }
    void TearDown() override
    {
        SetCorrectionLogTimeSource(nullptr);
        ClearCorrectionLogPath();
        CHalvoFilesTest::TearDown();
    }

    // A run on a rig with a fresh log; the lock and the keep-awake are given back whatever happened.
    int Run(CCorrectionRig& rig, CorrectionKind kind)
    {
        std::remove(logPath.c_str());
        const int result = rig.Run(kind, ini.empty() ? nullptr : ini.c_str(), logPath.c_str());
        EXPECT_EQ(rig.machine.lockDepth, 0);
        EXPECT_FALSE(rig.machine.unbalanced);
        EXPECT_FALSE(rig.keepAwake.held);
        return result;
    }

    // The jig's description with `from` replaced by `to`.
    std::string EditedDescription(const std::string& from, const std::string& to) const
    {
        std::string text = Read(CorrectionJigDescriptionPath());
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return Write(text, "edited.ini");
    }

    // The log's lines without their time stamps.
    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        std::istringstream text(Read(logPath));
        for (std::string line; std::getline(text, line);) {
            EXPECT_FALSE(line.empty() || line.back() != '\r') << "not ended by CR LF: " << line;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // "YYYY/MM/DD hh:mm:ss " in whatever zone the machine is set to.
            EXPECT_TRUE(line.size() >= 20 && line[4] == '/' && line[10] == ' ' && line[19] == ' ') << line;
            lines.push_back(line.size() >= 20 ? line.substr(20) : line);
        }
        return lines;
    }
    std::string LogText() const
    {
        std::string text;
        for (const std::string& line : LogLines())
            text += line + "\n";
        return text;
    }

    std::string ini = CorrectionJigDescriptionPath();
    std::string logPath;
};
