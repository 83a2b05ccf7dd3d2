/*
 * Checks how CorrectionConfig reads the description of a jig. Load takes the values of the
 * sections jig and detection_pin and answers with a result code, and ReadSteps turns the section
 * of one label into a list of steps. The tests write small ini texts through the fixture, load
 * them with an expected version and compare codes, values or steps. Many texts start from the two
 * shared sections, so that a case differs from a loadable description in one detail.
 */
#include "halvo/CorrectionConfig.h"

#include "HalvoTestFiles.h"
#include "platform/IniSection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the global
// namespace beside CORRECTION_STEP. Inside the unnamed namespace below it would not be found when
// a comparison of steps fails.
void PrintTo(const CORRECTION_STEP& step, std::ostream* out)
{
    *out << step.type << " =";
    // An axis without a value still prints, as an empty pair of brackets, so a failure shows which
    // letters got a value and which did not: X[1] Y[] Z[] and so on.
    for (std::size_t axis = 0; axis < CORRECTION_AXIS_COUNT; ++axis)
        *out << ' ' << kCorrectionAxisLetters[axis] << '[' << step.axis[axis] << ']';
}

namespace {

constexpr std::string_view kJig = "[jig]\r\nVERSION=1.0\r\nMACHINE=bench jig\r\n";
// Only the diameter is given, so the other pin values keep their defaults. 3000 differs from the
// default diameter of 4000, which lets a test tell whether the section was taken over.
constexpr std::string_view kPin = "[detection_pin]\r\nDIAMETER=3000\r\n";

// A description whose "jig" and "detection_pin" load, followed by `rest`.
std::string Description(std::string_view rest)
{
    return std::string(kJig) + std::string(kPin) + std::string(rest);
}

// Repeats the line until the section's list no longer fits the section buffer.
std::string LongSection(std::string_view header, std::string_view line)
{
    std::string text(header);
    // A line counts with its length plus one for its terminator in the list, not with the two
    // characters that end it in the file. "DIAMETER=3000" adds 14 per turn, and the loop ends once
    // the sum is greater than the buffer size.
    for (std::size_t listed = 0; listed <= ini::SECTION_BUFFER_SIZE; listed += line.size() + 1)
        text += std::string(line) + "\r\n";
    return text;
}

CORRECTION_STEP Step(std::string type, std::initializer_list<std::pair<CorrectionAxis, std::string>> axes)
{
    CORRECTION_STEP step;
    step.type = std::move(type);
    // Axes that are not named keep the value of a new step, so an equal comparison also proves
    // that ReadSteps gave no value to a letter the line lacks.
    for (const auto& [axis, value] : axes)
        step.axis[axis] = value;
    return step;
}

using CorrectionConfigTest = CHalvoFilesTest;

TEST_F(CorrectionConfigTest, LoadsTheJigAndThePinValues)
{
    // The text combines forms that Load has to accept: a byte order mark before a comment, keys in
    // either case, an empty value and a key that occurs twice.
    const std::string path = Write("\xEF\xBB\xBF; jig of the bench\r\n"
                                   "[jig]\r\n"
                                   "version=1.0\r\n"
                                   "Machine=Bench jig 2\r\n"
                                   "[detection_pin]\r\n"
                                   "DIAMETER=3000\r\n"
                                   "move_speed=2400\r\n"
                                   "TOUCH_SPEED=100\r\n"
                                   "RELEASE_SPEED=50\r\n"
                                   "RELEASE_LENGTH=1500.9\r\n"
                                   "REPEAT=\r\n"
                                   "DIAMETER=3990 ; the last one counts\r\n"
                                   "[M1_X1]\r\n"
                                   "MOVE_ABSOLUTE=X12000 Y-500 Z0\r\n");
    CorrectionConfig config;
    ASSERT_EQ(config.Load(path.c_str(), "1.0"), CORRECTION_RESULT_SUCCESS);

    EXPECT_EQ(config.IniPath(), path);
    EXPECT_EQ(config.ExpectedVersion(), "1.0");
    EXPECT_EQ(config.Version(), "1.0");
    EXPECT_EQ(config.Machine(), "BENCH JIG 2");
    // The text is upper-cased and keeps everything after the equals sign, comment included.
    // Diameter still gives 3990, because the number ends at the first character that cannot belong
    // to it.
    EXPECT_EQ(config.PinText(CorrectionConfig::PIN_DIAMETER), "3990 ; THE LAST ONE COUNTS");
    EXPECT_EQ(config.Diameter(), 3990);
    EXPECT_EQ(config.MoveSpeed(), 2400);
    EXPECT_EQ(config.TouchSpeed(), 100);
    EXPECT_EQ(config.ReleaseSpeed(), 50);
    // The fraction is cut off, not rounded: 1500.9 gives 1500.
    EXPECT_EQ(config.ReleaseLength(), 1500);
    EXPECT_EQ(config.PinText(CorrectionConfig::PIN_REPEAT), "");
    // An empty value counts as no value, so the default of 3 touches stays.
    EXPECT_EQ(config.Repeat(), 3);
}

struct LoadCase
{
    const char* what;
    std::string file;
    CORRECTION_RESULT result;
};

TEST_F(CorrectionConfigTest, LoadRefusesABadDescription)
{
    // The version is compared as text, so 1.00 does not match 1.0 and a blank after the equals
    // sign is enough to fail. Such a mismatch gives the version error; a missing section, an
    // unknown key, a line without an equals sign, an overlong section or a pin number out of range
    // gives the load error. If a file has both kinds of fault, the load error wins, because the
    // sections are read first.
    const LoadCase cases[] = {
        {"no MACHINE: nothing needs it", "[jig]\nVERSION=1.0\n" + std::string(kPin), CORRECTION_RESULT_SUCCESS},
        {"VERSION 1.00", "[jig]\nVERSION=1.00\n" + std::string(kPin), CORRECTION_RESULT_INIFILE_VERSION_ERROR},
        {"VERSION 2.0", "[jig]\nVERSION=2.0\n" + std::string(kPin), CORRECTION_RESULT_INIFILE_VERSION_ERROR},
        {"no VERSION", "[jig]\nMACHINE=m\n" + std::string(kPin), CORRECTION_RESULT_INIFILE_VERSION_ERROR},
        {"empty VERSION", "[jig]\nVERSION=\n" + std::string(kPin), CORRECTION_RESULT_INIFILE_VERSION_ERROR},
        {"no jig", std::string(kPin), CORRECTION_RESULT_INIFILE_LOAD_ERROR},
        {"no detection_pin", std::string(kJig), CORRECTION_RESULT_INIFILE_LOAD_ERROR},
        {"detection_pin of comments only", std::string(kJig) + "[detection_pin]\n; DIAMETER=1\n",
         CORRECTION_RESULT_INIFILE_LOAD_ERROR},
        {"unknown key in jig", "[jig]\nVERSION=1.0\nCOMMENT=x\n" + std::string(kPin),
         CORRECTION_RESULT_INIFILE_LOAD_ERROR},
        {"keys are not trimmed", "[jig]\nVERSION = 1.0\n" + std::string(kPin), CORRECTION_RESULT_INIFILE_LOAD_ERROR},
        {"nor are lines", std::string(kJig) + "[detection_pin]\n DIAMETER=3000\n", CORRECTION_RESULT_INIFILE_LOAD_ERROR},
        {"nor values", "[jig]\nVERSION= 1.0\n" + std::string(kPin), CORRECTION_RESULT_INIFILE_VERSION_ERROR},
        {"a comment line in jig", "[jig]\n; bench\nVERSION=1.0\n" + std::string(kPin),
         CORRECTION_RESULT_INIFILE_LOAD_ERROR},
        {"jig key in detection_pin", std::string(kJig) + "[detection_pin]\nVERSION=1.0\n",
         CORRECTION_RESULT_INIFILE_LOAD_ERROR},
        {"line without =", std::string(kJig) + "[detection_pin]\nDIAMETER=1\nREPEAT 3\n",
         CORRECTION_RESULT_INIFILE_LOAD_ERROR},
        {"sections are read before the version is checked", "[jig]\nVERSION=2.0\n[detection_pin]\nSPEED=1\n",
         CORRECTION_RESULT_INIFILE_LOAD_ERROR},
        {"detection_pin longer than the section buffer",
         std::string(kJig) + LongSection("[detection_pin]\n", "DIAMETER=3000"), CORRECTION_RESULT_INIFILE_LOAD_ERROR},
        {"jig longer than the section buffer", LongSection("[jig]\n", "VERSION=1.0") + std::string(kPin),
         CORRECTION_RESULT_INIFILE_LOAD_ERROR},
        {"the version that counts lies past the buffer",
         LongSection("[jig]\n", "VERSION=1.0") + "VERSION=2.0\n" + std::string(kPin), CORRECTION_RESULT_INIFILE_LOAD_ERROR},
        {"one touch", std::string(kJig) + "[detection_pin]\nDIAMETER=3000\nREPEAT=1\n", CORRECTION_RESULT_SUCCESS},
        {"no touch", std::string(kJig) + "[detection_pin]\nDIAMETER=3000\nREPEAT=0\n",
         CORRECTION_RESULT_INIFILE_LOAD_ERROR},
        {"negative repeat", std::string(kJig) + "[detection_pin]\nDIAMETER=3000\nREPEAT=-2\n",
         CORRECTION_RESULT_INIFILE_LOAD_ERROR},
        {"negative pin", std::string(kJig) + "[detection_pin]\nDIAMETER=-3000\n", CORRECTION_RESULT_INIFILE_LOAD_ERROR},
    };
    for (const auto& c : cases) {
        // A new object for each case, so that values of an earlier successful load cannot stand in
        // for the defaults checked below.
        CorrectionConfig config;
        EXPECT_EQ(config.Load(Write(c.file).c_str(), "1.0"), c.result) << c.what;
        // The pin values are taken only from a description that passed every check.
        EXPECT_EQ(config.Diameter(), c.result == CORRECTION_RESULT_SUCCESS ? 3000 : 4000) << c.what;
    }

    CorrectionConfig config;
    EXPECT_EQ(config.Load(PathOf("missing.ini").c_str(), "1.0"), CORRECTION_RESULT_INIFILE_LOAD_ERROR);
    EXPECT_EQ(config.Load(nullptr, "1.0"), CORRECTION_RESULT_INIFILE_LOAD_ERROR);
    // The file itself would load here, so it is the null version alone that brings the version
    // error.
    EXPECT_EQ(config.Load(Write(Description("")).c_str(), nullptr), CORRECTION_RESULT_INIFILE_VERSION_ERROR);
}

// Loads twice with one object. The second file has neither REPEAT nor MACHINE, so the 5 touches
// and the machine name of the first must give way to 3 and an empty text.
TEST_F(CorrectionConfigTest, ALoadStartsFromTheDefaults)
{
    CorrectionConfig config;
    ASSERT_EQ(config.Load(Write(std::string(kJig) + "[detection_pin]\nREPEAT=5\n", "first.ini").c_str(), "1.0"),
              CORRECTION_RESULT_SUCCESS);
    ASSERT_EQ(config.Repeat(), 5);
    ASSERT_EQ(config.Load(Write("[jig]\nVERSION=1.0\n" + std::string(kPin), "second.ini").c_str(), "1.0"),
              CORRECTION_RESULT_SUCCESS);
    EXPECT_EQ(config.Repeat(), 3);
    EXPECT_EQ(config.Machine(), "");
}

TEST_F(CorrectionConfigTest, PinNumbersAreReadInTheCLocale)
{
    // The guard must come before Load, as the locale in force while the numbers are parsed is what
    // matters. If the German locale cannot be set, the next check fails instead of letting the
    // test pass without proof.
    const CProcessLocaleGuard german("de_DE.UTF-8");
    ASSERT_TRUE(german.Switched());
    // The host's locale reads no exponent after a point; the description must not follow it.
    ASSERT_NE(std::atof("1.5e3"), 1500.0);

    CorrectionConfig config;
    // With a decimal comma in force, 1.5e3 would end at the point and give 1; in the C locale it
    // gives 1500. The comma ends the number in 2,5, which leaves 2.
    const std::string path = Write(std::string(kJig) + "[detection_pin]\nRELEASE_LENGTH=1.5e3\nMOVE_SPEED=2,5\n");
    ASSERT_EQ(config.Load(path.c_str(), "1.0"), CORRECTION_RESULT_SUCCESS);
    EXPECT_EQ(config.ReleaseLength(), 1500);
    EXPECT_EQ(config.MoveSpeed(), 2);
}

struct StepsCase
{
    const char* what;
    std::string section;
    bool read;
    CorrectionStepArray steps;
};

TEST_F(CorrectionConfigTest, ReadsTheStepsOfALabel)
{
    // An axis value is the unbroken run of digits, minus signs and points right after its letter,
    // kept as text without a check that it is a number. X1-2.5.3Y. therefore gives X the text
    // 1-2.5.3 and Y a single point. One bad line makes the whole section fail, while blank lines
    // are passed over.
    const StepsCase cases[] = {
        {"example line with a comment", "SCAN_ABSOLUTE=X12000 Y-500 Z0 ;approach\n", true,
         {Step("SCAN_ABSOLUTE", {{CORRECTION_AXIS_X, "12000"}, {CORRECTION_AXIS_Y, "-500"}, {CORRECTION_AXIS_Z, "0"}})}},
        {"file order, every axis, upper case",
         "move_relative=z-2000\nMOVE_ABSOLUTE=C6 B5 A4 Z3 Y2 X1 S700\nROTATE_SPINDLE=\nPAUSE=1000\n", true,
         {Step("MOVE_RELATIVE", {{CORRECTION_AXIS_Z, "-2000"}}),
          Step("MOVE_ABSOLUTE", {{CORRECTION_AXIS_X, "1"}, {CORRECTION_AXIS_Y, "2"}, {CORRECTION_AXIS_Z, "3"},
                                 {CORRECTION_AXIS_A, "4"}, {CORRECTION_AXIS_B, "5"}, {CORRECTION_AXIS_C, "6"},
                                 {CORRECTION_AXIS_S, "700"}}),
          Step("ROTATE_SPINDLE", {}), Step("PAUSE", {})}},
        {"every digit, minus sign and point counts", "SCAN_ABSOLUTE=X1-2.5.3Y.\n", true,
         {Step("SCAN_ABSOLUTE", {{CORRECTION_AXIS_X, "1-2.5.3"}, {CORRECTION_AXIS_Y, "."}})}},
        {"letters of the type and of the comment are not axes", "SCAN_ABSOLUTE=X5 ;Y9 back to base\n", true,
         {Step("SCAN_ABSOLUTE", {{CORRECTION_AXIS_X, "5"}})}},
        {"only the first occurrence of a letter counts", "MOVE_RELATIVE=X1 X2\n", true,
         {Step("MOVE_RELATIVE", {{CORRECTION_AXIS_X, "1"}})}},
        {"a letter without a value", "MOVE_RELATIVE=Z\n", false, {}},
        {"a blank between letter and value", "MOVE_RELATIVE=X 100\n", false, {}},
        {"a bad line after good ones leaves nothing", "MOVE_ABSOLUTE=X1\nSCAN_ABSOLUTE=Y\n", false, {}},
        {"a line without =", "MOVE_ABSOLUTE X1\n", false, {}},
        {"the comment starts before the =", "MOVE_ABSOLUTE;note=X1\n", false, {}},
        {"a section of comments only", "; nothing to do\n", false, {}},
        {"a comment line between steps", "MOVE_ABSOLUTE=X1\n  ; then scan\nSCAN_ABSOLUTE=Y2\n", false, {}},
        {"blank lines are no steps", "MOVE_ABSOLUTE=X1\n\n \r\nSCAN_ABSOLUTE=Y2 \r\n", true,
         {Step("MOVE_ABSOLUTE", {{CORRECTION_AXIS_X, "1"}}), Step("SCAN_ABSOLUTE", {{CORRECTION_AXIS_Y, "2"}})}},
        {"a type with a blank after it would be no move", "MOVE_ABSOLUTE =X1\n", false, {}},
        {"nor before it", "\tSCAN_RELATIVE=X1\n", false, {}},
        {"blanks inside the type and around the tokens", "PAUSE NOW= X1 ;wait\n", true,
         {Step("PAUSE NOW", {{CORRECTION_AXIS_X, "1"}})}},
        {"a section longer than the section buffer", LongSection("", "MOVE_RELATIVE=X1"), false, {}},
    };
    for (const auto& c : cases) {
        CorrectionConfig config;
        // Load succeeds in every case, even where the label's section is bad: it does not judge
        // the steps, so such faults appear only when ReadSteps is called.
        ASSERT_EQ(config.Load(Write(Description("[M1_X1]\n" + c.section)).c_str(), "1.0"), CORRECTION_RESULT_SUCCESS)
            << c.what;
        // The array starts with a foreign step, so a read that fails must empty it and a read that
        // succeeds must replace its content, not add to it.
        CorrectionStepArray steps{Step("LEFT_OVER", {})};
        EXPECT_EQ(config.ReadSteps("M1_X1", steps), c.read) << c.what;
        EXPECT_EQ(steps, c.steps) << c.what;
    }
}

TEST_F(CorrectionConfigTest, StepsNeedALabelSectionAndADescription)
{
    CorrectionConfig config;
    CorrectionStepArray steps;
    EXPECT_FALSE(config.ReadSteps("M1_X1", steps)) << "no description loaded";

    ASSERT_EQ(config.Load(Write(Description("[M1_X1]\nMOVE_ABSOLUTE=X1\n")).c_str(), "1.0"), CORRECTION_RESULT_SUCCESS);
    EXPECT_FALSE(config.ReadSteps("M2_X1", steps));
    EXPECT_FALSE(config.ReadSteps(nullptr, steps));
    EXPECT_TRUE(config.ReadSteps("m1_x1", steps)) << "section names fold case";
    EXPECT_EQ(steps.size(), 1u);
}

} // namespace
