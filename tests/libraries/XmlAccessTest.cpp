/*
 * Tests the helpers beneath the profile classes: number conversion, number formatting, loading and
 * searching XML, and the writer. The number tests need no files and run from tables, some under a
 * comma locale, because profile numbers must not depend on the user's settings. The XML tests work
 * in the fixture's temporary folder and check the recorded messages beside each result. For the
 * writer, the rule behind most tests is that Save either replaces a regular file completely or
 * leaves what is there untouched.
 */
#include "common/MessageIds.h"
#include "libraries/XmlAccess.h"

#include "tests/libraries/ProfileFixture.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <climits>
#include <cmath>

namespace {

// One row drives two converters that differ on text without a number: DecimalToInt returns 0,
// while ScanInt returns false and leaves its output alone.
struct IntCase
{
    const char* text;
    int decimal;    // decimal conversion
    bool scanned;   // "%d" found a number
    int scanValue;  // "%d" result, starting from 77
};

TEST(ProfileNumbers, IntegerConversions)
{
    // Both converters skip leading white space and stop at the first character that does not fit,
    // so "3.9" gives 3. Numbers too large for an int are clamped to its limits and still count as
    // found.
    const IntCase cases[] = {
        {"12", 12, true, 12},
        {"  -7 ", -7, true, -7},
        {"+5", 5, true, 5},
        {"12abc", 12, true, 12},
        {"abc", 0, false, 77},
        {"", 0, false, 77},
        {"-", 0, false, 77},
        {"3.9", 3, true, 3},
        {"99999999999", INT_MAX, true, INT_MAX},
        {"-99999999999", INT_MIN, true, INT_MIN},
        {"\t\n 42", 42, true, 42},
    };
    for (const IntCase& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(DecimalToInt(text), c.decimal) << c.text;
        // No row contains 77, so finding it afterwards proves that nothing was written.
        int value = 77;
        EXPECT_EQ(ScanInt(text, value), c.scanned) << c.text;
        EXPECT_EQ(value, c.scanValue) << c.text;
    }
}

struct RealCase
{
    const char* text;
    bool scanned;
    double value; // starting from 7.5
};

TEST(ProfileNumbers, RealConversionIgnoresTheUserLocale)
{
    CCommaLocale locale;
    // Reading stops at the first character that cannot continue the number: "12,5" gives 12 even
    // under the comma locale, and "3e" gives 3 because its exponent has no digits. Unlike the
    // integers, an overflow such as "1e999" is refused rather than clamped, and so are "nan" and
    // "inf".
    const RealCase cases[] = {
        {" 12.5 ", true, 12.5},  {"12,5", true, 12.0},  {"-0.25", true, -0.25},
        {".5", true, 0.5},       {"5.", true, 5.0},     {"1e3", true, 1000.0},
        {"2.5E-1x", true, 0.25}, {"3e", true, 3.0},     {"12abc", true, 12.0},
        {"abc", false, 7.5},     {"", false, 7.5},      {".", false, 7.5},
        {"nan", false, 7.5},     {"inf", false, 7.5},   {"1e999", false, 7.5},
    };
    for (const RealCase& c : cases) {
        double value = 7.5;
        EXPECT_EQ(ScanDouble(QString::fromUtf8(c.text), value), c.scanned) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
}

TEST(ProfileNumbers, TripleStopsAtTheFirstMismatch)
{
    const struct
    {
        const char* text;
        // How many of the three values were stored; those after the mismatch keep their starting
        // 9.
        int assigned;
        double x, y, z;
    } cases[] = {
        {"1.5,2.5,3.5", 3, 1.5, 2.5, 3.5},
        {" 1 , 2, 3", 1, 1, 9, 9}, // a blank before a comma does not match it
        {"1, 2, 3", 3, 1, 2, 3},
        {"1,x,3", 1, 1, 9, 9},
        {"12abc,2,3", 1, 12, 9, 9},
        {"x,2,3", 0, 9, 9, 9},
        {"1,2,3,4", 3, 1, 2, 3},
    };
    // In "12abc,2,3" the 12 is stored, then "a" stands where a comma is needed, so the count is 1
    // and y and z stay 9. Text after the third number is ignored, as "1,2,3,4" shows.
    for (const auto& c : cases) {
        double x = 9, y = 9, z = 9;
        EXPECT_EQ(ScanDoubleTriple(QString::fromUtf8(c.text), x, y, z), c.assigned) << c.text;
        EXPECT_EQ(x, c.x) << c.text;
        EXPECT_EQ(y, c.y) << c.text;
        EXPECT_EQ(z, c.z) << c.text;
    }
}

TEST(ProfileNumbers, FixedFormatsTrimmedInTheCLocale)
{
    CCommaLocale locale;
    // The format pads 3.00 to six characters, and the blanks are then trimmed. Passing false as
    // the last argument, two lines down, keeps them.
    EXPECT_EQ(FormatProfileNumber("%6.2f", 3.0), QStringLiteral("3.00"));
    EXPECT_EQ(FormatProfileNumber("%6.2f", -0.5), QStringLiteral("-0.50"));
    EXPECT_EQ(FormatProfileNumber("%6.2f", 3.0, false), QStringLiteral("  3.00"));
    EXPECT_EQ(FormatProfileNumber("%4.1f", 120.0), QStringLiteral("120.0"));
    EXPECT_EQ(FormatProfileNumber("%4.3f", 0.0125), QStringLiteral("0.013"));
    // The width is a minimum, so the result keeps all its digits: 1234.567 rounds to 1234.57,
    // which is exactly seven characters.
    EXPECT_EQ(FormatProfileNumber("%7.2f", 1234.567), QStringLiteral("1234.57"));
    EXPECT_EQ(FormatProfileNumber("%d", -12), QStringLiteral("-12"));
}

class XmlAccessTest : public ProfileTest
{
};

TEST_F(XmlAccessTest, ElementTextIsTheFirstInDocumentOrderAtAnyDepth)
{
    const QString path = Write(QStringLiteral("a.xml"), R"(<Root>
  <Outer><Inner><Name> deep <b>bold</b> </Name></Inner></Outer>
  <Name>shallow</Name>
  <Empty/>
</Root>)");
    QDomDocument doc;
    ASSERT_TRUE(LoadProfileDocument(path, QStringLiteral("Root"), 5, doc));
    const QDomElement root = doc.documentElement();
    // The nested Name comes first because its start tag does, although the other is closer to the
    // root. The text of the inner b element is included, and only the outer blanks are trimmed.
    EXPECT_EQ(GetChildElementText(root, QStringLiteral("Name")), QStringLiteral("deep bold"));
    EXPECT_EQ(GetChildElementText(root, QStringLiteral("Name"), 1), QStringLiteral("shallow"));
    // The index counts matches from 0, so 2 is past the last one. That, an empty element and a
    // missing one all give an empty string without a message; a caller cannot tell them apart by
    // the text.
    EXPECT_EQ(GetChildElementText(root, QStringLiteral("Name"), 2), QString());
    EXPECT_EQ(GetChildElementText(root, QStringLiteral("Empty")), QString());
    EXPECT_EQ(GetChildElementText(root, QStringLiteral("Missing")), QString());
    EXPECT_TRUE(m_messages.messages.empty());

    // A null parent is different: it is reported with 4036. This comes after the check for no
    // messages because it adds one.
    EXPECT_EQ(GetChildElementText(QDomElement(), QStringLiteral("Name")), QString());
    EXPECT_EQ(m_messages.Ids(), std::vector<int>{4036});
}

TEST_F(XmlAccessTest, LoadRefusesWrongRootsAndBrokenFiles)
{
    const QString good = Write(QStringLiteral("good.xml"), "<ToolProfile/>");
    // The root name is compared with case, so this well-formed file is refused.
    const QString lower = Write(QStringLiteral("lower.xml"), "<toolprofile/>");
    const QString broken = Write(QStringLiteral("broken.xml"), "<ToolProfile><a></ToolProfile>");
    QDomDocument doc;
    EXPECT_TRUE(LoadProfileDocument(good, QStringLiteral("ToolProfile"), 2, doc));
    EXPECT_FALSE(LoadProfileDocument(lower, QStringLiteral("ToolProfile"), 2, doc));
    EXPECT_FALSE(LoadProfileDocument(broken, QStringLiteral("ToolProfile"), 2, doc));
    EXPECT_FALSE(LoadProfileDocument(Path(QStringLiteral("none.xml")), QStringLiteral("ToolProfile"), 2, doc));
    // The loader only returns false. Reporting is left to the caller, as when CToolLib answers
    // such a file with 4034.
    EXPECT_TRUE(m_messages.messages.empty());
}

// A profile must not be able to pull in another file's content.
TEST_F(XmlAccessTest, ExternalEntitiesAreNeverResolved)
{
    const QString secret = Write(QStringLiteral("secret.txt"), "42");
    const QByteArray text = "<?xml version=\"1.0\"?>\n<!DOCTYPE Root [<!ENTITY ext SYSTEM \"file://" +
                            secret.toUtf8() + "\">]>\n<Root><Value>&ext;</Value></Root>";
    const QString path = Write(QStringLiteral("entity.xml"), text);
    QDomDocument doc;
    // The document still loads: the entity declaration does not make it invalid, its reference
    // just contributes no text.
    ASSERT_TRUE(LoadProfileDocument(path, QStringLiteral("Root"), 2, doc));
    EXPECT_EQ(GetChildElementText(doc.documentElement(), QStringLiteral("Value")), QString());
}

TEST_F(XmlAccessTest, WriterStartsWithTheDeclarationAndTheRoot)
{
    CProfileWriter writer(QStringLiteral("ToolProfile"));
    writer.CreateChildElement(writer.Root(), QStringLiteral("Empty"));
    const QString path = Path(QStringLiteral("out.xml"));
    ASSERT_TRUE(writer.Save(path));
    // Looks at the raw bytes, since a parsed document would hide how the declaration is quoted and
    // where the line breaks.
    const QByteArray bytes = ReadBytes(path);
    EXPECT_TRUE(bytes.startsWith("<?xml version='1.0' encoding='utf-8'?>\n<ToolProfile>"))
        << bytes.constData();
    QDomDocument doc;
    ASSERT_TRUE(LoadProfileDocument(path, QStringLiteral("ToolProfile"), 2, doc));
    // Searches for the element itself, because its text would be empty whether it was written or
    // not.
    EXPECT_FALSE(FindElement(doc.documentElement(), QStringLiteral("Empty")).isNull());
}

// An element that could not be made stops the write: the file already there stays as it was.
TEST_F(XmlAccessTest, FailedWriteLeavesTheOldFileByteIdentical)
{
    const QByteArray old = "<ToolProfile><ToolName>kept</ToolName></ToolProfile>\n";
    const QString path = Write(QStringLiteral("tool.xml"), old);

    CProfileWriter writer(QStringLiteral("ToolProfile"));
    writer.CreateChildElement(writer.Root(), QStringLiteral("ToolName"), QStringLiteral("new"));
    // A null parent yields a null element instead of a crash, and the writer remembers the
    // failure. The next call passes that null on as a parent, as calling code would when it does
    // not check each step.
    const QDomElement missing = writer.CreateChildElement(QDomElement(), QStringLiteral("Lost"));
    EXPECT_TRUE(missing.isNull());
    writer.CreateChildElement(missing, QStringLiteral("Child"), QStringLiteral("1"));
    EXPECT_FALSE(writer.Save(path));

    EXPECT_EQ(ReadBytes(path), old);
    // Two elements failed but one message appears. It names the path, which the writer learns only
    // in Save, so the report is made there.
    EXPECT_EQ(m_messages.Ids(), std::vector<int>{4037});
    EXPECT_EQ(m_messages.messages[0].text, Text(4037, " (" + path + ")"));
}

// Only a regular file is ever replaced: a link (to a file or dangling), a FIFO or a folder at the
// path is refused with 4037 naming it, and left as it is; nothing is written elsewhere.
TEST_F(XmlAccessTest, SaveRefusesAnythingButARegularFile)
{
    const QString target = Write(QStringLiteral("target.xml"), "kept");
    const QString link = Path(QStringLiteral("link.xml"));
    ASSERT_TRUE(QFile::link(target, link));
    const QString dangling = Path(QStringLiteral("dangling.xml"));
    // The target of this link is never created. Writing through the link would make created.xml
    // appear, which is checked for below.
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("created.xml")), dangling));
    const QString fifo = Path(QStringLiteral("fifo.xml"));
    // Opening a FIFO for writing normally waits for a reader, so a Save that opened it before
    // checking its type could hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = Path(QStringLiteral("folder.xml"));
    ASSERT_TRUE(QDir().mkdir(folder));

    for (const QString& path : {link, dangling, fifo, folder}) {
        // Cleared for each path, so that exactly one message has to come from each refusal.
        m_messages.messages.clear();
        CProfileWriter writer(QStringLiteral("ToolProfile"));
        EXPECT_FALSE(writer.Save(path)) << path.toStdString();
        ASSERT_EQ(m_messages.Ids(), std::vector<int>{MessageId::SaveInTheWay});
        EXPECT_EQ(m_messages.messages[0].text, Text(MessageId::SaveInTheWay).replace("%s", path));
    }
    EXPECT_EQ(ReadBytes(target), QByteArray("kept"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("created.xml"))));
    // Hidden is needed to list the lock file, and System to list the FIFO and the dangling link.
    // Comparing the whole folder also catches any temporary file left behind.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
              (QStringList{".lock", "dangling.xml", "fifo.xml", "folder.xml", "link.xml", "target.xml"})); // and the saves' lock
}

// A replaced file keeps its permissions.
TEST_F(XmlAccessTest, SaveKeepsThePermissionsOfTheFileItReplaces)
{
    const QString path = Write(QStringLiteral("tool.xml"), "old");
    const QFileDevice::Permissions own = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path, own));
    CProfileWriter writer(QStringLiteral("ToolProfile"));
    ASSERT_TRUE(writer.Save(path));
    // Shows that the file really was replaced; otherwise unchanged permissions would prove
    // nothing.
    EXPECT_TRUE(ReadBytes(path).contains("<ToolProfile"));
    // The permissions set above are 0x6040. Qt may report them as 0x6640, with the user bits
    // added, and the mask 0x7077 brings that back to 0x6040.
    const QFileDevice::Permissions ownerGroupOther(0x7077); // not the "user" bits, which mirror the owner's
    EXPECT_EQ(QFile::permissions(path) & ownerGroupOther, own);
}

// The message names the folder that is missing.
TEST_F(XmlAccessTest, WriteIntoAMissingFolderFails)
{
    CProfileWriter writer(QStringLiteral("ToolProfile"));
    EXPECT_FALSE(writer.Save(Path(QStringLiteral("no/such/folder/tool.xml"))));
    ASSERT_EQ(m_messages.Ids(), std::vector<int>{MessageId::SaveFolderMissing});
    // The text holds the file's parent folder rather than the file, and the whole of it, although
    // its first part is already missing. Save does not create folders.
    EXPECT_EQ(m_messages.messages[0].text,
              Text(MessageId::SaveFolderMissing).replace("%s", Path(QStringLiteral("no/such/folder"))));
}

} // namespace
