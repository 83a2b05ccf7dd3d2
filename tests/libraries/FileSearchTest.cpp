/*
 * Runs tables of inputs through the wildcard matcher, the folder listing and the check of profile
 * names. The matcher is tried on plain strings, then the listing is tried on real files in a
 * temporary folder, which depends on that folder telling upper from lower case. The name check
 * yields a message number, 0 for an accepted name, and the rows also fix which message wins when a
 * name breaks two rules.
 */
#include "libraries/FileSearch.h"
#include "libraries/ProfileName.h"

#include "tests/libraries/ProfileFixture.h"

#include <QDir>

namespace {

// The pattern must cover the whole name: "a*b*c" takes "aXbYbZc" by letting the second star run
// over "YbZ", but not "aXbYcZ", where a Z is left after the last c.
TEST(FileSearch, WildcardsMatchAnyRunOrOneCharacterWithoutCase)
{
    const struct
    {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"tol_*.xml", "tol_Flat 1.0mm.xml", true},
        {"tol_*.xml", "TOL_A.XML", true},           // letters without case
        {"tol_*.xml", "tol_.xml", true},            // '*' also stands for nothing
        {"tol_*.xml", "tol_a.xml.bak", false},
        {"tol_*.xml", "tola.xml", false},
        {"mtl*.xml", "mtl_vesko.xml", true},
        {"mtl*.xml", "mtl.xml", true},
        {"*.xml", "a.xml.xml", true},               // backtracks to the last ".xml"
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYcZ", false},
        {"tol?.xml", "tolA.xml", true},
        {"tol?.xml", "tol.xml", false},             // '?' is exactly one character
        {"tol?.xml", "tolAB.xml", false},
        {"*", "", true},
        {"", "a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesWildcard(QString::fromUtf8(c.pattern), QString::fromUtf8(c.name)), c.matches)
            << c.pattern << " / " << c.name;
}

TEST(FileSearch, FilesOnlyInTheOrdinalOrderOfTheirNames)
{
    QTemporaryDir dir;
    // Made out of order on purpose, so a listing in the order of creation would fail below. Two
    // names differ only in the case of one letter and must stay two files.
    for (const char* name : {"tol_b.xml", "tol_B.xml", "TOL_a.xml", "tol_c.txt", ".tol_hidden.xml"}) {
        QFile file(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A folder whose name fits the pattern, to show that the name alone is not enough.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("tol_folder.xml")));

    const QString folder = dir.path();
    // By code value 'T' (0x54) comes before 't' (0x74), and 'B' (0x42) before 'b' (0x62). A sort
    // without case or by locale could give another order.
    EXPECT_EQ(FindFiles(folder, QStringLiteral("tol_*.xml")),
              (QStringList{folder + "/TOL_a.xml", folder + "/tol_B.xml", folder + "/tol_b.xml"}));
    // The dot file was missing above only because its name does not begin with "tol_"; hidden
    // files are listed when the pattern fits.
    EXPECT_EQ(FindFiles(folder, QStringLiteral(".tol*")), QStringList{folder + "/.tol_hidden.xml"});
    EXPECT_TRUE(FindFiles(folder + QStringLiteral("/missing"), QStringLiteral("*")).isEmpty());
    EXPECT_TRUE(FindFiles(QString(), QStringLiteral("*")).isEmpty()); // never the working folder
}

TEST(ProfileName, EachRefusalSaysWhatIsWrong)
{
    const QChar high(0xD83C); // the first half of U+1F333
    // 0x1F333 less 0x10000 is 0xF333: its upper bits 0x3C give 0xD83C, its lower ten bits 0x333
    // give 0xDF33.
    const QChar low(0xDF33);
    // Order matters where two rules are broken: "../x" reports its slash (4025) before its dots
    // (4017), and a final U+0085 counts as a control character (4018), not as a space at the end
    // (4019).
    const struct
    {
        QString name;
        int message;
    } cases[] = {
        {QStringLiteral("Flat 1.0mm"), 0},
        {QStringLiteral("a.b"), 0},
        {QStringLiteral("R&D 'x' ]]"), 0},
        {QString::fromUtf8("\xE5\x88\x83\xE7\x89\xA9 3mm"), 0},     // Japanese
        {QString::fromUtf8("\xC3\x89rable \xC3\xB1"), 0},           // accented
        {QStringLiteral("Oak ") + high + low, 0},                   // a pair outside the BMP
        {QString::fromUtf8("\xEF\xBB\xBFOak"), 0},                  // U+FEFF reads back as text
        {QString(), 4016},
        {QStringLiteral("Oak") + QChar(0xFFFF), 4018},
        {QStringLiteral("Oak") + QChar(0xFFFE), 4018},
        {QStringLiteral("Oak") + QChar(0xFDD0), 4018},
        {QStringLiteral("Oak") + QChar(0xD83F) + QChar(0xDFFF), 4018}, // U+1FFFF, a non-character
        {QStringLiteral("Oak") + high, 4018},                         // a lone first half
        {low + QStringLiteral("Oak"), 4018},                          // a lone second half
        {QStringLiteral("Oak") + low + high, 4018},                   // a pair in the wrong order
        {QStringLiteral("tab\tname"), 4018},
        {QStringLiteral("line\nname"), 4018},
        {QStringLiteral("line\rname"), 4018},
        {QStringLiteral("bell\x07"), 4018},
        {QStringLiteral("del\x7F"), 4018},
        {QStringLiteral("next") + QChar(0x85), 4018},
        {QStringLiteral("line") + QChar(0x2028) + QStringLiteral("name"), 4018},
        {QStringLiteral("a/b"), 4025},
        {QStringLiteral("../x"), 4025},
        {QStringLiteral("a\\b"), 4025},
        {QStringLiteral("a:b"), 4025},
        {QStringLiteral("a*b"), 4025},
        {QStringLiteral("a?b"), 4025},
        {QStringLiteral("a\"b"), 4025},
        {QStringLiteral("a<b"), 4025},
        {QStringLiteral("a>b"), 4025},
        {QStringLiteral("a|b"), 4025},
        {QStringLiteral("a,b"), 4025},
        {QStringLiteral(".."), 4017},
        {QStringLiteral("a..b"), 4017},
        {QStringLiteral(" Oak"), 4019},
        {QStringLiteral("Oak "), 4019},
        {QStringLiteral(" "), 4019},
        {QChar(0x3000) + QStringLiteral("Oak"), 4019},                // ideographic space
        {QStringLiteral("Oak") + QChar(0xA0), 4019},                  // no-break space
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckProfileName(c.name), c.message) << c.name.toStdString();
        // The yes-or-no form must agree with the message number on every row.
        EXPECT_EQ(IsValidProfileName(c.name), c.message == 0) << c.name.toStdString();
    }

    // "tol_", the name and ".xml" must fit 255 bytes: 82 characters of three bytes do, 83 do not.
    EXPECT_EQ(CheckProfileName(QString(82, QChar(0x5203))), 0);
    // U+5203 takes three bytes in UTF-8: 4 + 82 * 3 + 4 = 254 fits, 4 + 83 * 3 + 4 = 257 does not.
    EXPECT_EQ(CheckProfileName(QString(83, QChar(0x5203))), 4008);
    EXPECT_EQ(CheckProfileName(QString(90, QChar(0x5203))), 4008);
}

} // namespace
