/*
 * Exercises the correction log on real files and compares their whole content, so the stamps, the
 * line ends and the order of the lines are all checked to the byte. The log's path and time source
 * outlast a single call, so the fixture clears the path and installs the fixed time before each
 * test, and undoes both afterwards. A path has to be set before a write succeeds. The time zone
 * guard makes the local stamps the same on every host.
 */
#include "halvo/CorrectionLog.h"

#include "halvo/CorrectionResult.h"
#include "HalvoTestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

#include <sys/stat.h>

namespace {

// 1 March 2017, 00:05:07 UTC: 09:05:07 in the zone the tests set.
constexpr std::time_t kMorning = 1488326707;

std::time_t FixedTime()
{
    return kMorning;
}

// Puts the process in the given time zone for one scope.
class CTimeZoneGuard
{
public:
    explicit CTimeZoneGuard(const char* zone)
    {
        // The old value is copied into a string because setenv may invalidate the pointer that
        // getenv returned. An unset variable stays an empty optional, which the destructor tells
        // apart from one set to empty text.
        if (const char* previous = std::getenv("TZ"))
            m_previous = previous;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~CTimeZoneGuard()
    {
        if (m_previous)
            setenv("TZ", m_previous->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    CTimeZoneGuard(const CTimeZoneGuard&) = delete;
    CTimeZoneGuard& operator=(const CTimeZoneGuard&) = delete;

private:
    std::optional<std::string> m_previous;
};

// Every test starts and ends without a log path, on the fixed time.
class CorrectionLogTest : public CHalvoFilesTest
{
protected:
    void SetUp() override
    {
        CHalvoFilesTest::SetUp();
        ClearCorrectionLogPath();
        SetCorrectionLogTimeSource(FixedTime);
    }
    void TearDown() override
    {
        ClearCorrectionLogPath();
        SetCorrectionLogTimeSource(nullptr);
        CHalvoFilesTest::TearDown();
    }

    // POSIX zone strings count hours west of Greenwich, so -9 means nine hours ahead of UTC. As a
    // member it is in force before SetUp and until after TearDown.
    const CTimeZoneGuard zone{"JST-9"};
    const std::string stamp = "2017/03/01 09:05:07 ";
};

TEST_F(CorrectionLogTest, LinesAreStampedWithTheLocalTimeAndEndWithCrLf)
{
    const std::string path = PathOf("run.log");
    ASSERT_TRUE(SetCorrectionLogPath(path.c_str()));
    EXPECT_EQ(Read(path), "") << "setting the path creates the file";

    EXPECT_TRUE(WriteCorrectionLog("ExecuteMagazineCorrection(): Start."));
    EXPECT_TRUE(WriteCorrectionLog("STOCKER-OFFSET #%d: %d %d %d", 6, -171000, 344000, 0));
    // Empty text still makes a line, holding the stamp alone.
    EXPECT_TRUE(WriteCorrectionLog("%s", ""));
    EXPECT_EQ(Read(path), stamp + "ExecuteMagazineCorrection(): Start.\r\n" +   //
                              stamp + "STOCKER-OFFSET #6: -171000 344000 0\r\n" + //
                              stamp + "\r\n");
}

TEST_F(CorrectionLogTest, ErrorLinesNameTheSourceThePlaceAndTheResult)
{
    const std::string path = PathOf("run.log");
    ASSERT_TRUE(SetCorrectionLogPath(path.c_str()));
    EXPECT_TRUE(WriteCorrectionError(412, CORRECTION_RESULT_SCAN_HIT_FIRST));
    EXPECT_TRUE(WriteCorrectionError(7, CORRECTION_RESULT_INIFILE_LOAD_ERROR, "M1_X1"));
    // 20 is expected to have no name, and the line then shows (UNKNOWN) inside its own
    // parentheses.
    EXPECT_TRUE(WriteCorrectionError(8, 20));
    EXPECT_TRUE(WriteCorrectionError(9, CORRECTION_RESULT_MACHINE_CANCEL));
    EXPECT_EQ(Read(path),
              stamp + "HalvoQn3CorrectionControl L412: ERROR (CORRECTION_RESULT_SCAN_HIT_FIRST)\r\n" +
                  stamp + "HalvoQn3CorrectionControl L7: ERROR (CORRECTION_RESULT_INIFILE_LOAD_ERROR): LABEL = M1_X1\r\n" +
                  stamp + "HalvoQn3CorrectionControl L8: ERROR ((UNKNOWN))\r\n" +
                  stamp + "HalvoQn3CorrectionControl L9: ERROR (CORRECTION_RESULT_MACHINE_CANCEL)\r\n");
}

TEST_F(CorrectionLogTest, RunsAppendToTheFileAndNothingIsWrittenWithoutAPath)
{
    // The earlier content would be lost if setting the path truncated the file.
    const std::string path = Write("earlier run\r\n", "run.log");
    EXPECT_FALSE(WriteCorrectionLog("before any run")) << "no path set";

    for (const char* text : {"first", "second"}) {
        ASSERT_TRUE(SetCorrectionLogPath(path.c_str()));
        EXPECT_TRUE(WriteCorrectionLog("%s", text));
        ClearCorrectionLogPath();
        EXPECT_FALSE(WriteCorrectionLog("after the %s run", text));
    }
    EXPECT_EQ(Read(path), "earlier run\r\n" + stamp + "first\r\n" + stamp + "second\r\n");
}

TEST_F(CorrectionLogTest, APathThatCannotBeOpenedKeepsThePathInForce)
{
    const std::string path = PathOf("run.log");
    const std::string fifo = PathOf("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(SetCorrectionLogPath(path.c_str()));

    // The pipe has no reader, so a plain blocking open for writing would hang the test here
    // instead of failing.
    const std::string refused[] = {PathOf("no/such/folder/run.log"), root, fifo, ""};
    for (const auto& other : refused) {
        EXPECT_FALSE(ProbeCorrectionLogFile(other.c_str())) << other;
        EXPECT_FALSE(SetCorrectionLogPath(other.c_str())) << other;
    }
    EXPECT_FALSE(SetCorrectionLogPath(nullptr));
    struct stat info{};
    EXPECT_NE(stat(PathOf("no").c_str(), &info), 0) << "no folder is created";

    EXPECT_TRUE(WriteCorrectionLog("still here"));
    EXPECT_EQ(Read(path), stamp + "still here\r\n");
}

TEST_F(CorrectionLogTest, NumbersAreFormattedInTheCLocale)
{
    // German writes a decimal comma, so output that followed the process locale would read 2,5.
    // Without a real switch the test would prove nothing, hence the assertion.
    const CProcessLocaleGuard german("de_DE.UTF-8");
    ASSERT_TRUE(german.Switched());
    const std::string path = PathOf("run.log");
    ASSERT_TRUE(SetCorrectionLogPath(path.c_str()));
    EXPECT_TRUE(WriteCorrectionLog("gap %.1f", 2.5));
    EXPECT_EQ(Read(path), stamp + "gap 2.5\r\n");
}

TEST_F(CorrectionLogTest, TheSystemTimeIsUsedWhenNoSourceIsSet)
{
    SetCorrectionLogTimeSource(nullptr);
    // The stamp has whole seconds, so reading it back must land between these two clock readings.
    const std::time_t before = std::time(nullptr);
    const std::string formatted = FormatLogTime();
    const std::time_t after = std::time(nullptr);

    std::tm parsed{};
    ASSERT_NE(strptime(formatted.c_str(), "%Y/%m/%d %H:%M:%S", &parsed), nullptr) << formatted;
    // -1 lets mktime work out daylight saving itself from the zone.
    parsed.tm_isdst = -1;
    const std::time_t read = std::mktime(&parsed);
    EXPECT_GE(read, before);
    EXPECT_LE(read, after);
}

} // namespace
