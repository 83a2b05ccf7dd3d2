#include "libraries/FileSearch.h"
#include "libraries/ProfileName.h"

#include "tests/libraries/ProfileFixture.h"

#include <QDir>

namespace {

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
    for (const char* name : {"tol_b.xml", "tol_B.xml", "TOL_a.xml", "tol_c.txt", ".tol_hidden.xml"}) {
        QFile file(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("tol_folder.xml")));

    const QString folder = dir.path();
    EXPECT_EQ(FindFiles(folder, QStringLiteral("tol_*.xml")),
              (QStringList{folder + "/TOL_a.xml", folder + "/tol_B.xml", folder + "/tol_b.xml"}));
    EXPECT_EQ(FindFiles(folder, QStringLiteral(".tol*")), QStringList{folder + "/.tol_hidden.xml"});
    EXPECT_TRUE(FindFiles(folder + QStringLiteral("/missing"), QStringLiteral("*")).isEmpty());
    EXPECT_TRUE(FindFiles(QString(), QStringLiteral("*")).isEmpty()); // never the working folder
}

TEST(ProfileName, RefusesNamesThatLeaveTheirFolderOrBreakAKey)
{
    for (const char* name : {"Flat 1.0mm", "V-Cutter 60", "a.b", "\xE5\x88\x83\xE7\x89\xA9 3mm"})
        EXPECT_TRUE(IsValidProfileName(QString::fromUtf8(name))) << name;
    for (const char* name : {"", "..", "../x", "a..b", "a/b", "a\\b", "a:b", "a*b", "a?b", "a\"b",
                             "a<b", "a>b", "a|b", "a,b", "tab\tname", "line\nname", "del\x7F"})
        EXPECT_FALSE(IsValidProfileName(QString::fromUtf8(name))) << name;

    // "tol_", the name and ".xml" must fit 255 bytes: 82 characters of three bytes do, 83 do not.
    EXPECT_EQ(CheckProfileName(QString(82, QChar(0x5203))), 0);
    EXPECT_EQ(CheckProfileName(QString(83, QChar(0x5203))), 4008);
    EXPECT_EQ(CheckProfileName(QString(90, QChar(0x5203))), 4008);
    EXPECT_EQ(CheckProfileName(QStringLiteral("a/b")), 4025);
}

} // namespace
