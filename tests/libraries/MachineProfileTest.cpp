/*
 * Loads machine profiles that the tests write to disk and checks the values, refusals and messages
 * that result. The inputs start from one complete profile text in which single pieces are
 * exchanged or removed. Some tests go through CMachineLib::Load, others call ReadMachineProfile on
 * a spec of their own, which shows what a failed read leaves behind. Messages gather in m_messages
 * throughout a test, so a check on ids needs a clear after earlier failures.
 */
#include "libraries/MachineLib.h"

#include "tests/libraries/ProfileFixture.h"

namespace {

// The speeds differ from axis to axis, so a reader that mixed up X, Y and Z would be caught. Tests
// search this text for exact pieces, such as the Z of 130, which occurs once; a change here must
// be carried over to them.
const char* const kMachine = R"(<?xml version="1.0" encoding="utf-8"?>
<MachineProfile>
  <LibraryVersion>1.0</LibraryVersion>
  <MachineName>Vesko</MachineName>
  <MachineID>21</MachineID>
  <MinimumArea><X>0</X><Y>-1.5</Y><Z>0</Z></MinimumArea>
  <MaximumArea><X>233.2</X><Y>156.6</Y><Z>130</Z></MaximumArea>
  <Resolution><X>0.005</X><Y>0.005</Y><Z>0.0025</Z></Resolution>
  <MinimumSpeed><X>0.1</X><Y>0.2</Y><Z>0.3</Z></MinimumSpeed>
  <MaximumSpeed><X>30</X><Y>31</Y><Z>20</Z></MaximumSpeed>
  <MinimumSpindle>3000</MinimumSpindle>
  <MaximumSpindle>20000</MaximumSpindle>
  <ShankDiameter>6.35</ShankDiameter>
  <NStocker>4</NStocker>
</MachineProfile>
)";

QByteArray Machine(const char* from, const char* to)
{
    return Replaced(kMachine, from, to);
}

class MachineProfileTest : public ProfileTest
{
};

TEST_F(MachineProfileTest, ReadsEveryValue)
{
    CMachineLib machine;
    const QString path = Write(QStringLiteral("mcn_vesko.xml"), kMachine);
    ASSERT_TRUE(machine.Load(path));
    const tagMACHINESPEC& s = machine.m_Spec;
    EXPECT_EQ(s.LibraryVersion, QStringLiteral("1.0"));
    EXPECT_EQ(machine.GetMachineName(), QStringLiteral("Vesko"));
    EXPECT_EQ(s.MachineID, 21);
    EXPECT_EQ(s.MinimumArea, (tagAXISVALUES{0, -1.5, 0}));
    EXPECT_EQ(s.MaximumArea, (tagAXISVALUES{233.2, 156.6, 130}));
    EXPECT_EQ(s.Resolution, (tagAXISVALUES{0.005, 0.005, 0.0025}));
    EXPECT_EQ(s.MinimumSpeed, (tagAXISVALUES{0.1, 0.2, 0.3}));
    EXPECT_EQ(s.MaximumSpeed, (tagAXISVALUES{30, 31, 20}));
    EXPECT_EQ(s.MinimumSpindle, 3000);
    EXPECT_EQ(s.MaximumSpindle, 20000);
    EXPECT_DOUBLE_EQ(s.ShankDiameter, 6.35);
    EXPECT_EQ(s.NStocker, 4);
    EXPECT_EQ(machine.GetFilePath(), path);
    EXPECT_TRUE(m_messages.messages.empty());
}

struct FailureCase
{
    const char* name;
    QByteArray content;
    QString text; // message shown, after the bundle is loaded
};

TEST_F(MachineProfileTest, ReportsFailuresOnce)
{
    const QString named = Text(4032, QStringLiteral(" (Vesko)"));
    // The expected text depends on how far reading gets: a machine name stands in parentheses, a
    // well-formed profile without one gives empty parentheses, and a wrong root or broken XML
    // gives none. The root case changes the opening and closing tag alike, so that XML stays
    // well-formed.
    const FailureCase cases[] = {
        {"missing value", Machine("<NStocker>4</NStocker>", ""), named},
        {"empty value", Machine("<MinimumSpindle>3000</MinimumSpindle>", "<MinimumSpindle/>"), named},
        {"axis without Z", Machine("<Z>130</Z>", ""), named},
        {"axis missing", Machine("<Resolution><X>0.005</X><Y>0.005</Y><Z>0.0025</Z></Resolution>", ""), named},
        {"name missing", Machine("<MachineName>Vesko</MachineName>", ""), Text(4032, QStringLiteral(" ()"))},
        {"wrong root case", QByteArray(kMachine).replace("MachineProfile", "machineprofile"), Text(4032)},
        {"malformed", QByteArray(kMachine).replace("</MachineID>", ""), Text(4032)},
    };
    for (const FailureCase& c : cases)
        ExpectRefused(c.name, c.content, [](const QString& path) { return CMachineLib().Load(path); },
                      4032, c.text);
    // Drops what the cases above left, so that the next check sees the message for the absent file
    // alone.
    m_messages.messages.clear();
    CMachineLib missing;
    EXPECT_FALSE(missing.Load(Path(QStringLiteral("none.xml"))));
    EXPECT_EQ(m_messages.Ids(), std::vector<int>{4032});
}

TEST_F(MachineProfileTest, AxisValueMissingAChildStaysUnchanged)
{
    tagMACHINESPEC spec;
    // These values differ from the file's 233.2 and 156.6, so a half-stored axis would show.
    // Resolution is filled although the call returns false: a failed read can still have changed
    // the spec.
    spec.MaximumArea = {1, 2, 3};
    EXPECT_FALSE(ReadMachineProfile(Write(QStringLiteral("m.xml"), Machine("<Z>130</Z>", "")), spec));
    EXPECT_EQ(spec.MaximumArea, (tagAXISVALUES{1, 2, 3}));
    EXPECT_EQ(spec.Resolution, (tagAXISVALUES{0.005, 0.005, 0.0025}));
}

TEST_F(MachineProfileTest, NestedAxesAndOddIdsStillRead)
{
    QByteArray text = Machine("<MaximumArea><X>233.2</X><Y>156.6</Y><Z>130</Z></MaximumArea>",
                              "<MaximumArea><Axes><X>1</X><Y>2</Y><Z>3</Z></Axes></MaximumArea>");
    // Text that is no number reads as 0 and replaces the preset 5 without a message, whereas an
    // empty value gets a profile refused.
    text.replace("<MachineID>21</MachineID>", "<MachineID>model</MachineID>");
    tagMACHINESPEC spec;
    spec.MachineID = 5;
    EXPECT_TRUE(ReadMachineProfile(Write(QStringLiteral("m.xml"), text), spec));
    EXPECT_EQ(spec.MaximumArea, (tagAXISVALUES{1, 2, 3}));
    EXPECT_EQ(spec.MachineID, 0);
    EXPECT_TRUE(m_messages.messages.empty());
}

// A name longer than its field is refused rather than cut.
TEST_F(MachineProfileTest, OverlongNameIsRefused)
{
    // The limit lies between the two halves of this test: 128 characters are refused and leave the
    // name empty, 127 are accepted.
    const QByteArray name = QByteArray(128, 'N');
    tagMACHINESPEC spec;
    EXPECT_FALSE(ReadMachineProfile(
        Write(QStringLiteral("m.xml"), Machine("Vesko", name.constData())), spec));
    EXPECT_TRUE(spec.MachineName.isEmpty());
    EXPECT_EQ(m_messages.Ids(), std::vector<int>{4032});

    tagMACHINESPEC fits;
    EXPECT_TRUE(ReadMachineProfile(
        Write(QStringLiteral("m.xml"), Machine("Vesko", QByteArray(127, 'N').constData())), fits));
}

} // namespace
