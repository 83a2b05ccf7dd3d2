/*
 * Builds material libraries as XML text or as specs and checks reading, writing and the round trip
 * between them. A library has a table of milling classes, keyed by MeltKey and HardKey, and a
 * table of materials that take their cutting values from the class with their keys. The tests
 * separate two grades of failure: a bad material is left out while the library still loads, but a
 * bad head, class or missing table refuses the file. Specs that are written and read again must
 * come back equal, apart from rounding to the decimals of each value.
 */
#include "libraries/MaterialLib.h"
#include "libraries/ProfileName.h"

#include "tests/libraries/ProfileFixture.h"

namespace {

// The keys and the rim speed vary; the other values are fixed, and ReadsClassesAndMaterials
// expects exactly these. Arguments go in as text, so an empty string makes an empty element rather
// than a missing one.
QByteArray Class(const char* melt, const char* hard, const char* rim)
{
    return QByteArray("<MillingParam><MeltKey>") + melt + "</MeltKey><HardKey>" + hard +
           "</HardKey><RimSpeed>" + rim +
           "</RimSpeed><FeedPerFlute>0.05</FeedPerFlute><HardnessFactor>0.025</HardnessFactor>"
           "<ToolCorect>10</ToolCorect><ZCorrect>9</ZCorrect><Gradient>0.5</Gradient>"
           "<DwellTime>1.5</DwellTime></MillingParam>\n";
}

// Carries the two keys but no cutting values, so a rim speed seen on a loaded material must have
// come from its class.
QByteArray Material(const char* name, const char* stringId, const char* id, const char* melt,
                    const char* hard)
{
    return QByteArray("<MaterialInfo><MaterialName>") + name + "</MaterialName><StringID>" +
           stringId + "</StringID><MaterialID>" + id + "</MaterialID><MeltKey>" + melt +
           "</MeltKey><HardKey>" + hard + "</HardKey></MaterialInfo>\n";
}

QByteArray Library(const QByteArray& classes, const QByteArray& materials,
                   const QByteArray& head = "<LibraryVersion>1.0</LibraryVersion>"
                                            "<MachineName>Vesko</MachineName><MachineID>21</MachineID>")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MaterialProfile>" + head +
           "<MillParamTable>\n" + classes + "</MillParamTable><MaterialTable>\n" + materials +
           "</MaterialTable></MaterialProfile>\n";
}

class MaterialProfileTest : public ProfileTest
{
protected:
    // Gives the whole expected text of message 4033 with the machine name behind it, not the
    // suffix alone.
    QString Suffix() const { return Text(4033, QStringLiteral(" (Vesko)")); }
};

TEST_F(MaterialProfileTest, ReadsClassesAndMaterials)
{
    // Both tables hold a repeat. The third class has key "22" again with 999, which must lose to
    // 180. The materials called "ignored" and "other" both have StringID 2008 and so both become
    // "Wood"; the one with MaterialID 9 comes first and stays. Repeats are dropped without a
    // message.
    const QByteArray text = Library(
        Class("2", "2", "180") + Class("1", "3", "150") + Class("2", "2", "999"),
        Material("ignored", "2008", "9", "1", "3") + Material("My foam", "0", "9999", "2", "2") +
            Material("other", "2008", "10", "2", "2"));
    CMaterialLib lib;
    const QString path = Write(QStringLiteral("mtl_vesko.xml"), text);
    ASSERT_TRUE(lib.Load(path, {}));
    EXPECT_TRUE(m_messages.messages.empty());
    EXPECT_EQ(lib.GetFilePath(), path);
    EXPECT_EQ(lib.m_Spec.LibraryVersion, QStringLiteral("1.0"));
    EXPECT_EQ(lib.m_Spec.MachineID, 21);

    const CMillingParamMap classes = lib.GetMillingParamMap();
    ASSERT_EQ(classes.size(), 2u);
    const tagMATERIALPARAM& c22 = classes.at(QStringLiteral("22"));
    EXPECT_DOUBLE_EQ(c22.RimSpeed, 180.0); // the first class of a key stays
    EXPECT_EQ(c22.MeltKey, 2);
    EXPECT_EQ(c22.HardKey, 2);
    EXPECT_DOUBLE_EQ(c22.FeedPerFlute, 0.05);
    EXPECT_DOUBLE_EQ(c22.HardnessFactor, 0.025);
    EXPECT_DOUBLE_EQ(c22.ToolCorect, 10.0);
    EXPECT_DOUBLE_EQ(c22.ZCorrect, 9.0);
    EXPECT_DOUBLE_EQ(c22.Gradient, 0.5);
    EXPECT_DOUBLE_EQ(c22.DwellTime, 1.5);
    // Classes and materials share one struct, and a class has no name of its own.
    EXPECT_TRUE(c22.MaterialName.isEmpty());

    // A shipped material is named by its string whatever the file says; two materials with the
    // same name keep the first.
    const CMaterialMap materials = lib.GetMaterialMap();
    ASSERT_EQ(materials.size(), 2u);
    const tagMATERIALPARAM& wood = materials.at(QStringLiteral("Wood"));
    EXPECT_EQ(wood.MaterialID, 9);
    EXPECT_EQ(wood.StringID, 2008);
    EXPECT_EQ(wood.MeltKey, 1);
    EXPECT_EQ(wood.HardKey, 3);
    // MeltKey 1 and HardKey 3 join to "13", the class with rim speed 150.
    EXPECT_DOUBLE_EQ(wood.RimSpeed, 150.0);
    const tagMATERIALPARAM& mine = materials.at(QStringLiteral("My foam"));
    EXPECT_EQ(mine.MaterialID, 9999);
    // Keys 2 and 2 lead to class "22", again with the first value 180 and not 999.
    EXPECT_DOUBLE_EQ(mine.RimSpeed, 180.0);
}

// MeltKey 1 with HardKey 12 and MeltKey 11 with HardKey 2 are one key, "112".
TEST_F(MaterialProfileTest, ClassKeysJoinTheTextsWithoutSeparator)
{
    CMaterialLib lib;
    ASSERT_TRUE(lib.Load(Write(QStringLiteral("m.xml"),
                               Library(Class("1", "12", "100") + Class("11", "2", "200"),
                                       Material("x", "2008", "9", "11", "2"))),
                         {}));
    const CMillingParamMap classes = lib.GetMillingParamMap();
    ASSERT_EQ(classes.size(), 1u);
    const tagMATERIALPARAM& entry = classes.at(QStringLiteral("112"));
    EXPECT_EQ(entry.MeltKey, 1);
    EXPECT_EQ(entry.HardKey, 12);
    // The material asks for 11 and 2 but gets the rim speed of the class 1 and 12, because that
    // one came first under "112"; the 200 is gone.
    EXPECT_DOUBLE_EQ(lib.GetMaterialMap().at(QStringLiteral("Wood")).RimSpeed, 100.0);
}

TEST_F(MaterialProfileTest, BadMaterialsAreReportedAndLeftOut)
{
    // The one class has key "11", so keys 3 and 3 find nothing under "33". An empty StringID is
    // not taken as 0, the value user materials carry here, but spoils the material. The last one
    // is good and takes the name "Cork" from string 2010, so the load succeeds despite three
    // losses.
    const QByteArray text = Library(Class("1", "1", "300"),
                                    Material("a", "2007", "8", "3", "3") +   // no such class
                                        Material("", "0", "9999", "1", "1") + // user without name
                                        Material("b", "", "8", "1", "1") +    // StringID empty
                                        Material("c", "2010", "11", "1", "1"));
    CMaterialLib lib;
    ASSERT_TRUE(lib.Load(Write(QStringLiteral("m.xml"), text), {}));
    // reported once for the file
    ASSERT_EQ(m_messages.messages.size(), 1u);
    EXPECT_EQ(m_messages.messages[0].id, 4033);
    EXPECT_EQ(m_messages.messages[0].text, Suffix());
    ASSERT_EQ(lib.GetMaterialMap().size(), 1u);
    EXPECT_EQ(lib.GetMaterialMap().begin()->first, QStringLiteral("Cork"));
}

// What the reader leaves out (a material it cannot make, a second one of a name) is kept and
// written back as the same element, after the materials it made.
TEST_F(MaterialProfileTest, LeftOutMaterialsAreWrittenBackAsTheyStand)
{
    // The second "Mine" has keys 1 and 2, for which a class exists, so its repeated name is the
    // sole reason to leave it out. Its HardKey of 2 also tells it apart from the first.
    const QByteArray text = Library(Class("1", "1", "300") + Class("1", "2", "200"),
                                    Material("Mine", "0", "9999", "1", "1") +
                                        Material("Bad", "0", "9999", "", "1") + // MeltKey empty
                                        Material("Mine", "0", "9999", "1", "2") +
                                        Material("c", "2010", "11", "1", "1"));
    tagMATERIALSPEC spec;
    ASSERT_TRUE(ReadMaterialProfile(Write(QStringLiteral("m.xml"), text), spec, {}));
    ASSERT_EQ(spec.UnreadMaterials.size(), 2);
    // Left-out materials stand in file order, whatever the reason they were left out.
    EXPECT_EQ(spec.UnreadMaterials[0].Key, QStringLiteral("Bad"));
    EXPECT_EQ(spec.UnreadMaterials[1].Key, QStringLiteral("Mine"));
    EXPECT_EQ(spec.MaterialMap.at(QStringLiteral("Mine")).HardKey, 1);

    const QString path = Path(QStringLiteral("written.xml"));
    ASSERT_TRUE(WriteMaterialProfile(path, spec));
    const QByteArray bytes = ReadBytes(path);
    // Cork came last in the source file but is now ahead of Bad, since materials that were read
    // are written first.
    EXPECT_LT(bytes.indexOf("<MaterialName>Cork<"), bytes.indexOf("<MaterialName>Bad<"));
    // The first read has already reported Bad. Without this clear the next check would find two
    // ids.
    m_messages.messages.clear();
    tagMATERIALSPEC back;
    ASSERT_TRUE(ReadMaterialProfile(path, back, {}));
    // Bad went back into the file unrepaired, so reading the written file reports it again.
    EXPECT_EQ(m_messages.Ids(), std::vector<int>{4033});
    // The two specs came from different files; with the path made equal, the comparison covers the
    // remaining content, kept elements included.
    back.FilePath = spec.FilePath;
    EXPECT_EQ(back, spec);
}

TEST_F(MaterialProfileTest, FileFailures)
{
    const QByteArray good = Library(Class("1", "1", "300"), Material("c", "2010", "11", "1", "1"));
    // Replacing a tag name changes its opening and closing form together, so those cases stay
    // well-formed and test the name alone. A class lacking one value refuses the whole file,
    // unlike a bad material. An absent table has its own id, 4036, with no machine name. A missing
    // MachineName drops the parentheses altogether, where a machine profile shows empty ones.
    const struct
    {
        const char* name;
        QByteArray content;
        int id;
        QString text;
    } cases[] = {
        {"class value missing", Library(QByteArray(Class("1", "1", "300")).replace("<Gradient>0.5</Gradient>", ""), ""), 4033, Suffix()},
        {"MachineID empty", QByteArray(good).replace("<MachineID>21</MachineID>", "<MachineID/>"), 4033, Suffix()},
        {"MachineName missing", QByteArray(good).replace("<MachineName>Vesko</MachineName>", ""), 4033, Text(4033)},
        {"wrong root", QByteArray(good).replace("MaterialProfile", "ToolProfile"), 4033, Text(4033)},
        {"malformed", QByteArray(good).replace("</MaterialTable>", ""), 4033, Text(4033)},
        {"no class table", QByteArray(good).replace("MillParamTable", "Other"), 4036, Text(4036)},
        {"no material table", QByteArray(good).replace("MaterialTable", "Other"), 4036, Text(4036)},
    };
    // A new CMaterialLib for each load keeps one case from affecting the next.
    for (const auto& c : cases)
        ExpectRefused(c.name, c.content,
                      [](const QString& path) { return CMaterialLib().Load(path, {}); }, c.id,
                      c.text);
}

TEST_F(MaterialProfileTest, UserMachineNamesSkipSilently)
{
    const QString path = Write(QStringLiteral("m.xml"),
                               Library(Class("1", "1", "300"), Material("c", "2010", "11", "1", "1")));
    CMaterialLib skipped;
    // A machine name found in the second argument makes Load return false without a message, so a
    // caller can't take false to mean that the user was told. The comparison minds case: "vesko"
    // does not skip "Vesko".
    EXPECT_FALSE(skipped.Load(path, {QStringLiteral("Vesko")}));
    CMaterialLib loaded;
    EXPECT_TRUE(loaded.Load(path, {QStringLiteral("vesko")}));
    EXPECT_TRUE(m_messages.messages.empty());
}

TEST_F(MaterialProfileTest, WrittenLibraryReadsBackRounded)
{
    // Held for the whole test, so writing and reading both run under it; the expected texts below
    // still have a point as decimal separator.
    CCommaLocale locale;
    tagMATERIALSPEC spec;
    spec.LibraryVersion = QStringLiteral("2.1");
    spec.MachineName = QStringLiteral("Halvo");
    spec.MachineID = 12;
    tagMATERIALPARAM cls;
    cls.MeltKey = 1;
    cls.HardKey = 3;
    // The values have more decimals than the file keeps, to make rounding visible: rim speed goes
    // to one decimal (150.26 to 150.3), feed to two (0.044 to 0.04), hardness factor to three
    // (0.0216 to 0.022), and the corrections and dwell time to one.
    cls.RimSpeed = 150.26;
    cls.FeedPerFlute = 0.044;
    cls.HardnessFactor = 0.0216;
    cls.ToolCorect = 10.04;
    cls.ZCorrect = 7.05;
    cls.Gradient = 1.0;
    cls.DwellTime = 2.26;
    // The key must be MeltKey and HardKey joined, 1 and 3 here, as the reader forms it again from
    // the file.
    spec.MillingParamMap.emplace(QStringLiteral("13"), cls);
    tagMATERIALPARAM wood = cls;
    // Reading names this material by string 2008, so the lookup of "Wood" further down works only
    // if this name matches that string.
    wood.MaterialName = QStringLiteral("Wood");
    wood.StringID = 2008;
    wood.MaterialID = 9;
    tagMATERIALPARAM mine = cls;
    mine.MaterialName = QStringLiteral("Mine");
    mine.MaterialID = 9999;
    spec.MaterialMap.emplace(wood.MaterialName, wood);
    spec.MaterialMap.emplace(mine.MaterialName, mine);

    const QString path = Path(QStringLiteral("mtl_halvo.xml"));
    ASSERT_TRUE(WriteMaterialProfile(path, spec));
    const QByteArray bytes = ReadBytes(path);
    for (const char* text : {"<RimSpeed>150.3<", "<FeedPerFlute>0.04<", "<HardnessFactor>0.022<",
                             "<ToolCorect>10.0<", "<ZCorrect>7.0<", "<DwellTime>2.3<"})
        EXPECT_TRUE(bytes.contains(text)) << text;

    tagMATERIALSPEC back;
    ASSERT_TRUE(ReadMaterialProfile(path, back, {}));
    EXPECT_TRUE(m_messages.messages.empty());
    tagMATERIALPARAM rounded = cls;
    rounded.RimSpeed = 150.3;
    rounded.FeedPerFlute = 0.04;
    rounded.HardnessFactor = 0.022;
    rounded.ToolCorect = 10.0;
    rounded.ZCorrect = 7.0; // 7.05 is stored as a binary just below it
    rounded.DwellTime = 2.3;
    EXPECT_EQ(back.MillingParamMap.at(QStringLiteral("13")), rounded);
    EXPECT_EQ(back.LibraryVersion, spec.LibraryVersion);
    EXPECT_EQ(back.MachineName, spec.MachineName);
    EXPECT_EQ(back.MachineID, 12);
    ASSERT_EQ(back.MaterialMap.size(), 2u);
    EXPECT_EQ(back.MaterialMap.at(QStringLiteral("Mine")).MaterialID, 9999);
    EXPECT_EQ(back.MaterialMap.at(QStringLiteral("Wood")).StringID, 2008);
    // The rounded value arrives through the class, which the reader looks up anew.
    EXPECT_DOUBLE_EQ(back.MaterialMap.at(QStringLiteral("Wood")).RimSpeed, 150.3);
}

} // namespace

namespace {

// Every code point the name rule lets into a name comes back from the file unchanged: all of the
// BMP and the first supplementary plane, a run of them per user material of one library.
TEST_F(MaterialProfileTest, EveryCharacterTheNameRuleAcceptsReadsBack)
{
    tagMATERIALSPEC spec;
    spec.LibraryVersion = QStringLiteral("1.0");
    spec.MachineName = QStringLiteral("Vesko");
    spec.MachineID = 21;
    tagMATERIALPARAM cls;
    cls.MeltKey = 1;
    cls.HardKey = 1;
    spec.MillingParamMap.emplace(QStringLiteral("11"), cls);

    QString run;
    // Closes the current run as one user material. The m at both ends keeps tested characters off
    // the edges of the name, and the number keeps names distinct. User materials are needed
    // because a shipped one would get its string as name. ASSERT_TRUE returns from the lambda
    // here, not from the test.
    const auto addMaterial = [&] {
        const QString name = QStringLiteral("m") + QString::number(spec.MaterialMap.size()) + run + QLatin1Char('m');
        ASSERT_TRUE(IsValidProfileName(name)) << name.toStdString();
        tagMATERIALPARAM material = cls;
        material.MaterialName = name;
        material.MaterialID = USER_MATERIAL_ID;
        spec.MaterialMap.emplace(name, material);
        run.clear();
    };
    int accepted = 0;
    for (char32_t c = 1; c < 0x20000; ++c) {
        // Surrogates are halves of a pair and no characters by themselves. The full stop is left
        // out, so this test says nothing about it.
        if ((c >= 0xD800 && c <= 0xDFFF) || c == U'.')
            continue;
        const QString one = QString::fromUcs4(&c, 1);
        // The letters around the character let the rule judge it as an inner character of a name.
        if (!IsValidProfileName(QStringLiteral("a") + one + QStringLiteral("a")))
            continue;
        ++accepted;
        run += one;
        // Size counts UTF-16 units, and a character above 0xFFFF adds two, so a run closes at 60
        // or 61. Characters are added whole, so no pair is split between two materials.
        if (run.size() >= 60)
            addMaterial();
    }
    // Stores the rest that did not reach 60 units.
    addMaterial();
    // Guards against an empty success: 129022 code points are tried, and at least 126977 must pass
    // the rule, or the read-back below would prove little.
    ASSERT_GT(accepted, 0x1F000);

    const QString path = Path(QStringLiteral("mtl_names.xml"));
    ASSERT_TRUE(WriteMaterialProfile(path, spec));
    tagMATERIALSPEC back;
    ASSERT_TRUE(ReadMaterialProfile(path, back, {}));
    EXPECT_TRUE(m_messages.messages.empty());
    // Must stop the test on a difference, because the loop below checks the end of one map and
    // advances both iterators.
    ASSERT_EQ(back.MaterialMap.size(), spec.MaterialMap.size());
    // Both maps run in the same key order, so a character changed on the way appears as a pair of
    // unequal names.
    for (auto written = spec.MaterialMap.begin(), read = back.MaterialMap.begin();
         written != spec.MaterialMap.end(); ++written, ++read)
        EXPECT_EQ(read->first, written->first);
}

} // namespace
