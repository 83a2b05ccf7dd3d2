#pragma once

#include "halvo/CorrectionResult.h"
#include "halvo/CorrectionStep.h"

#include <cstdint>
#include <string>
#include <string_view>

// The description of one correction run: an INI file naming the jig ([jig] VERSION, MACHINE), the
// probe pin's size, speeds and repeat count ([detection_pin]), and one section of steps for every
// probe label. "jig" and "detection_pin" are read once by Load; a label's steps are read again every
// time it is probed.
//
// Keys and values are taken as written, white space included ("VERSION = 1.0" has the key
// "VERSION "), and upper-cased (ASCII only). A section that does not fit the section buffer is
// refused whole: a run must never probe with steps cut short.
class CorrectionConfig
{
public:
    // Stores the path and the expected version, reads "jig" and "detection_pin", checks the version
    // (case-insensitive) and converts the pin values. CORRECTION_RESULT_INIFILE_LOAD_ERROR when a
    // section cannot be read or holds an unknown key or a line without "=";
    // CORRECTION_RESULT_INIFILE_VERSION_ERROR when VERSION differs from the expected one or is absent;
    // CORRECTION_RESULT_INIFILE_LOAD_ERROR also for a REPEAT below 1 or a negative DIAMETER.
    CORRECTION_RESULT Load(const char* iniPath, const char* expectedVersion) noexcept;

    // Reads "jig" and "detection_pin" into the text fields; false when either cannot be read.
    bool ReadSections() noexcept;

    // The steps of the section `label` of the description, in file order. False, with `steps` empty,
    // when the section is missing, empty or cut short, or a line has no "=" before its comment (a
    // line that is only a comment included), a step type with blanks around it, or a bad axis token.
    bool ReadSteps(const char* label, CorrectionStepArray& steps) const noexcept;

    const std::string& IniPath() const { return m_iniPath; }
    const std::string& ExpectedVersion() const { return m_expectedVersion; }
    const std::string& Version() const { return m_version; }
    const std::string& Machine() const { return m_machine; } // kept for the record; nothing checks it

    // Probe pin diameter, micrometres.
    std::int32_t Diameter() const { return m_diameter; }
    // Speeds in the device's speed unit: every positioning move, and the two speeds of a scan.
    std::int32_t MoveSpeed() const { return m_moveSpeed; }
    std::int32_t TouchSpeed() const { return m_touchSpeed; }
    std::int32_t ReleaseSpeed() const { return m_releaseSpeed; }
    // Distance the probe backs off after each touch, micrometres.
    std::int32_t ReleaseLength() const { return m_releaseLength; }
    // Touches of each scan step.
    std::int32_t Repeat() const { return m_repeat; }

    // The [detection_pin] keys, in the order of PinText.
    enum PinKey : std::size_t
    {
        PIN_DIAMETER,
        PIN_MOVE_SPEED,
        PIN_TOUCH_SPEED,
        PIN_RELEASE_SPEED,
        PIN_RELEASE_LENGTH,
        PIN_REPEAT,
        PIN_KEY_COUNT
    };
    // The value text of a [detection_pin] key as read (upper case); empty when the key was absent.
    const std::string& PinText(PinKey key) const { return m_pinTexts[key]; }

private:
    void ConvertPinTexts();

    std::string m_iniPath;
    std::string m_expectedVersion;
    std::string m_version;
    std::string m_machine;
    std::array<std::string, PIN_KEY_COUNT> m_pinTexts;

    std::int32_t m_diameter = 4000;
    std::int32_t m_moveSpeed = 3600;
    std::int32_t m_touchSpeed = 120;
    std::int32_t m_releaseSpeed = 60;
    std::int32_t m_releaseLength = 1000;
    std::int32_t m_repeat = 3;
};

// The value of the axis `letter` in the token text of a step line: the run of digits, "-" and "."
// right after the letter's first occurrence. True with `value` empty when the letter does not occur;
// false when no such character follows it.
bool ExtractAxisToken(std::string_view tokens, char letter, std::string& value);
