/*
 * Exercises ini::ReadSection by writing byte-exact files into a temporary folder and comparing the
 * returned lines and truncated flag with expected values. The flag separates two kinds of empty
 * result: a missing file or section gives no lines with the flag clear, while a list that does not
 * fit or an oversized file sets it. Most rules sit in tables that a loop runs through the
 * fixture's Write and then the reader. Write reuses one default file name, so a file must be read
 * before the next call replaces it.
 */
#include "platform/IniSection.h"
#include "tests/support/StateWait.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <fstream>
#include <future>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::string_view_literals;
using Lines = std::vector<std::string>;

namespace {

class IniSectionTest : public testing::Test
{
protected:
    // Writes the bytes as they stand into a file of the test's folder and returns its path.
    std::string Write(std::string_view bytes, const char* fileName = "description.ini")
    {
        const std::string path = dir.filePath(QString::fromUtf8(fileName)).toStdString();
        // Binary mode keeps CR LF, NUL and Ctrl-Z bytes as given, and trunc drops what an earlier
        // case left under the same name. The stream closes on return, so the bytes are flushed
        // before the caller opens the path.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        EXPECT_TRUE(out.good()) << path;
        return path;
    }

    // googletest builds a new fixture for each test, so each gets its own folder, removed with its
    // files when the fixture is destroyed.
    QTemporaryDir dir;
};

struct LinesCase
{
    const char* what;
    // A view with its own length, so that a file may hold a NUL byte.
    std::string_view file;
    const char* section;
    Lines lines;
};

TEST_F(IniSectionTest, ListsTheLinesOfTheSection)
{
    // The NUL case needs the sv suffix, since a view made from a plain literal would stop at the
    // NUL. Literals such as "\xC3\x84" "b" are split because b is a hex digit and would otherwise
    // be taken into the escape.
    const LinesCase cases[] = {
        {"file order, repeated keys kept", "[jig]\nVERSION=1.0\nMACHINE=a\nVERSION=2\n", "jig",
         {"VERSION=1.0", "MACHINE=a", "VERSION=2"}},
        {"name folded to one case", "[Detection_PIN]\nREPEAT=3\n", "detection_pin", {"REPEAT=3"}},
        {"section ends at the next header", "[a]\nx=1\n[b]\ny=2\n[c]\n", "b", {"y=2"}},
        {"first section of a name wins", "[a]\nx=1\n[b]\ny=2\n[A]\nz=3\n", "A", {"x=1"}},
        {"lines before any header belong to none", "A=0\n[s]\nB=1\n", "s", {"B=1"}},
        {"blank lines left out, comment lines and other marks kept",
         "[s]\n\n \t \r\n;c\n   ; indented\n#k=v\nk=v ;tail\n", "s", {";c", "   ; indented", "#k=v", "k=v ;tail"}},
        {"white space around the line and the = kept",
         "[s]\n\t KEY \t=\t v a l \t\n a = b = c \n = x\n=\n", "s", {"\t KEY \t=\t v a l \t", " a = b = c ", " = x", "="}},
        {"lines without = kept", "[M1_X1]\nMOVE_ABSOLUTE\nSCAN_ABSOLUTE=X12000 Y-500 Z0 ;approach\n", "M1_X1",
         {"MOVE_ABSOLUTE", "SCAN_ABSOLUTE=X12000 Y-500 Z0 ;approach"}},
        {"CR LF, LF and a last line without an end", "[s]\r\na=1\r\nb=2\nc=3", "s", {"a=1", "b=2", "c=3"}},
        {"a lone CR ends no line", "[s]\na=1\rb=2\n", "s", {"a=1\rb=2"}},
        {"byte order mark before the first header", "\xEF\xBB\xBF[jig]\r\nVERSION=1.0\r\n", "jig", {"VERSION=1.0"}},
        {"header with blanks and trailing text", "  [ jig ] ; note\r\nA=1\n[a]b]\nB=2\n", "jig", {"A=1"}},
        {"text up to the last ] names the section", "[a]b] x\nB=2\n", "a]b", {"B=2"}},
        {"unclosed [ line is an ordinary line", "[s]\n[t\nA=1\n", "s", {"[t", "A=1"}},
        {"NUL ends the text of its line", "[s]\nA=1\0junk\nB=2\n"sv, "s", {"A=1", "B=2"}},
        {"a line of Ctrl-Z is blank", "[s]\nA=1\n\x1a\n", "s", {"A=1"}},
        {"only ASCII letters fold", "[\xC3\x84" "b]\nA=1\n", "\xC3\x84" "B", {"A=1"}},
        {"non-ASCII bytes must match", "[\xC3\x84" "b]\nA=1\n", "\xC3\xA4" "b", {}},
        {"section of blanks only", "[s]\n\n \r\n[t]\nA=1\n", "s", {}},
        {"missing section", "[jig]\nVERSION=1.0\n", "detection_pin", {}},
        {"empty header names no section", "[]\nA=1\n", "", {}},
    };
    for (const auto& c : cases) {
        const ini::Section section = ini::ReadSection(Write(c.file), c.section);
        EXPECT_EQ(section.lines, c.lines) << c.what;
        EXPECT_FALSE(section.truncated) << c.what;
    }
}

TEST_F(IniSectionTest, MissingOrUnreadableFileGivesAnEmptySection)
{
    // This file makes the section exist in the folder, so an empty result below comes from the
    // path asked for.
    Write("[s]\nA=1\n", "present.ini");
    const std::string folder = dir.path().toStdString();
    const std::pair<const char*, std::string> paths[] = {
        {"empty path", ""},
        {"missing file", folder + "/absent.ini"},
        {"missing folder", folder + "/absent/present.ini"},
        {"a folder", folder},
    };
    for (const auto& [what, path] : paths) {
        const ini::Section section = ini::ReadSection(path, "s");
        EXPECT_TRUE(section.lines.empty()) << what;
        EXPECT_FALSE(section.truncated) << what;
    }
    // Shows that the same folder and section do give a line once the path is right.
    EXPECT_EQ(ini::ReadSection(folder + "/present.ini", "s").lines, Lines{"A=1"});
}

// A FIFO or a device is no description file: it reads as a missing file, at once. Without a
// writer, opening the FIFO would block for ever; the writer opened below only frees a reader that
// did block.
TEST_F(IniSectionTest, OnlyRegularFilesAreRead)
{
    const std::string fifo = dir.filePath(QStringLiteral("fifo.ini")).toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The read runs on its own thread so that a blocked open shows as a timeout here instead of
    // hanging the test.
    auto read = std::async(std::launch::async, [&fifo] { return ini::ReadSection(fifo, "s"); });
    const bool finished = read.wait_for(std::chrono::milliseconds(STATE_WAIT_MS)) == std::future_status::ready;
    // This must come before get(), which would otherwise wait for ever. With O_NONBLOCK the open
    // fails instead of blocking when no reader is there.
    if (!finished)
        ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    EXPECT_TRUE(finished);
    const ini::Section fromFifo = read.get();
    EXPECT_TRUE(fromFifo.lines.empty());
    EXPECT_FALSE(fromFifo.truncated);

    // The device yields zero bytes without end, so a reader that took it for a file would run into
    // the size limit; the clear flag shows it was not read that way.
    const ini::Section fromDevice = ini::ReadSection("/dev/zero", "s");
    EXPECT_TRUE(fromDevice.lines.empty());
    EXPECT_FALSE(fromDevice.truncated);
}

// A file longer than the limit is refused like a section that does not fit, also when the
// section lies at its start; a file of exactly the limit is read.
TEST_F(IniSectionTest, FileOverTheLimitCountsAsTruncated)
{
    const std::string head = "[s]\nA=1\n";
    // The 8 stands for the 7 bytes of "[pad]\n;" and the closing line feed, so head and filler add
    // up to exactly the limit.
    const std::string filler = "[pad]\n;" + std::string(ini::INI_FILE_LIMIT - head.size() - 8, 'x') + '\n';
    ASSERT_EQ(head.size() + filler.size(), ini::INI_FILE_LIMIT);

    const ini::Section atLimit = ini::ReadSection(Write(head + filler), "s");
    EXPECT_EQ(atLimit.lines, Lines{"A=1"});
    EXPECT_FALSE(atLimit.truncated);

    // One blank line more passes the limit by a byte, and even the A=1 that was read before is now
    // withheld.
    const ini::Section over = ini::ReadSection(Write(head + filler + "\n"), "s");
    EXPECT_TRUE(over.lines.empty());
    EXPECT_TRUE(over.truncated);
}

struct BufferCase
{
    const char* what;
    std::string_view file;
    // Counts the line texts, one separator byte for each and the final end byte.
    std::size_t bufferSize;
    Lines lines;
    bool truncated;
};

TEST_F(IniSectionTest, KeepsTheWholeLinesThatFitTheBuffer)
{
    // "AAAA=1" takes 7 bytes, "BB=2" 5 and "C=3" 4; the list's end takes one more.
    const std::string_view three = "[s]\nAAAA=1\nBB=2\nC=3\n";
    // With 13 bytes, AAAA=1 and BB=2 fill 7 + 5 + 1 exactly. In the LONGLONG case B=2 would still
    // fit after AAAA=1 (7 + 4 + 1 = 12), yet the list stops at the first line that does not.
    const BufferCase cases[] = {
        {"everything and the end fit exactly", three, 17, {"AAAA=1", "BB=2", "C=3"}, false},
        {"one byte short cuts the last line", three, 16, {"AAAA=1", "BB=2"}, true},
        {"two lines fit exactly", three, 13, {"AAAA=1", "BB=2"}, true},
        {"not even the first line fits", three, 7, {}, true},
        {"no buffer at all", three, 0, {}, true},
        {"no shorter line after a cut one", "[s]\nAAAA=1\nLONGLONG=1\nB=2\n", 13, {"AAAA=1"}, true},
        {"blanks and line ends do not count", "[s]\nAAAA=1\r\n\n \t\nBB=2\r\n", 13, {"AAAA=1", "BB=2"}, false},
        {"white space and comments count", "[s]\nAAAA=1\n;c\nB=2 \n", 13, {"AAAA=1", ";c"}, true},
        {"other sections do not count", "[t]\nLONGLONGLONGLONG=1\n[s]\nAAAA=1\nBB=2\n", 13, {"AAAA=1", "BB=2"},
         false},
    };
    for (const auto& c : cases) {
        const ini::Section section = ini::ReadSection(Write(c.file), "s", c.bufferSize);
        EXPECT_EQ(section.lines, c.lines) << c.what;
        EXPECT_EQ(section.truncated, c.truncated) << c.what;
    }
}

TEST_F(IniSectionTest, DefaultBufferHolds32767Bytes)
{
    // 327 lines of 100 bytes each with their separators, then one line that brings the list to
    // 32766 bytes (the end byte fills the buffer) or to 32767 (it no longer fits).
    std::string body;
    for (int i = 0; i < 327; ++i) {
        std::string key = "K";
        key += std::to_string(i);
        // Key, = and padding make 99 characters whatever the number of digits; the line feed
        // stands where the list has its separator.
        body.append(key).append(1, '=').append(99 - key.size() - 1, 'v').append(1, '\n');
    }
    // The 327 lines take 32700 bytes; 65 characters and a separator make 32766, 66 make 32767.
    for (const std::size_t lastLength : {65u, 66u}) {
        const std::string last = "LAST=" + std::string(lastLength - 5, 'x');
        const ini::Section section = ini::ReadSection(Write("[M1_Z]\r\n" + body + last + "\n[next]\nA=1\n"), "m1_z");
        const bool fits = lastLength == 65;
        EXPECT_EQ(section.truncated, !fits) << lastLength;
        ASSERT_EQ(section.lines.size(), fits ? 328u : 327u) << lastLength;
        EXPECT_EQ(section.lines[326], "K326=" + std::string(94, 'v'));
        EXPECT_EQ(section.lines.back(), fits ? last : section.lines[326]);
    }
}

} // namespace
