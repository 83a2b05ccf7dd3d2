#include "halvo/CorrectionConfig.h"

#include "halvo/CorrectionNumber.h"
#include "platform/IniSection.h"

#include <algorithm>
#include <span>

namespace {

constexpr const char* kJigSection = "jig";
constexpr const char* kPinSection = "detection_pin";

// Indexed by CorrectionConfig::PinKey.
constexpr std::string_view kPinKeys[CorrectionConfig::PIN_KEY_COUNT] = {
    "DIAMETER", "MOVE_SPEED", "TOUCH_SPEED", "RELEASE_SPEED", "RELEASE_LENGTH", "REPEAT",
};

// ASCII only: the host's locale must not change what a key or a version matches.
char ToUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string Upper(std::string_view text)
{
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), ToUpper);
    return upper;
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) { return ToUpper(x) == ToUpper(y); });
}

// Whether the text begins or ends with a blank or another control character.
bool HasBlankEnds(std::string_view text)
{
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == '\x7f'; };
    return !text.empty() && (blank(text.front()) || blank(text.back()));
}

// The whole section, or nothing when it is missing, empty or did not fit the buffer: the last line of
// a key wins, so the lines that fit could carry a version, pin value or step that a later line
// replaces.
bool ReadWholeSection(const std::string& path, const char* name, ini::Section& section)
{
    section = ini::ReadSection(path, name);
    return !section.lines.empty() && !section.truncated;
}

struct KeyField
{
    std::string_view key;
    std::string* field;
};

// Stores each "KEY=value" line of the section in the field of its key; the last line of a key wins.
// A line without "=" or with a key not listed fails the whole section.
bool ReadKeyedSection(const std::string& path, const char* name, std::span<const KeyField> keys)
{
    ini::Section section;
    if (!ReadWholeSection(path, name, section))
        return false;
    for (const std::string& line : section.lines) {
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            return false;
        const std::string key = Upper(std::string_view(line).substr(0, equals));
        const auto known = std::ranges::find(keys, key, &KeyField::key);
        if (known == keys.end())
            return false;
        *known->field = Upper(std::string_view(line).substr(equals + 1));
    }
    return true;
}

} // namespace

CORRECTION_RESULT CorrectionConfig::Load(const char* iniPath, const char* expectedVersion) noexcept
{
    try {
        *this = CorrectionConfig();
        m_iniPath = iniPath ? iniPath : "";
        m_expectedVersion = expectedVersion ? expectedVersion : "";
        if (!ReadSections())
            return CORRECTION_RESULT_INIFILE_LOAD_ERROR;
        if (m_version.empty() || !SameTextIgnoringCase(m_version, m_expectedVersion))
            return CORRECTION_RESULT_INIFILE_VERSION_ERROR;
        CorrectionConfig converted = *this;
        converted.ConvertPinTexts();
        // No touch at all, or a pin of negative size, would report made-up measurements.
        if (converted.m_repeat < 1 || converted.m_diameter < 0)
            return CORRECTION_RESULT_INIFILE_LOAD_ERROR;
        *this = std::move(converted);
        return CORRECTION_RESULT_SUCCESS;
    } catch (...) {
        return CORRECTION_RESULT_INIFILE_LOAD_ERROR;
    }
}

bool CorrectionConfig::ReadSections() noexcept
{
    try {
        const KeyField jigKeys[] = {{"VERSION", &m_version}, {"MACHINE", &m_machine}};
        KeyField pinKeys[PIN_KEY_COUNT];
        for (std::size_t i = 0; i < PIN_KEY_COUNT; ++i)
            pinKeys[i] = {kPinKeys[i], &m_pinTexts[i]};
        return ReadKeyedSection(m_iniPath, kJigSection, jigKeys) && ReadKeyedSection(m_iniPath, kPinSection, pinKeys);
    } catch (...) {
        return false;
    }
}

void CorrectionConfig::ConvertPinTexts()
{
    struct Target
    {
        std::int32_t* value;
        bool fractional; // read as a real number and truncated
    };
    const Target targets[PIN_KEY_COUNT] = {
        {&m_diameter, false},    {&m_moveSpeed, false},    {&m_touchSpeed, false},
        {&m_releaseSpeed, false}, {&m_releaseLength, true}, {&m_repeat, false},
    };
    for (std::size_t i = 0; i < PIN_KEY_COUNT; ++i) {
        const std::string& text = m_pinTexts[i];
        if (text.empty())
            continue; // an absent or empty value keeps the default
        *targets[i].value = targets[i].fractional ? CorrectionTextToTruncated(text) : CorrectionTextToInt(text);
    }
}

bool CorrectionConfig::ReadSteps(const char* label, CorrectionStepArray& steps) const noexcept
{
    steps.clear();
    if (!label)
        return false;
    try {
        ini::Section section;
        if (!ReadWholeSection(m_iniPath, label, section))
            return false;
        for (const std::string& line : section.lines) {
            const std::string_view text = std::string_view(line).substr(0, line.find(';'));
            // A line that is only a comment has no "=" left either: it fails the section.
            const auto equals = text.find('=');
            if (equals == std::string_view::npos) {
                steps.clear();
                return false;
            }
            CORRECTION_STEP step;
            step.type = Upper(text.substr(0, equals));
            // Types are not trimmed, and one with blanks around it would be skipped as unknown: a
            // move left out of a probe run. Such a line fails the section instead.
            if (HasBlankEnds(step.type)) {
                steps.clear();
                return false;
            }
            const std::string tokens = Upper(text.substr(equals + 1));
            for (std::size_t axis = 0; axis < CORRECTION_AXIS_COUNT; ++axis) {
                if (!ExtractAxisToken(tokens, kCorrectionAxisLetters[axis], step.axis[axis])) {
                    steps.clear();
                    return false;
                }
            }
            steps.push_back(std::move(step));
        }
        return true;
    } catch (...) {
        steps.clear();
        return false;
    }
}

bool ExtractAxisToken(std::string_view tokens, char letter, std::string& value)
{
    value.clear();
    const auto at = tokens.find(letter);
    if (at == std::string_view::npos)
        return true;
    const std::string_view rest = tokens.substr(at + 1);
    const std::string_view run = rest.substr(0, rest.find_first_not_of("0123456789-."));
    if (run.empty())
        return false;
    value = run;
    return true;
}
