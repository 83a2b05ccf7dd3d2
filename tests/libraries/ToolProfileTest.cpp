/*
 * Tests how a tool profile is read, refused, skipped and written. Most tests start from one
 * complete sample document, change a single piece of it and load the result through a file in the
 * fixture's temporary folder. Load returns false both for a bad file and for a name on the skip
 * list; the recorded messages tell the two apart. The last test goes the other way, from values in
 * memory to a file and back.
 */
#include "libraries/ToolLib.h"
#include "libraries/XmlAccess.h"

#include "tests/libraries/ProfileFixture.h"

namespace {

// The blanks around 18 in EffectLength are deliberate: ReadsEveryValue expects 18.0, so padding
// must not disturb a number.
const char* const kTool = R"(<?xml version="1.0" encoding="utf-8"?>
<ToolProfile>
  <LibraryVersion>1.0</LibraryVersion>
  <ToolName>Flat 3.0mm</ToolName>
  <ToolID>11</ToolID>
  <ToolType>1</ToolType>
  <Diameter>3.00</Diameter>
  <BladeLength>10.5</BladeLength>
  <EffectLength> 18 </EffectLength>
  <Flute>2</Flute>
  <RadiusWidth>0.2</RadiusWidth>
  <RadiusAngle>90</RadiusAngle>
  <ToolShow>1</ToolShow>
  <DrillSpeed_Tobrin>60.25</DrillSpeed_Tobrin>
</ToolProfile>
)";

// Gives a changed copy of the sample; kTool itself stays as it is for the other tests.
QByteArray Tool(const char* from, const char* to)
{
    return Replaced(kTool, from, to);
}

class ToolProfileTest : public ProfileTest
{
};

TEST_F(ToolProfileTest, ReadsEveryValue)
{
    CToolLib tool;
    const QString path = Write(QStringLiteral("tol_a.xml"), kTool);
    ASSERT_TRUE(tool.Load(path, {}));
    const tagTOOLSPEC& s = tool.m_Spec;
    EXPECT_EQ(s.LibraryVersion, QStringLiteral("1.0"));
    EXPECT_EQ(tool.GetToolName(), QStringLiteral("Flat 3.0mm"));
    EXPECT_EQ(s.ToolID, 11);
    EXPECT_EQ(s.ToolType, 1);
    EXPECT_DOUBLE_EQ(s.Diameter, 3.0);
    EXPECT_DOUBLE_EQ(s.BladeLength, 10.5);
    EXPECT_DOUBLE_EQ(s.EffectLength, 18.0);
    EXPECT_EQ(s.Flute, 2);
    EXPECT_DOUBLE_EQ(s.RadiusWidth, 0.2);
    EXPECT_DOUBLE_EQ(s.RadiusAngle, 90.0);
    EXPECT_EQ(s.ToolShow, 1);
    EXPECT_DOUBLE_EQ(s.DrillSpeed_Tobrin, 60.25);
    EXPECT_EQ(tool.GetFilePath(), path);
    EXPECT_FALSE(tool.IsUserTool());
    EXPECT_TRUE(m_messages.messages.empty());
}

TEST_F(ToolProfileTest, DrillSpeedMayBeAbsentOrEmpty)
{
    // The empty replacement removes the element altogether, the other leaves it present without
    // text. Both must load and give a speed of 0.0, unlike Diameter or ToolShow, whose absence or
    // emptiness refuses the file.
    for (const char* replacement : {"", "<DrillSpeed_Tobrin/>"}) {
        CToolLib tool;
        EXPECT_TRUE(tool.Load(Write(QStringLiteral("t.xml"),
                                    Tool("<DrillSpeed_Tobrin>60.25</DrillSpeed_Tobrin>", replacement)),
                              {}));
        EXPECT_EQ(tool.m_Spec.DrillSpeed_Tobrin, 0.0);
    }
    EXPECT_TRUE(m_messages.messages.empty());
}

TEST_F(ToolProfileTest, ReportsFailures)
{
    // The expected text shows how far reading got. Once the tool name is known the message carries
    // it in brackets; with no name, a wrong root or broken XML there is only the plain text. The
    // wrong root case renames the opening and closing tags together, so that document is still
    // well formed.
    const struct
    {
        const char* name;
        QByteArray content;
        QString text;
    } cases[] = {
        {"ToolShow missing", Tool("<ToolShow>1</ToolShow>", ""), Text(4034, QStringLiteral(" (Flat 3.0mm)"))},
        {"Diameter empty", Tool("<Diameter>3.00</Diameter>", "<Diameter> </Diameter>"), Text(4034, QStringLiteral(" (Flat 3.0mm)"))},
        {"ToolName missing", Tool("<ToolName>Flat 3.0mm</ToolName>", ""), Text(4034)},
        {"wrong root", QByteArray(kTool).replace("ToolProfile", "MaterialProfile"), Text(4034)},
        {"malformed", Tool("</Flute>", ""), Text(4034)},
    };
    for (const auto& c : cases)
        ExpectRefused(c.name, c.content,
                      [](const QString& path) { return CToolLib().Load(path, {}); }, 4034, c.text);
}

// A name on the skip list is passed over silently; the comparison is exact.
TEST_F(ToolProfileTest, SkipsListedNamesExactly)
{
    const QString path = Write(QStringLiteral("t.xml"), kTool);
    CToolLib skipped;
    EXPECT_FALSE(skipped.Load(path, {QStringLiteral("Other"), QStringLiteral("Flat 3.0mm")}));
    // The path is recorded even for a skipped file.
    EXPECT_EQ(skipped.GetFilePath(), path);
    CToolLib loaded;
    // This entry differs from the tool's name only in case, so it does not cause a skip.
    EXPECT_TRUE(loaded.Load(path, {QStringLiteral("flat 3.0MM")}));
    EXPECT_TRUE(m_messages.messages.empty());
}

TEST_F(ToolProfileTest, WritesFixedFormatsAndReadsThemBack)
{
    // With a comma as the decimal sign in the user's locale, the file must still contain points.
    CCommaLocale locale;
    CToolLib tool;
    // The two lengths have three decimals to show rounding: 10.004 is written as 10.00 and 18.556
    // as 18.56. The file path differs from the one saved to, to show that Save leaves it alone.
    tool.m_Spec = {QStringLiteral("1.0"), QStringLiteral("Mine"), 9999, 2, 3.0, 10.004, 18.556,
                   1, 0.2, 90.0, 1, 120.0, QStringLiteral("/elsewhere/tol_Mine.xml")};
    const QString path = Path(QStringLiteral("tol_Mine.xml"));
    ASSERT_TRUE(tool.Save(path));
    EXPECT_EQ(tool.GetFilePath(), QStringLiteral("/elsewhere/tol_Mine.xml"));

    QDomDocument doc;
    ASSERT_TRUE(LoadProfileDocument(path, QStringLiteral("ToolProfile"), 2, doc));
    const QDomElement root = doc.documentElement();
    QStringList names;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        names << e.tagName() + QLatin1Char('=') + e.text();
    // Compares the order of the elements as well as their text, so moving or adding a field in the
    // writer fails here.
    EXPECT_EQ(names, (QStringList{"LibraryVersion=1.0", "ToolName=Mine", "ToolID=9999",
                                  "ToolType=2", "Diameter=3.00", "BladeLength=10.00",
                                  "EffectLength=18.56", "Flute=1", "RadiusWidth=0.20",
                                  "RadiusAngle=90.00", "ToolShow=1", "DrillSpeed_Tobrin=120.00"}));

    CToolLib back;
    ASSERT_TRUE(back.Load(path, {}));
    // The value read back differs from the one saved in just three fields: the two rounded lengths
    // and the path, which Load sets to the file it read.
    tagTOOLSPEC expected = tool.m_Spec;
    expected.BladeLength = 10.0;
    expected.EffectLength = 18.56;
    expected.FilePath = path;
    EXPECT_EQ(back.m_Spec, expected);
    EXPECT_TRUE(back.IsUserTool());

    CToolLib copy;
    // The copy takes over the whole specification, file path included.
    EXPECT_TRUE(copy.CopySpec(back));
    EXPECT_EQ(copy.m_Spec, back.m_Spec);
}

} // namespace
