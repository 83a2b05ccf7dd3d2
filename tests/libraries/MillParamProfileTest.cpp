/*
 * Checks the library of milling conditions, which holds a rough and a finish set for each pair of
 * tool and material under the key "tool,material". The first tests read XML made by the helpers
 * below, then come writing, rounding and refusals. Entries that can't be used are set aside in
 * UnreadParams and survive a save, while a fault in the head refuses the file. The last test
 * leaves files alone and checks how SavedConditionKeys and StoreConditions find and replace
 * conditions when a material has another name in another language.
 */
#include "libraries/ConditionKeys.h"
#include "libraries/MillParamLib.h"

#include "tests/libraries/ProfileFixture.h"

namespace {

// The name becomes the tag, Rough or Finish. Spindle and dwell time vary, the rest is fixed; an
// empty spindle text gives an incomplete set.
QByteArray Block(const char* name, const char* spindle, const char* dwell = "0.5")
{
    return QByteArray("<") + name + "><Spindle>" + spindle +
           "</Spindle><XYSpeed>600</XYSpeed><ZSpeed>120.5</ZSpeed><XYPitch>1.5</XYPitch>"
           "<ZPitch>0.75</ZPitch><Allowance>0.2</Allowance><DwellTime>" +
           dwell + "</DwellTime></" + name + ">";
}

// A null tool or material leaves its element out altogether, which is how the tests make entries
// without a complete key.
QByteArray Entry(const char* tool, const char* material, const QByteArray& rough,
                 const QByteArray& finish)
{
    QByteArray entry = "<MillParamInfo>";
    if (tool)
        entry += QByteArray("<ToolName>") + tool + "</ToolName>";
    if (material)
        entry += QByteArray("<MaterialName>") + material + "</MaterialName>";
    return entry + rough + finish + "</MillParamInfo>\n";
}

// Calls with two or three arguments land here, calls with four in the overload above. The finish
// spindle is fixed at 9000, so it can't be mistaken for the rough one.
QByteArray Entry(const char* tool, const char* material, const char* spindle = "8000")
{
    return Entry(tool, material, Block("Rough", spindle), Block("Finish", "9000"));
}

QByteArray Library(const QByteArray& entries,
                   const QByteArray& head = "<LibraryVersion>1.0</LibraryVersion>"
                                            "<MachineName>Vesko</MachineName><MachineID>21</MachineID>")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MillParamProfile>" + head + "\n" +
           entries + "</MillParamProfile>\n";
}

class MillParamProfileTest : public ProfileTest
{
};

TEST_F(MillParamProfileTest, ReadsEntriesByKey)
{
    // The second entry repeats the first key and loses, so the rough spindle stays 8000 and not
    // 1234, without a message. The third differs in case alone and counts as a key of its own.
    const QByteArray text = Library(Entry("Flat 3.0mm", "Wood", "8000") +
                                    Entry("Flat 3.0mm", "Wood", "1234") +
                                    Entry("flat 3.0mm", "wood") + Entry("Flat 3.0mm", "Cork"));
    CMillParamLib lib;
    const QString path = Write(QStringLiteral("mpr_vesko.xml"), text);
    ASSERT_TRUE(lib.Load(path));
    EXPECT_TRUE(m_messages.messages.empty());
    EXPECT_EQ(lib.GetFilePath(), path);
    EXPECT_EQ(lib.m_Spec.MachineName, QStringLiteral("Vesko"));
    EXPECT_EQ(lib.m_Spec.MachineID, 21);

    const CParamMap map = lib.GetParamMap();
    QStringList keys;
    for (const auto& [key, param] : map)
        keys << key;
    // Keys come in map order, not file order: Cork moves ahead of Wood, and capital F sorts before
    // small f.
    EXPECT_EQ(keys, (QStringList{"Flat 3.0mm,Cork", "Flat 3.0mm,Wood", "flat 3.0mm,wood"}));
    const tagMILLPARAM& wood = map.at(QStringLiteral("Flat 3.0mm,Wood"));
    EXPECT_EQ(wood.Rough, (tagMILLCONDITION{8000, 600, 120.5, 1.5, 0.75, 0.2, 0.5}));
    EXPECT_EQ(wood.Finish.Spindle, 9000);
}

// Incomplete entries are left out and the file is reported once, with the first keys of them;
// every other entry loads, so a later save keeps them.
TEST_F(MillParamProfileTest, IncompleteEntriesAreDroppedAlone)
{
    QByteArray noZSpeed = Block("Finish", "9000");
    noZSpeed.replace("<ZSpeed>120.5</ZSpeed>", "");
    // Four of six entries are incomplete: B has no material, C lacks ZSpeed in its finish set, D
    // has an empty rough spindle and E has no finish set. A and F stand at either end to show that
    // reading goes on past the bad ones.
    const QByteArray text =
        Library(Entry("A", "Wood") + Entry("B", nullptr) + Entry("C", "Cork", Block("Rough", "1"), noZSpeed) +
                Entry("D", "Wax", Block("Rough", ""), Block("Finish", "1")) +
                Entry("E", "Foam", Block("Rough", "1"), QByteArray()) + Entry("F", "Wood"));
    CMillParamLib lib;
    ASSERT_TRUE(lib.Load(Write(QStringLiteral("m.xml"), text)));
    ASSERT_EQ(m_messages.messages.size(), 1u);
    EXPECT_EQ(m_messages.messages[0].id, 4035);
    // Three keys are spelled out and the ellipsis stands for the fourth, E with Foam. B appears
    // without a comma because it has no material name.
    EXPECT_EQ(m_messages.messages[0].text, Text(4035, QStringLiteral(" (B; C,Cork; D,Wax; \u2026)")));
    const CParamMap map = lib.GetParamMap();
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.count(QStringLiteral("A,Wood")), 1u);
    EXPECT_EQ(map.count(QStringLiteral("F,Wood")), 1u);
}

// What the reader leaves out (an incomplete entry, a second one of a key) is kept and written back
// as the same element, after the entries it read.
TEST_F(MillParamProfileTest, LeftOutEntriesAreWrittenBackAsTheyStand)
{
    // B and C are incomplete, while the second A is complete and merely repeats a key. Its spindle
    // of 2 shows which of the two was read.
    const QByteArray text = Library(Entry("B", nullptr) + Entry("A", "Wood", "1") + Entry("A", "Wood", "2") +
                                    Entry("C", "Cork", Block("Rough", ""), Block("Finish", "1")));
    tagMILLPARAMSPEC spec;
    ASSERT_TRUE(ReadMillParamProfile(Write(QStringLiteral("m.xml"), text), spec));
    QStringList keys;
    for (const tagKEPTENTRY& entry : spec.UnreadParams)
        keys << entry.Key;
    // Incomplete and repeated entries share one list, in file order.
    EXPECT_EQ(keys, (QStringList{"B", "A,Wood", "C,Cork"}));
    EXPECT_EQ(spec.ParamMap.at(QStringLiteral("A,Wood")).Rough.Spindle, 1);

    const QString path = Path(QStringLiteral("written.xml"));
    ASSERT_TRUE(WriteMillParamProfile(path, spec));
    m_messages.messages.clear();
    tagMILLPARAMSPEC back;
    ASSERT_TRUE(ReadMillParamProfile(path, back));
    // The written file still holds B and C as they were, so it is reported again; the clear above
    // removed the message of the first read.
    EXPECT_EQ(m_messages.Ids(), std::vector<int>{4035});
    // The path differs by nature; the rest, kept entries included, must match.
    back.FilePath = spec.FilePath;
    EXPECT_EQ(back, spec);
}

TEST_F(MillParamProfileTest, FileFailures)
{
    const QByteArray good = Library(Entry("A", "Wood"));
    // A missing or empty head value refuses the whole file, unlike an incomplete entry. The
    // machine name is shown when the file has one; without it, or with a wrong root or broken XML,
    // the text has no suffix. The root name is compared with case, as the small p shows.
    const struct
    {
        const char* name;
        QByteArray content;
        QString text;
    } cases[] = {
        {"MachineID missing", QByteArray(good).replace("<MachineID>21</MachineID>", ""), Text(4035, " (Vesko)")},
        {"LibraryVersion empty", QByteArray(good).replace("<LibraryVersion>1.0</LibraryVersion>", "<LibraryVersion/>"), Text(4035, " (Vesko)")},
        {"MachineName missing", QByteArray(good).replace("<MachineName>Vesko</MachineName>", ""), Text(4035)},
        {"wrong root", QByteArray(good).replace("MillParamProfile", "MillParamprofile"), Text(4035)},
        {"malformed", QByteArray(good).replace("</Rough>", ""), Text(4035)},
    };
    for (const auto& c : cases)
        ExpectRefused(c.name, c.content,
                      [](const QString& path) { return CMillParamLib().Load(path); }, 4035, c.text);
}

TEST_F(MillParamProfileTest, WrittenLibraryReadsBackRounded)
{
    CCommaLocale locale;
    CMillParamLib lib;
    lib.m_Spec.LibraryVersion = QStringLiteral("1.0");
    lib.m_Spec.MachineName = QStringLiteral("Halvo");
    lib.m_Spec.MachineID = 12;
    // The rough set has decimals to lose: speeds and pitches keep two (1234.567 to 1234.57, 0.755
    // to 0.76) and dwell time one (12.34 to 12.3). The finish set already fits, so it must come
    // back unchanged.
    const tagMILLPARAM param{{7000, 1234.567, 300.004, 1.5, 0.755, 0.2, 12.34},
                             {9000, 600.0, 120.0, 0.25, 0.1, 0.0, 0.0}};
    lib.AddParam(QStringLiteral("Flat"), QStringLiteral("Wood"), param);
    // The key becomes "Flat,Oak,Red". It is split at the first comma on writing, giving tool
    // "Flat" and material "Oak,Red", so a material name may hold commas.
    lib.AddParam(QStringLiteral("Flat"), QStringLiteral("Oak,Red"), param);
    const QString path = Path(QStringLiteral("mpr_halvo.xml"));
    ASSERT_TRUE(lib.Save(path));
    const QByteArray bytes = ReadBytes(path);
    for (const char* text : {"<XYSpeed>1234.57<", "<ZSpeed>300.00<", "<ZPitch>0.76<",
                             "<DwellTime>12.3<", "<Spindle>7000<", "<MaterialName>Oak,Red<"})
        EXPECT_TRUE(bytes.contains(text)) << text;

    CMillParamLib back;
    ASSERT_TRUE(back.Load(path));
    EXPECT_TRUE(m_messages.messages.empty());
    const tagMILLPARAM rounded{{7000, 1234.57, 300.0, 1.5, 0.76, 0.2, 12.3}, param.Finish};
    EXPECT_EQ(back.GetParamMap().at(QStringLiteral("Flat,Wood")), rounded);
    EXPECT_EQ(back.GetParamMap().at(QStringLiteral("Flat,Oak,Red")), rounded);
    EXPECT_EQ(back.m_Spec.MachineName, QStringLiteral("Halvo"));
    EXPECT_EQ(back.m_Spec.MachineID, 12);
}

TEST_F(MillParamProfileTest, KeyWithoutCommaWritesNothing)
{
    const QByteArray old = "<MillParamProfile/>";
    const QString path = Write(QStringLiteral("mpr.xml"), old);
    tagMILLPARAMSPEC spec;
    spec.MachineName = QStringLiteral("Vesko");
    spec.ParamMap.emplace(QStringLiteral("A,Wood"), tagMILLPARAM{});
    // "A,Wood" sorts ahead of this key, so a valid entry comes first. The old bytes must remain
    // even so: one bad key stops the whole write, and the caller learns it from the return value
    // alone, not from a message.
    spec.ParamMap.emplace(QStringLiteral("NoComma"), tagMILLPARAM{});
    EXPECT_FALSE(WriteMillParamProfile(path, spec));
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_TRUE(m_messages.messages.empty());
}

// Conditions are keyed by the name the material was shown under when they were saved; a shipped
// material's conditions are found under its name in each language bundle, a name that another
// material now goes by excepted, and a save leaves the pair one entry, under the key it had.
TEST_F(MillParamProfileTest, ShippedMaterialsConditionsAreFoundUnderEveryLanguagesName)
{
    // The first name of each list serves as the one shown now, the second as that of the other
    // language. The size checks protect the indexing below.
    const QStringList abs = CResourceModule::LoadStringInEveryLanguage(2012);
    const QStringList foam = CResourceModule::LoadStringInEveryLanguage(2000);
    ASSERT_EQ(abs.size(), 2);
    ASSERT_EQ(foam.size(), 2);
    const QString absHere = abs[0], absThere = abs[1], foamHere = foam[0], foamThere = foam[1];
    CMaterialMap materials;
    const auto add = [&materials](const QString& name, int stringID, int materialID) {
        tagMATERIALPARAM m;
        m.MaterialName = name;
        m.StringID = stringID;
        m.MaterialID = materialID;
        materials.emplace(name, m);
    };
    add(absHere, 2012, 13);
    add(foamHere, 2000, 1);
    // A user material that took foam's name of the other language (allowed by older versions).
    add(foamThere, 0, USER_MATERIAL_ID);

    // Found lists keys by preference, the shown name first, while afterSave must be given in map
    // order because it is compared with a walk through the map. If only the other language's name
    // was saved, the new conditions go under that old key. If both were, the shown name stays and
    // the other goes. Foam's other name belongs to a user material here, so foam doesn't find that
    // entry, and saving adds one under its shown name.
    const struct
    {
        const char* name;
        QStringList saved;
        QString tool;
        QString material;
        QStringList found;
        QStringList afterSave;
    } cases[] = {
        {"under the name shown", {"T," + absHere}, "T", absHere, {"T," + absHere}, {"T," + absHere}},
        {"under the other language's name", {"T," + absThere}, "T", absHere, {"T," + absThere}, {"T," + absThere}},
        {"under both: the shown one first, one left",
         {"T," + absThere, "T," + absHere},
         "T",
         absHere,
         {"T," + absHere, "T," + absThere},
         {"T," + absHere}},
        {"another tool's", {"U," + absThere}, "T", absHere, {}, {"T," + absHere, "U," + absThere}},
        {"the user material's name is its own", {"T," + foamThere}, "T", foamHere, {}, {"T," + foamHere, "T," + foamThere}},
        {"a user material", {"T," + foamThere, "T," + foamHere}, "T", foamThere, {"T," + foamThere}, {"T," + foamHere, "T," + foamThere}},
        {"a material of no library", {"T,Elsewhere"}, "T", "Elsewhere", {"T,Elsewhere"}, {"T,Elsewhere"}},
        {"none saved", {}, "T", absHere, {}, {"T," + absHere}},
    };
    // The two sets differ from spindle to pitch, so the last check can tell a replaced entry from
    // one left alone.
    const tagMILLPARAM old{{1000, 1, 1, 1, 1, 0, 0}, {}};
    const tagMILLPARAM saved{{7000, 2, 2, 2, 2, 0, 0}, {}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with its own map, while the materials are shared and stay as they are.
        CParamMap map;
        for (const QString& key : c.saved)
            map.emplace(key, old);
        // Must come before StoreConditions, which changes the keys this check is about.
        EXPECT_EQ(SavedConditionKeys(map, c.tool, materials, c.material), c.found);

        StoreConditions(map, c.tool, materials, c.material, saved);
        QStringList keys;
        for (const auto& [key, param] : map)
            keys << key;
        EXPECT_EQ(keys, c.afterSave);
        // After a save the lookup must lead to a single entry, and that one must hold the new
        // conditions; a leftover under another name would make the size 2.
        const QStringList now = SavedConditionKeys(map, c.tool, materials, c.material);
        ASSERT_EQ(now.size(), 1);
        EXPECT_EQ(map.at(now[0]), saved);
    }
}

} // namespace
