#include "common/Constants.h"
#include "common/MessageIds.h"
#include "libraries/DataFolder.h"
#include "libraries/LibraryManager.h"
#include "libraries/ProfileCache.h"
#include "libraries/ProfileName.h"
#include "libraries/SaveTransaction.h"
#include "platform/FolderLock.h"
#include "tests/support/PrivateScheduler.h"
#include "tests/support/StartGate.h"

#include "tests/libraries/FileSystemQuirks.h"
#include "tests/libraries/NoHardLinks.h"
#include "tests/libraries/ProfileFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <csignal>
#include <ctime>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Records field by field in failure output.
void PrintTo(const tagTOOLSPEC& t, std::ostream* os)
{
    *os << QStringLiteral("%1 id %2 type %3 diameter %4 blade %5 length %6 flutes %7 tip %8/%9 show %10 drill %11")
               .arg(t.ToolName).arg(t.ToolID).arg(t.ToolType).arg(t.Diameter).arg(t.BladeLength).arg(t.EffectLength)
               .arg(t.Flute).arg(t.RadiusWidth).arg(t.RadiusAngle).arg(t.ToolShow).arg(t.DrillSpeed_Tobrin)
               .toStdString();
}

void PrintTo(const tagMATERIALPARAM& m, std::ostream* os)
{
    *os << QStringLiteral("%1 id %2/%3 hard %4 melt %5 rim %6 feed %7 factors %8 %9 %10 %11 dwell %12")
               .arg(m.MaterialName).arg(m.StringID).arg(m.MaterialID).arg(m.HardKey).arg(m.MeltKey).arg(m.RimSpeed)
               .arg(m.FeedPerFlute).arg(m.HardnessFactor).arg(m.ToolCorect).arg(m.ZCorrect).arg(m.Gradient)
               .arg(m.DwellTime).toStdString();
}

void PrintTo(const tagMILLPARAM& p, std::ostream* os)
{
    for (const tagMILLCONDITION* c : {&p.Rough, &p.Finish}) {
        *os << QStringLiteral("[%1 %2 %3 %4 %5 %6 %7]")
                   .arg(c->Spindle).arg(c->XYSpeed).arg(c->ZSpeed).arg(c->XYPitch).arg(c->ZPitch).arg(c->Allowance)
                   .arg(c->DwellTime).toStdString();
    }
}

namespace {

const QString kTobrin = QStringLiteral("Tobrin");
const QString kVesko = QStringLiteral("Vesko");

QByteArray MachineXml(const QString& name, int id)
{
    return QStringLiteral(R"(<?xml version="1.0"?>
<MachineProfile><LibraryVersion>1.0</LibraryVersion><MachineName>%1</MachineName><MachineID>%2</MachineID>
<MinimumArea><X>0</X><Y>0</Y><Z>-40</Z></MinimumArea><MaximumArea><X>200</X><Y>150</Y><Z>0</Z></MaximumArea>
<Resolution><X>0.01</X><Y>0.01</Y><Z>0.01</Z></Resolution><MinimumSpeed><X>0.1</X><Y>0.1</Y><Z>0.1</Z></MinimumSpeed>
<MaximumSpeed><X>15</X><Y>15</Y><Z>5</Z></MaximumSpeed><MinimumSpindle>3000</MinimumSpindle>
<MaximumSpindle>7000</MaximumSpindle><ShankDiameter>6</ShankDiameter><NStocker>1</NStocker></MachineProfile>)")
        .arg(name)
        .arg(id)
        .toUtf8();
}

tagMATERIALPARAM Material(const QString& name, int materialID, double rimSpeed = 100.0)
{
    tagMATERIALPARAM m;
    m.MaterialName = name;
    m.StringID = materialID == USER_MATERIAL_ID ? 0 : 2000;
    m.MaterialID = materialID;
    m.HardKey = 1;
    m.MeltKey = 1;
    m.RimSpeed = rimSpeed;
    m.FeedPerFlute = 0.1;
    return m;
}

tagTOOLSPEC Tool(const QString& name, int id, double diameter = 3.0)
{
    tagTOOLSPEC t;
    t.LibraryVersion = QStringLiteral("1.0");
    t.ToolName = name;
    t.ToolID = id;
    t.ToolType = TOOL_TYPE_STRAIGHT;
    t.Diameter = diameter;
    t.BladeLength = 5.0;
    t.EffectLength = 10.0;
    t.Flute = 2;
    t.ToolShow = 1;
    return t;
}

tagMILLPARAM Param(int spindle)
{
    return {{spindle, 600.0, 120.0, 1.0, 0.5, 0.2, 0.0}, {spindle, 400.0, 100.0, 0.5, 0.25, 0.0, 0.0}};
}

// A data folder with "Lib" and "User": two machines, their material libraries and two tools, on a
// file system without hard links, which no load or save ever tries.
class LibraryManagerTest : public ProfileTest
{
protected:
    void TearDown() override { EXPECT_EQ(CNoHardLinks::Calls(), 0); }

    CNoHardLinks m_noHardLinks;

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(Lib()));
        ASSERT_TRUE(QDir().mkpath(User()));
        Write(QStringLiteral("data/Lib/mcn_a.xml"), MachineXml(kVesko, 21)); // found before Tobrin
        Write(QStringLiteral("data/Lib/mcn_b.xml"), MachineXml(kTobrin, 11));
        WriteMaterials(Lib() + "/mtl_tobrin.xml", kTobrin, 11, {});
        WriteMaterials(Lib() + "/mtl_vesko.xml", kVesko, 21, {});
        WriteTool(Lib() + "/tol_a.xml", Tool("Flat A", 11, 3.0));
        WriteTool(Lib() + "/tol_b.xml", Tool("Flat B", 12, 6.0));
    }

    QString Data() const { return Path(QStringLiteral("data")); }
    QString Lib() const { return Data() + "/Lib"; }
    QString User() const { return Data() + "/User"; }

    static void WriteTool(const QString& path, const tagTOOLSPEC& tool)
    {
        ASSERT_TRUE(WriteToolProfile(path, tool)) << path.toStdString();
    }

    // A library with one shipped material (string 2000) and the given user materials.
    static void WriteMaterials(const QString& path, const QString& machineName, int machineID,
                               const QStringList& userMaterials)
    {
        tagMATERIALSPEC spec;
        spec.LibraryVersion = QStringLiteral("1.0");
        spec.MachineName = machineName;
        spec.MachineID = machineID;
        spec.MillingParamMap.emplace(QStringLiteral("11"), Material(QString(), 0));
        tagMATERIALPARAM harder = Material(QString(), 0, 80.0);
        harder.HardKey = 2;
        spec.MillingParamMap.emplace(QStringLiteral("12"), harder);
        spec.MaterialMap.emplace(CResourceModule::LoadString(2000), Material(CResourceModule::LoadString(2000), 1));
        for (const QString& name : userMaterials)
            spec.MaterialMap.emplace(name, Material(name, USER_MATERIAL_ID));
        ASSERT_TRUE(WriteMaterialProfile(path, spec)) << path.toStdString();
    }

    static void WriteMillParams(const QString& path, const QString& machineName, int machineID,
                                const std::map<QString, int>& spindleByKey)
    {
        tagMILLPARAMSPEC spec;
        spec.LibraryVersion = QStringLiteral("1.0");
        spec.MachineName = machineName;
        spec.MachineID = machineID;
        for (const auto& [key, spindle] : spindleByKey)
            spec.ParamMap.emplace(key, Param(spindle));
        ASSERT_TRUE(WriteMillParamProfile(path, spec));
    }

    // The roughing spindle speed of each entry of the condition file named file in "User".
    std::map<QString, int> Spindles(const QString& file) const
    {
        tagMILLPARAMSPEC spec;
        EXPECT_TRUE(ReadMillParamProfile(User() + "/" + file, spec));
        std::map<QString, int> keys;
        for (const auto& [key, param] : spec.ParamMap)
            keys[key] = param.Rough.Spindle;
        return keys;
    }

    static std::vector<int> ToolIDs(CLibraryManager& manager)
    {
        std::vector<int> ids;
        for (const CToolLib* tool : manager.ToolLibs())
            ids.push_back(tool->m_Spec.ToolID);
        return ids;
    }

    static QStringList Files(const QString& folder)
    {
        return QDir(folder).entryList(QDir::Files, QDir::Name);
    }

    // Every file below folder with a hash of its bytes.
    QMap<QString, QByteArray> Snapshot(const QString& folder)
    {
        QMap<QString, QByteArray> files;
        for (const QString& name : Files(folder))
            files.insert(name, QCryptographicHash::hash(ReadBytes(folder + "/" + name), QCryptographicHash::Sha256));
        return files;
    }

    CLibraryManager manager;
};

TEST(LibraryManagerInstance, OneInstanceUntilReset)
{
    CLibraryManager* first = CLibraryManager::GetInstance();
    EXPECT_EQ(CLibraryManager::GetInstance(), first);
    first->SetCurrentTool(9999, QStringLiteral("Mine"));
    CLibraryManager::ResetInstance();
    const CLibraryManager* fresh = CLibraryManager::GetInstance();
    EXPECT_EQ(fresh->GetCurrentToolID(), 11);
    EXPECT_EQ(fresh->GetCurrentToolName(), QString());
    CLibraryManager::ResetInstance();
}

// Real queues of the four models: each selects its machine, and the shipped profiles load for it
// through the data folder of the program without a single message.
TEST(LibraryManagerPrinters, DriverSelectsTheMachineAndShippedProfilesLoad)
{
    CLanguageBundleGuard bundle(1033);
    CRecordingMessageService messages;
    QTemporaryDir home;
    CEnvironmentGuard xdg("XDG_DATA_HOME", home.path().toUtf8());
    QString dataFolder;
    ASSERT_TRUE(CDataFolder().GetPath(QStringLiteral("Dravik"), dataFolder));

    CPrivateScheduler scheduler;
    ASSERT_TRUE(scheduler.Start()) << scheduler.Error().toStdString();
    for (const char* model : {"tobrin", "halvo", "vesko", "drumo"})
        ASSERT_TRUE(scheduler.AddQueue(QString::fromUtf8(model), CPrivateScheduler::ShippedPpd(QString::fromUtf8(model))))
            << scheduler.Error().toStdString();
    ASSERT_TRUE(scheduler.AddQueue(QStringLiteral("suffixed"), scheduler.PpdWithDriverName(DEVICE_NAME_VESKO + " II")));
    ASSERT_TRUE(scheduler.AddQueue(QStringLiteral("lower"), scheduler.PpdWithDriverName(DEVICE_NAME_VESKO.toLower())));

    const struct
    {
        const char* printer;
        int machineID;
    } cases[] = {
        {"vesko", 21}, {"suffixed", 11}, {"halvo", 12}, {"missing", 11},
        {"drumo", 101}, {"lower", 11}, {"tobrin", 11},
    };
    CLibraryManager manager;
    for (const auto& c : cases) {
        manager.SelectMachineByPrinter(QString::fromUtf8(c.printer));
        ASSERT_TRUE(manager.LoadLibraries(dataFolder)) << c.printer;
        ASSERT_NE(manager.GetCurrentMachine(), nullptr) << c.printer;
        EXPECT_EQ(manager.GetCurrentMachine()->m_Spec.MachineID, c.machineID) << c.printer;
        ASSERT_NE(manager.GetCurrentMaterialLib(), nullptr) << c.printer;
        EXPECT_EQ(manager.GetCurrentMaterialLib()->m_Spec.MachineID, c.machineID) << c.printer;
        EXPECT_EQ(manager.GetCurrentMillParamLib(), nullptr) << c.printer;
        ASSERT_NE(manager.GetCurrentTool(), nullptr) << c.printer;
        EXPECT_EQ(manager.GetCurrentTool()->m_Spec.ToolID, 11) << c.printer;
        EXPECT_EQ(manager.GetLargestToolDiameter(), 6.0);
    }
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(LibraryManagerTest, UserFilesReplaceShippedOnesByName)
{
    WriteMaterials(User() + "/mtl_a.xml", kTobrin, 11, {"Mine"});
    WriteMaterials(User() + "/mtl_b.xml", kTobrin, 11, {"Other"}); // same machine: the first found wins
    WriteMaterials(Lib() + "/mtl_tobrin2.xml", QStringLiteral("Tobrin 2"), 11, {});
    WriteTool(User() + "/tol_x.xml", Tool("Flat B", 12, 6.5));
    WriteTool(User() + "/tol_u1.xml", Tool("User Z", USER_TOOL_ID, 2.0));
    WriteTool(User() + "/tol_u0.xml", Tool("User Y", USER_TOOL_ID, 1.0));
    WriteTool(User() + "/tol_y.xml", Tool("Flat B", 12, 9.0)); // a second user file of one name

    ASSERT_TRUE(manager.LoadLibraries(Data()));
    EXPECT_TRUE(m_messages.messages.empty());

    std::vector<int> machineIDs;
    for (const CMachineLib* machine : manager.MachineLibs())
        machineIDs.push_back(machine->m_Spec.MachineID);
    EXPECT_EQ(machineIDs, (std::vector<int>{11, 21}));

    QStringList materialFiles;
    for (const CMaterialLib* lib : manager.MaterialLibs())
        materialFiles << QFileInfo(lib->GetFilePath()).fileName();
    EXPECT_EQ(materialFiles, (QStringList{"mtl_a.xml", "mtl_tobrin2.xml", "mtl_vesko.xml"}));
    EXPECT_EQ(manager.GetCurrentMaterialLib()->GetFilePath(), User() + "/mtl_a.xml");
    EXPECT_EQ(manager.GetCurrentMaterialLib()->GetMaterialMap().count(QStringLiteral("Mine")), 1u);
    EXPECT_EQ(manager.GetMaterialLibByMachineID(21)->GetMachineName(), kVesko);
    EXPECT_EQ(manager.GetMaterialLibByMachineID(12), nullptr);

    EXPECT_EQ(ToolIDs(manager), (std::vector<int>{11, 12, 9999, 9999}));
    const CToolLib* flatB = manager.ToolLibs()[1];
    EXPECT_EQ(flatB->GetFilePath(), User() + "/tol_x.xml");
    EXPECT_EQ(flatB->m_Spec.Diameter, 6.5);
    EXPECT_EQ(manager.FindToolIDByName(QStringLiteral("User Y")), 9999);
    EXPECT_EQ(manager.FindToolIDByName(QStringLiteral("flat b")), 0);

    EXPECT_EQ(manager.GetCurrentTool()->GetToolName(), QStringLiteral("Flat A"));
    manager.SetCurrentTool(9999, QStringLiteral("User Z"));
    ASSERT_NE(manager.GetCurrentTool(), nullptr);
    EXPECT_EQ(manager.GetCurrentTool()->GetToolName(), QStringLiteral("User Z"));
    manager.SetCurrentTool(9999, QStringLiteral("Nobody"));
    EXPECT_EQ(manager.GetCurrentTool(), nullptr);

    EXPECT_EQ(manager.GetLargestToolDiameter(), 6.5);
    EXPECT_EQ(ToolIDs(manager), (std::vector<int>{11, 12, 9999, 9999}));
}

TEST_F(LibraryManagerTest, NothingUsableEndsTheLoadWith1305)
{
    const auto remove = [this](const QString& name) { return [this, name] { QFile::remove(Lib() + "/" + name); }; };
    const auto writeLib = [this](const QString& name, const QByteArray& content) {
        return [this, name, content] { Write("data/Lib/" + name, content); };
    };
    const struct
    {
        const char* name;
        std::vector<std::function<void()>> changes;
        std::vector<int> ids;
    } cases[] = {
        {"no machine file", {remove("mcn_a.xml"), remove("mcn_b.xml")}, {1305}},
        {"no machine of the current id", {remove("mcn_b.xml")}, {1305}},
        {"no readable machine", {remove("mcn_a.xml"), writeLib("mcn_b.xml", "<MachineProfile/")}, {4032, 1305}},
        {"no shipped material file, a user one",
         {remove("mtl_tobrin.xml"), remove("mtl_vesko.xml"),
          [this] { WriteMaterials(User() + "/mtl_u.xml", kTobrin, 11, {}); }},
         {1305}},
        {"no material library of the current id", {remove("mtl_tobrin.xml")}, {1305}},
        {"no shipped tool file, a user one",
         {remove("tol_a.xml"), remove("tol_b.xml"), [this] { WriteTool(User() + "/tol_u.xml", Tool("U", 11)); }},
         {1305}},
        {"no readable tool", {writeLib("tol_a.xml", "x"), writeLib("tol_b.xml", "x")}, {4034, 4034, 1305}},
    };
    for (const auto& c : cases) {
        SetUp();
        for (const auto& change : c.changes)
            change();
        m_messages.messages.clear();
        CLibraryManager fresh;
        EXPECT_FALSE(fresh.LoadLibraries(Data())) << c.name;
        EXPECT_EQ(m_messages.Ids(), c.ids) << c.name;
        QDir(Data()).removeRecursively();
    }
}

TEST_F(LibraryManagerTest, WithoutToolElevenTheFirstToolInIdOrderIsCurrent)
{
    QFile::remove(Lib() + "/tol_a.xml");
    WriteTool(Lib() + "/tol_c.xml", Tool("Flat C", 20));
    ASSERT_TRUE(manager.LoadLibraries(Data()));
    EXPECT_TRUE(m_messages.messages.empty());
    EXPECT_EQ(manager.GetCurrentToolID(), 12);
    EXPECT_EQ(manager.GetCurrentTool()->GetToolName(), QStringLiteral("Flat B"));

    // The same with user tools only beside it: the name picks the user tool.
    QFile::remove(Lib() + "/tol_b.xml");
    QFile::remove(Lib() + "/tol_c.xml");
    WriteTool(Lib() + "/tol_u.xml", Tool("Shipped User", USER_TOOL_ID));
    CLibraryManager fresh;
    ASSERT_TRUE(fresh.LoadLibraries(Data()));
    EXPECT_EQ(fresh.GetCurrentTool()->GetToolName(), QStringLiteral("Shipped User"));
}

TEST_F(LibraryManagerTest, FirstSaveCreatesTheMachinesConditionFile)
{
    manager.SelectMachineByDriver(DEVICE_NAME_VESKO);
    ASSERT_TRUE(manager.LoadLibraries(Data()));
    ASSERT_EQ(manager.GetCurrentMillParamLib(), nullptr);

    ASSERT_TRUE(manager.SaveMillParam(QStringLiteral("Flat A"), QStringLiteral("Wood"), Param(5000)));
    ASSERT_TRUE(manager.SaveMillParam(QStringLiteral("Flat B"), QStringLiteral("Wood"), Param(6000)));
    ASSERT_TRUE(manager.SaveMillParam(QStringLiteral("Flat A"), QStringLiteral("Wood"), Param(7000)));
    EXPECT_EQ(Files(User()), QStringList{"mpr_vesko.xml"});
    EXPECT_EQ(manager.MillParamLibs().GetSize(), 1);

    tagMILLPARAMSPEC saved;
    ASSERT_TRUE(ReadMillParamProfile(User() + "/mpr_vesko.xml", saved));
    EXPECT_EQ(saved.LibraryVersion, QStringLiteral("1.0"));
    EXPECT_EQ(saved.MachineName, kVesko);
    EXPECT_EQ(saved.MachineID, 21);
    ASSERT_EQ(saved.ParamMap.size(), 2u);
    EXPECT_EQ(saved.ParamMap.at(QStringLiteral("Flat A,Wood")), Param(7000));

    // The next start finds the conditions of the machine.
    CLibraryManager next;
    next.SelectMachineByDriver(DEVICE_NAME_VESKO);
    ASSERT_TRUE(next.LoadLibraries(Data()));
    ASSERT_NE(next.GetCurrentMillParamLib(), nullptr);
    EXPECT_EQ(next.GetCurrentMillParamLib()->GetParamMap(), saved.ParamMap);
    EXPECT_TRUE(m_messages.messages.empty());
}

TEST_F(LibraryManagerTest, ConditionFileThatDidNotLoadIsNeverOverwritten)
{
    const QString path = Write(QStringLiteral("data/User/mpr_vesko.xml"), "<MillParamProfile><broken>");
    manager.SelectMachineByDriver(DEVICE_NAME_VESKO);
    ASSERT_TRUE(manager.LoadLibraries(Data()));
    EXPECT_EQ(m_messages.Ids(), std::vector<int>{4035});

    m_messages.messages.clear();
    EXPECT_FALSE(manager.SaveMillParam(QStringLiteral("Flat A"), QStringLiteral("Wood"), Param(5000)));
    EXPECT_EQ(m_messages.Ids(), std::vector<int>{4044});
    EXPECT_EQ(ReadBytes(path), QByteArray("<MillParamProfile><broken>"));
}

// Every save writes only a regular file inside "User": a link there, followed or dangling, is
// refused and left as it is, and nothing outside the data folder is written or created.
TEST_F(LibraryManagerTest, SavesNeverWriteThroughALink)
{
    const QString outside = Path(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    WriteTool(outside + "/mine.xml", Tool("Mine", USER_TOOL_ID));
    const QByteArray mine = ReadBytes(outside + "/mine.xml");
    ASSERT_TRUE(QFile::link(outside + "/mine.xml", User() + "/tol_Mine.xml"));
    ASSERT_TRUE(QFile::link(outside + "/created.xml", User() + "/mpr_vesko.xml"));
    manager.SelectMachineByDriver(DEVICE_NAME_VESKO);
    ASSERT_TRUE(manager.LoadLibraries(Data()));
    ASSERT_EQ(manager.FindToolIDByName(QStringLiteral("Mine")), USER_TOOL_ID); // read through the link
    for (CToolLib* tool : manager.ToolLibs()) {
        if (tool->GetToolName() == QStringLiteral("Mine"))
            tool->m_Spec.Diameter = 4.0; // changed in the tool dialog
    }

    m_messages.messages.clear();
    QStringList failed;
    EXPECT_FALSE(manager.SaveTools(&failed));
    EXPECT_EQ(failed, QStringList{"Mine"});
    EXPECT_FALSE(QFileInfo::exists(User() + "/tol_Flat A.xml")); // one save: nothing is written
    EXPECT_FALSE(manager.SaveMillParam(QStringLiteral("Flat A"), QStringLiteral("Wood"), Param(5000)));

    ASSERT_EQ(m_messages.Ids(), (std::vector<int>{MessageId::SaveInTheWay, MessageId::SaveInTheWay}));
    EXPECT_EQ(m_messages.messages[0].text, Text(MessageId::SaveInTheWay).replace("%s", User() + "/tol_Mine.xml"));
    EXPECT_EQ(m_messages.messages[1].text, Text(MessageId::SaveInTheWay).replace("%s", User() + "/mpr_vesko.xml"));
    EXPECT_EQ(ReadBytes(outside + "/mine.xml"), mine);
    EXPECT_EQ(QDir(outside).entryList(QDir::Files), QStringList{"mine.xml"});
    EXPECT_TRUE(QFileInfo(User() + "/tol_Mine.xml").isSymLink());
    EXPECT_TRUE(QFileInfo(User() + "/mpr_vesko.xml").isSymLink());
}

// A user file that did not load may still be mended: the saves of tools and material libraries
// never replace it (4044 naming it), and, being all or nothing, write no other file either.
TEST_F(LibraryManagerTest, UserFilesThatDidNotLoadAreNeverReplaced)
{
    WriteMaterials(Lib() + "/mtl_tobrin2.xml", QStringLiteral("Tobrin 2"), 11, {});
    const QByteArray brokenTool = "<ToolProfile><ToolName>Flat B</ToolName>";
    const QByteArray brokenMaterials = "<MaterialProfile><MachineName>Tobrin</MachineName>";
    Write(QStringLiteral("data/User/tol_Flat B.xml"), brokenTool);
    Write(QStringLiteral("data/User/mtl_tobrin.xml"), brokenMaterials);
    ASSERT_TRUE(manager.LoadLibraries(Data()));
    EXPECT_EQ(m_messages.Ids(), (std::vector<int>{4033, 4034}));

    m_messages.messages.clear();
    QStringList failedTools;
    EXPECT_FALSE(manager.SaveTools(&failedTools));
    EXPECT_EQ(failedTools, QStringList{"Flat B"});
    QStringList failedMaterials;
    EXPECT_FALSE(manager.SaveMaterialLibs(&failedMaterials));
    EXPECT_EQ(failedMaterials, QStringList{kTobrin});
    ASSERT_EQ(m_messages.Ids(), (std::vector<int>{4044, 4044}));
    EXPECT_EQ(m_messages.messages[0].text, Text(4044).replace("%s", User() + "/tol_Flat B.xml"));
    EXPECT_EQ(m_messages.messages[1].text, Text(4044).replace("%s", User() + "/mtl_tobrin.xml"));

    EXPECT_EQ(ReadBytes(User() + "/tol_Flat B.xml"), brokenTool);
    EXPECT_EQ(ReadBytes(User() + "/mtl_tobrin.xml"), brokenMaterials);
    EXPECT_EQ(Files(User()), (QStringList{"mtl_tobrin.xml", "tol_Flat B.xml"}));
    // The refused library still points at the shipped file, so the next save refuses again.
    EXPECT_EQ(manager.GetCurrentMaterialLib()->GetFilePath(), Lib() + "/mtl_tobrin.xml");
}

// A name whose file name would not fit the file system is refused up front; the longest that fits
// is written.
TEST_F(LibraryManagerTest, NamesTooLongForAFileNameAreRefused)
{
    ASSERT_TRUE(manager.LoadLibraries(Data()));
    const QString longest(MAX_PROFILE_NAME_BYTES, QLatin1Char('n'));
    const QString japanese = QString(83, QChar(0x5203)); // 249 bytes in UTF-8
    for (const QString& name : {longest, japanese, longest + QLatin1Char('n')}) {
        auto* tool = new CToolLib;
        tool->m_Spec = Tool(name, USER_TOOL_ID);
        manager.ToolLibs().Add(tool);
    }
    QStringList failed;
    EXPECT_FALSE(manager.SaveTools(&failed));
    EXPECT_EQ(failed, (QStringList{japanese, longest + QLatin1Char('n')}));
    EXPECT_EQ(m_messages.Ids(), (std::vector<int>{4008})); // the first refused name; failed has all
    EXPECT_FALSE(QFileInfo::exists(User() + "/tol_" + longest + ".xml"));
    for (int i = 0; i < 2; ++i) {
        delete manager.ToolLibs()[manager.ToolLibs().GetSize() - 1];
        manager.ToolLibs().RemoveAt(manager.ToolLibs().GetSize() - 1);
    }
    EXPECT_TRUE(manager.SaveTools());
    EXPECT_TRUE(QFileInfo::exists(User() + "/tol_" + longest + ".xml"));
    EXPECT_FALSE(manager.SaveMillParam(QStringLiteral("Flat A"), japanese, Param(1)));
}

// A failed write of saved conditions leaves the library in memory as its file has it: no new
// entry, no new file path; the next save writes only what was saved.
TEST_F(LibraryManagerTest, AFailedConditionSaveLeavesTheLibraryAsItWas)
{
    const QString old = User() + "/mpr_old.xml";
    WriteMillParams(old, kVesko, 21, {{"Flat A,Wood", 5000}});
    manager.SelectMachineByDriver(DEVICE_NAME_VESKO);
    ASSERT_TRUE(manager.LoadLibraries(Data()));
    const tagMILLPARAMSPEC loaded = manager.GetCurrentMillParamLib()->m_Spec;

    // A folder in place of the library's file: the writer refuses it.
    ASSERT_TRUE(QFile::remove(old));
    ASSERT_TRUE(QDir().mkdir(old));
    EXPECT_FALSE(manager.SaveMillParam(QStringLiteral("Flat B"), QStringLiteral("Wood"), Param(6000)));
    EXPECT_FALSE(manager.SaveMillParam(QStringLiteral("Flat A"), QStringLiteral("Wood"), Param(7000)));
    EXPECT_EQ(manager.GetCurrentMillParamLib()->m_Spec, loaded);

    // The file gone and "User" a plain file: the library would move to mpr_vesko.xml, and cannot.
    ASSERT_TRUE(QDir().rmdir(old));
    ASSERT_TRUE(QDir().rename(User(), User() + ".aside"));
    Write(QStringLiteral("data/User"), "");
    EXPECT_FALSE(manager.SaveMillParam(QStringLiteral("Flat B"), QStringLiteral("Wood"), Param(6000)));
    EXPECT_EQ(manager.GetCurrentMillParamLib()->m_Spec, loaded);
    EXPECT_EQ(m_messages.Ids(), std::vector<int>(3, MessageId::SaveInTheWay));

    ASSERT_TRUE(QFile::remove(User()));
    ASSERT_TRUE(QDir().rename(User() + ".aside", User()));
    ASSERT_TRUE(manager.SaveMillParam(QStringLiteral("Flat B"), QStringLiteral("Oak"), Param(8000)));
    tagMILLPARAMSPEC written;
    ASSERT_TRUE(ReadMillParamProfile(User() + "/mpr_vesko.xml", written));
    EXPECT_EQ(written.ParamMap, (CParamMap{{"Flat A,Wood", Param(5000)}, {"Flat B,Oak", Param(8000)}}));
    EXPECT_EQ(manager.GetCurrentMillParamLib()->GetParamMap(), written.ParamMap);
    EXPECT_EQ(manager.GetCurrentMillParamLib()->GetFilePath(), User() + "/mpr_vesko.xml");
}

// Names the rule refuses write nothing, wherever they come in; the names it accepts, shipped
// ones' neighbours in other scripts included, come back unchanged at the next start.
TEST_F(LibraryManagerTest, RefusedNamesWriteNothingAndAcceptedNamesReadBack)
{
    const QStringList refused = {
        QStringLiteral("Oak") + QChar(0xFFFF), QStringLiteral("Oak") + QChar(0xFFFE),
        QStringLiteral("Oak") + QChar(0xD800),  QStringLiteral("Oak\tdry"),
        QStringLiteral("Oak\ndry"),             QStringLiteral("Oak") + QChar(0x01),
        QStringLiteral(" Oak"),
    };
    const QStringList accepted = {
        QString::fromUtf8("\xC3\x89rable \xC3\xB1"),                          // accented
        QString::fromUtf8("\xE6\xA1\x9C\xE6\x9D\x90 2"),                 // Japanese
        QStringLiteral("Oak ") + QChar(0xD83C) + QChar(0xDF33),             // outside the BMP
        QStringLiteral("R&D 'x' ]]"),
    };
    // What the tool and material dialogs would hand over.
    const auto addNames = [](CLibraryManager& m, const QStringList& names) {
        CMaterialMap map = m.GetCurrentMaterialLib()->GetMaterialMap();
        for (const QString& name : names) {
            auto* tool = new CToolLib;
            tool->m_Spec = Tool(name, USER_TOOL_ID);
            ASSERT_TRUE(m.ToolLibs().Add(tool));
            map.emplace(name, Material(name, USER_MATERIAL_ID));
        }
        m.UpdateUserMaterials(map);
    };

    ASSERT_TRUE(manager.LoadLibraries(Data()));
    const QMap<QString, QByteArray> before = Snapshot(User());
    addNames(manager, refused);
    // Only the new tools are saved, as the tool dialog saves only what changed.
    const QSet<QString> newTools(refused.begin(), refused.end());
    QStringList failedTools;
    EXPECT_FALSE(manager.SaveTools(&failedTools, &newTools));
    EXPECT_EQ(failedTools, refused);
    EXPECT_EQ(m_messages.Ids(), (std::vector<int>{4018})); // one message for the one save
    m_messages.messages.clear();
    EXPECT_FALSE(manager.SaveMaterialLibs());
    EXPECT_EQ(m_messages.Ids().size(), 1u); // the library, once
    for (const QString& name : refused)
        EXPECT_FALSE(manager.SaveMillParam(QStringLiteral("Flat A"), name, Param(1))) << name.toStdString();
    EXPECT_EQ(manager.GetCurrentMillParamLib(), nullptr);
    EXPECT_EQ(Snapshot(User()), before);

    // The next start reads every profile; the accepted names are saved from there.
    m_messages.messages.clear();
    CLibraryManager next;
    ASSERT_TRUE(next.LoadLibraries(Data()));
    EXPECT_EQ(ToolIDs(next), (std::vector<int>{11, 12}));
    addNames(next, accepted);
    ASSERT_TRUE(next.SaveTools());
    ASSERT_TRUE(next.SaveMaterialLibs());
    for (const QString& name : accepted)
        ASSERT_TRUE(next.SaveMillParam(name, name, Param(2))) << name.toStdString();

    CLibraryManager reloaded;
    ASSERT_TRUE(reloaded.LoadLibraries(Data()));
    EXPECT_TRUE(m_messages.messages.empty());
    const CMaterialMap materials = reloaded.GetCurrentMaterialLib()->GetMaterialMap();
    for (const QString& name : accepted) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(reloaded.FindToolIDByName(name), USER_TOOL_ID);
        EXPECT_TRUE(materials.contains(name));
        EXPECT_TRUE(reloaded.GetCurrentMillParamLib()->GetParamMap().contains(name + QLatin1Char(',') + name));
    }
}

TEST_F(LibraryManagerTest, RenamesMoveTheRightKeys)
{
    WriteMaterials(User() + "/mtl_tobrin.xml", kTobrin, 11, {"Mine", "Pine"});
    WriteMillParams(User() + "/mpr_tobrin.xml", kTobrin, 11,
                    {{"Flat A,Mine", 1}, {"Flat A,Pine", 2}, {"Flat A,Elsewhere", 3}, {"Flat B,Mine", 4},
                     {"Flat B,Elsewhere", 5}});
    ASSERT_TRUE(manager.LoadLibraries(Data()));

    const auto saved = [this] {
        tagMILLPARAMSPEC spec;
        EXPECT_TRUE(ReadMillParamProfile(User() + "/mpr_tobrin.xml", spec));
        std::map<QString, int> spindles;
        for (const auto& [key, param] : spec.ParamMap)
            spindles[key] = param.Rough.Spindle;
        EXPECT_EQ(spec.ParamMap, manager.GetCurrentMillParamLib()->GetParamMap());
        return spindles;
    };

    // Flat A becomes Flat B: only with the current library's materials, replacing what Flat B had.
    ASSERT_TRUE(manager.RenameToolsInMillParams({{"Flat A", "Flat B", "", ""}}));
    EXPECT_EQ(saved(), (std::map<QString, int>{
                           {"Flat A,Elsewhere", 3}, {"Flat B,Mine", 1}, {"Flat B,Pine", 2}, {"Flat B,Elsewhere", 5}}));

    // Material Mine becomes Wax for every tool; a rename onto itself changes nothing.
    ASSERT_TRUE(manager.RenameMaterialsInMillParams({{"", "", "Mine", "Wax"}, {"", "", "Pine", "Pine"}}));
    EXPECT_EQ(saved(), (std::map<QString, int>{
                           {"Flat A,Elsewhere", 3}, {"Flat B,Wax", 1}, {"Flat B,Pine", 2}, {"Flat B,Elsewhere", 5}}));
    EXPECT_TRUE(m_messages.messages.empty());
}

TEST_F(LibraryManagerTest, UserMaterialsReachEveryLibraryOfTheMachine)
{
    WriteMaterials(Lib() + "/mtl_tobrin2.xml", QStringLiteral("Tobrin 2"), 11, {"Old"});
    WriteMaterials(User() + "/mtl_tobrin.xml", kTobrin, 11, {"Old", "Kept"});
    const QMap<QString, QByteArray> shipped = Snapshot(Lib());
    ASSERT_TRUE(manager.LoadLibraries(Data()));

    // The dialog drops Old, moves Kept to a harder class and adds two materials.
    CMaterialMap edited = manager.GetCurrentMaterialLib()->GetMaterialMap();
    edited.erase(QStringLiteral("Old"));
    edited.at(QStringLiteral("Kept")).HardKey = 2;
    edited.emplace(QStringLiteral("New 1"), Material(QStringLiteral("New 1"), USER_MATERIAL_ID));
    edited.emplace(QStringLiteral("New 2"), Material(QStringLiteral("New 2"), USER_MATERIAL_ID));
    manager.UpdateUserMaterials(edited);
    ASSERT_TRUE(manager.SaveMaterialLibs());

    const QString foam = CResourceModule::LoadString(2000);
    for (const char* file : {"mtl_tobrin.xml", "mtl_tobrin2.xml"}) {
        tagMATERIALSPEC spec;
        ASSERT_TRUE(ReadMaterialProfile(User() + "/" + file, spec, {})) << file;
        QStringList names;
        for (const auto& [name, material] : spec.MaterialMap)
            names << name;
        EXPECT_EQ(names, (QStringList{foam, "Kept", "New 1", "New 2"})) << file;
        EXPECT_EQ(spec.MaterialMap.at(QStringLiteral("Kept")).HardKey, 2) << file;
        EXPECT_EQ(spec.MaterialMap.at(QStringLiteral("Kept")).RimSpeed, 80.0) << file;
    }
    for (const CMaterialLib* lib : manager.MaterialLibs()) {
        if (lib->m_Spec.MachineID == 11) {
            EXPECT_TRUE(lib->GetFilePath().startsWith(User() + "/")) << lib->GetFilePath().toStdString();
        }
    }
    EXPECT_EQ(manager.GetMaterialLibByMachineID(21)->GetMaterialMap().size(), 1u);
    EXPECT_FALSE(QFile::exists(User() + "/mtl_vesko.xml")); // another machine is not written
    EXPECT_EQ(Snapshot(Lib()), shipped);
    EXPECT_TRUE(m_messages.messages.empty());
}

TEST_F(LibraryManagerTest, SaveToolsRemovesOnlyFilesOfRemovedOrRenamedTools)
{
    WriteTool(User() + "/tol_gone.xml", Tool("Gone", USER_TOOL_ID));
    WriteTool(User() + "/tol_mine.xml", Tool("Mine", USER_TOOL_ID));
    WriteTool(User() + "/tol_zcopy.xml", Tool("Mine", USER_TOOL_ID)); // skipped: name already loaded
    Write(QStringLiteral("data/User/tol_broken.xml"), "<ToolProfile>");  // fails to load
    Write(QStringLiteral("data/User/tolnotes.xml"), "notes");
    const QMap<QString, QByteArray> shipped = Snapshot(Lib());
    ASSERT_TRUE(manager.LoadLibraries(Data()));
    EXPECT_EQ(m_messages.Ids(), std::vector<int>{4034});

    // The tool dialog removes Gone and renames Mine to Yours, pointing it at the new file.
    CToolLibArray edited;
    for (const CToolLib* tool : manager.ToolLibs()) {
        if (tool->GetToolName() == QStringLiteral("Gone"))
            continue;
        auto* copy = new CToolLib;
        copy->CopySpec(*tool);
        if (copy->GetToolName() == QStringLiteral("Mine")) {
            copy->m_Spec.ToolName = QStringLiteral("Yours");
            copy->m_Spec.FilePath = User() + "/tol_Yours.xml";
        }
        edited.Add(copy);
    }
    manager.ReplaceTools(edited);
    edited.DeleteAll();
    manager.ReplaceTools(manager.ToolLibs()); // its own tools: kept as they are
    ASSERT_TRUE(manager.SaveTools());

    EXPECT_EQ(Files(User()), (QStringList{"tol_Flat A.xml", "tol_Flat B.xml", "tol_Yours.xml", "tol_broken.xml",
                                          "tol_zcopy.xml", "tolnotes.xml"}));
    EXPECT_EQ(Snapshot(Lib()), shipped);

    // Saving again keeps the written copies of shipped tools, which no record points at.
    ASSERT_TRUE(manager.SaveTools());
    EXPECT_EQ(Files(User()).size(), 6);

    // The next start has the renamed tool and no removed one; user copies replace shipped tools.
    CLibraryManager next;
    ASSERT_TRUE(next.LoadLibraries(Data()));
    EXPECT_EQ(next.FindToolIDByName(QStringLiteral("Yours")), 9999);
    EXPECT_EQ(next.FindToolIDByName(QStringLiteral("Gone")), 0);
    EXPECT_EQ(next.ToolLibs()[0]->GetFilePath(), User() + "/tol_Flat A.xml");
}

TEST_F(LibraryManagerTest, NamesThatLeaveTheUserFolderAreRefused)
{
    WriteTool(User() + "/tol_evil.xml", Tool("../../evil", USER_TOOL_ID));
    WriteMaterials(User() + "/mtl_tobrin.xml", kTobrin, 11, {"a/b", "Fine"});
    ASSERT_TRUE(manager.LoadLibraries(Data()));
    EXPECT_EQ(m_messages.Ids(), (std::vector<int>{4033, 4034}));
    EXPECT_EQ(m_messages.messages[1].text, Text(4034, " (../../evil)"));
    EXPECT_EQ(manager.FindToolIDByName(QStringLiteral("../../evil")), 0);
    EXPECT_EQ(manager.GetCurrentMaterialLib()->GetMaterialMap().count(QStringLiteral("a/b")), 0u);
    EXPECT_EQ(manager.GetCurrentMaterialLib()->GetMaterialMap().count(QStringLiteral("Fine")), 1u);

    // The user copy of a tool the dialog removed must survive a save that refuses a name.
    ASSERT_TRUE(manager.SaveTools());
    const QStringList before = Files(User());
    ASSERT_EQ(manager.ToolLibs()[1]->GetToolName(), QStringLiteral("Flat B"));
    delete manager.ToolLibs()[1];
    manager.ToolLibs().RemoveAt(1);
    for (const char* name : {"../x", "..", "a\\b", "sub/x", "a,b", "tab\tx"}) {
        auto* bad = new CToolLib;
        bad->m_Spec = Tool(QString::fromUtf8(name), USER_TOOL_ID);
        manager.ToolLibs().Add(bad);
    }
    m_messages.messages.clear();
    QStringList failed;
    EXPECT_FALSE(manager.SaveTools(&failed));
    EXPECT_EQ(failed, (QStringList{"../x", "..", "a\\b", "sub/x", "a,b", "tab\tx"}));
    EXPECT_EQ(m_messages.Ids(), (std::vector<int>{4025})); // one failed save, one message: the first refusal
    EXPECT_EQ(Files(User()), before);
    EXPECT_EQ(Files(Data()), QStringList());

    EXPECT_FALSE(manager.SaveMillParam(QStringLiteral("a,b"), QStringLiteral("Wood"), Param(1)));
    EXPECT_FALSE(manager.SaveMillParam(QStringLiteral("Flat A"), QStringLiteral("../Wood"), Param(1)));
    EXPECT_FALSE(QFile::exists(User() + "/mpr_tobrin.xml"));
}

TEST_F(LibraryManagerTest, UnwritableUserFolderFailsEverySaveAndLeavesLibAlone)
{
    WriteTool(User() + "/tol_mine.xml", Tool("Mine", USER_TOOL_ID));
    ASSERT_TRUE(manager.LoadLibraries(Data()));
    const QMap<QString, QByteArray> shipped = Snapshot(Lib());
    // A file in place of the folder: nothing can be written there, even by the superuser.
    ASSERT_TRUE(QDir(User()).removeRecursively());
    Write(QStringLiteral("data/User"), "not a folder");
    m_messages.messages.clear();

    // Mine, unchanged here and its file gone, counts as removed elsewhere: it is not written.
    QStringList failedTools;
    EXPECT_FALSE(manager.SaveTools(&failedTools));
    EXPECT_EQ(failedTools, (QStringList{"Flat A", "Flat B"}));
    QStringList failedMaterials;
    EXPECT_FALSE(manager.SaveMaterialLibs(&failedMaterials));
    EXPECT_EQ(failedMaterials, QStringList{kTobrin});
    EXPECT_FALSE(manager.SaveMillParam(QStringLiteral("Flat A"), QStringLiteral("Wood"), Param(1)));
    EXPECT_EQ(m_messages.Ids(), std::vector<int>(3, MessageId::SaveInTheWay)); // one for each failed save
    EXPECT_EQ(m_messages.messages[2].text, Text(MessageId::SaveInTheWay).replace("%s", User() + "/mpr_tobrin.xml"));
    // The conditions that were not written are not held either: no library was made for them.
    EXPECT_EQ(manager.GetCurrentMillParamLib(), nullptr);
    EXPECT_TRUE(manager.MillParamLibs().IsEmpty());
    EXPECT_EQ(Snapshot(Lib()), shipped);
    EXPECT_EQ(ReadBytes(User()), QByteArray("not a folder"));
}

// A save cut off in "User" that stays undone is said once by the start, naming what is in the
// way, the journal that cannot be read, or the files no journal accounts for; the start goes on
// with the files as they stand, and saves are refused while the cause stays.
TEST_F(LibraryManagerTest, TheStartSaysOnceWhatKeepsACutOffSaveUndone)
{
    WriteTool(User() + "/tol_mine.xml", Tool("Mine", USER_TOOL_ID));
    const QString journal = User() + "/.save-journal";
    const struct
    {
        const char* what;
        const char* file;   // of "User", left by the cut-off save
        QByteArray content;
        int openError;      // of that file, 0 when it opens
        int id;
        QString said;
    } cases[] = {
        {"a damaged journal", ".save-journal", "save-journal 2\nnot an entry\nend 1\n", 0, 4045,
         Text(4045).replace("%s", journal)},
        {"a journal the system does not let be read", ".save-journal", "save-journal 2\nend 0\n", EACCES,
         MessageId::JournalUnreadable, Text(MessageId::JournalUnreadable).replace("%s", journal)},
        {"an old copy no journal accounts for", ".old-1-2", "old content", 0, MessageId::LeftoversKept,
         Text(MessageId::LeftoversKept).arg(User(), ".old-1-2")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& name : QDir(User()).entryList({".save-journal", ".old-*"}, QDir::Files | QDir::Hidden))
            ASSERT_TRUE(QFile::remove(User() + "/" + name));
        Write(QStringLiteral("data/User/") + c.file, c.content);
        const QMap<QString, QByteArray> before = Snapshot(User());
        m_messages.messages.clear();
        {
            std::optional<CFailingCall> unreadable;
            if (c.openError)
                unreadable.emplace(CFailingCall::Call::Open, c.openError, QFile::encodeName(User()).toStdString(), c.file);
            CLibraryManager m;
            ASSERT_TRUE(m.LoadLibraries(Data()));
            EXPECT_EQ(m.FindToolIDByName(QStringLiteral("Mine")), USER_TOOL_ID);
            EXPECT_FALSE(m.SaveMillParam(QStringLiteral("Mine"), QStringLiteral("Wood"), Param(1)));
        }
        ASSERT_EQ(m_messages.Ids(), (std::vector<int>{c.id, c.id})); // the start, then the save refused
        EXPECT_EQ(m_messages.messages[0].text, c.said);
        EXPECT_EQ(m_messages.messages[1].text, c.said);
        EXPECT_EQ(Snapshot(User()), before);
    }
}

// A copy stopped while it holds the folder (Ctrl+Z), by flock or by its owner record, is named
// once at the start, which goes on, and once by each save, which writes nothing beside it: the
// copy (computer and process), the file by which it holds the folder and what to do, never 4037.
// Once it goes on and gives the folder back, saves go through.
TEST_F(LibraryManagerTest, AStoppedCopyHoldingTheFolderIsNamedAtStartAndAtASave)
{
    // Waits short enough for a test; a stopped copy left by a failed check is ended.
    struct CShortWaits
    {
        CShortWaits() { CFolderLock::SetUsualWaitForTests(100); }
        ~CShortWaits() { CFolderLock::SetUsualWaitForTests(0); }
    } shortWaits;
    struct CStoppedCopy
    {
        pid_t pid = 0;
        ~CStoppedCopy()
        {
            if (pid > 0 && kill(pid, SIGKILL) == 0)
                waitpid(pid, nullptr, 0);
        }
    };
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    const QStringList parts = Text(MessageId::FolderInUse).split(QLatin1Char('|'));
    ASSERT_EQ(parts.size(), 5);
    for (const bool withFileLocks : {true, false}) {
        SCOPED_TRACE(withFileLocks ? "with flock" : "without flock");
        std::optional<CNoFileLocks> noFileLocks;
        if (!withFileLocks)
            noFileLocks.emplace();
        CStoppedCopy stopped;
        const pid_t holder = stopped.pid = fork();
        if (holder == 0) {
            {
                const CFolderLock lock(QFile::encodeName(User()).toStdString());
                raise(SIGSTOP);
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(holder, &status, WUNTRACED), holder);
        ASSERT_TRUE(WIFSTOPPED(status));
        const QString file = User() + (withFileLocks ? "/.lock" : "/.lock-owner");
        const QString said = parts[0].arg(file, QString::fromLocal8Bit(host), QString::number(holder)) + "\n\n" +
                             (withFileLocks ? parts[3] : parts[2].arg(file));

        m_messages.messages.clear();
        EXPECT_TRUE(manager.LoadLibraries(Data()));
        ASSERT_EQ(m_messages.Ids(), std::vector<int>{MessageId::FolderInUse});
        EXPECT_EQ(m_messages.messages[0].text, said);

        m_messages.messages.clear();
        EXPECT_FALSE(manager.SaveMillParam(QStringLiteral("Flat A"), QStringLiteral("Wood"), Param(5000)));
        ASSERT_EQ(m_messages.Ids(), std::vector<int>{MessageId::FolderInUse});
        EXPECT_EQ(m_messages.messages[0].text, said);
        m_messages.messages.clear();
        {
            CSaveTransaction files;
            EXPECT_FALSE(files.Write(User() + "/tol_x.xml", "x", {}));
            EXPECT_FALSE(files.Commit());
        }
        EXPECT_EQ(m_messages.Ids(), std::vector<int>{MessageId::FolderInUse});
        EXPECT_EQ(Files(User()), QStringList{});

        kill(holder, SIGCONT);
        ASSERT_EQ(waitpid(holder, &status, 0), holder);
        stopped.pid = 0;
        m_messages.messages.clear();
        EXPECT_TRUE(manager.SaveMillParam(QStringLiteral("Flat A"), QStringLiteral("Wood"), Param(5000)));
        EXPECT_EQ(m_messages.Ids(), std::vector<int>{});
        EXPECT_EQ(Files(User()), QStringList{"mpr_tobrin.xml"});
        QFile::remove(User() + "/mpr_tobrin.xml");
    }
}

// A tool save on a folder that gives each spelling its own node (a FUSE mount of a disk that
// ignores case) probes the folder with a file of its own before its journal stands. A copy killed
// as it removes the probe leaves it: it holds nothing of the user's, so the next start and save
// say nothing, and it goes.
TEST_F(LibraryManagerTest, ACopyKilledAtTheCaseProbeBlocksNoLaterSave)
{
    WriteTool(User() + "/tol_mine.xml", Tool("Mine", USER_TOOL_ID));
    const std::string user = QFile::encodeName(User()).toStdString();
    const CCaseInsensitiveFolder folder(user, CCaseInsensitiveFolder::Letters::All,
                                        CCaseInsensitiveFolder::Nodes::OnePerSpelling);
    ASSERT_TRUE(manager.LoadLibraries(Data()));
    const pid_t copy = fork();
    if (copy == 0) {
        const CFailingCall killed(CFailingCall::Call::Unlink, CFailingCall::KILLED, user, ".tmp-*");
        manager.SaveTools();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(copy, &status, 0), copy);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const auto hidden = [&] { return QDir(User()).entryList({".*"}, QDir::Files | QDir::Hidden, QDir::Name); };
    ASSERT_EQ(hidden().size(), 2); // the probe, with no journal, beside the lock file
    ASSERT_TRUE(hidden()[1].startsWith(".tmp-")) << hidden().join(' ').toStdString();

    m_messages.messages.clear();
    CLibraryManager next;
    ASSERT_TRUE(next.LoadLibraries(Data()));
    EXPECT_TRUE(next.SaveTools());
    EXPECT_EQ(m_messages.Ids(), std::vector<int>{});
    EXPECT_EQ(hidden(), QStringList{".lock"});
    CLibraryManager fresh;
    ASSERT_TRUE(fresh.LoadLibraries(Data()));
    EXPECT_EQ(fresh.FindToolIDByName(QStringLiteral("Mine")), USER_TOOL_ID);
}

// Something other than a folder in place of "User" is said once at the start, as what it is: no
// save was cut off there, and what the lists lack is not there to be listed.
TEST_F(LibraryManagerTest, SomethingElseInPlaceOfTheUserFolderIsSaidOnceAtTheStart)
{
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "a file");
        QFile::remove(User());
        ASSERT_TRUE(QDir(User()).removeRecursively());
        if (fifo)
            ASSERT_EQ(mkfifo(QFile::encodeName(User()).constData(), 0600), 0);
        else
            Write(QStringLiteral("data/User"), "not a folder");
        m_messages.messages.clear();
        CLibraryManager m;
        ASSERT_TRUE(m.LoadLibraries(Data()));
        ASSERT_EQ(m_messages.Ids(), std::vector<int>{MessageId::NotAFolder});
        EXPECT_EQ(m_messages.messages[0].text, Text(MessageId::NotAFolder).replace("%s", User()));
    }
}

// The tools of manager as the tool dialog hands them back after edit changed them.
void EditTools(const CLibraryManager& manager, CToolLibArray& edited, const std::function<void(tagTOOLSPEC&)>& edit)
{
    for (const CToolLib* tool : const_cast<CLibraryManager&>(manager).ToolLibs()) {
        auto* copy = new CToolLib;
        copy->CopySpec(*tool);
        edit(copy->m_Spec);
        edited.Add(copy);
    }
}

void RenameTool(tagTOOLSPEC& spec, const QString& from, const QString& to)
{
    if (spec.ToolName != from)
        return;
    spec.ToolName = to;
    spec.FilePath = QFileInfo(spec.FilePath).path() + "/tol_" + to + ".xml";
}

// An editor's OK that fails for one cause changes no file and no record and says so; once the
// cause is gone the same OK succeeds, and the next start finds what it saved.
TEST_F(LibraryManagerTest, AFailedEditorOkChangesNothingAndTheSameOkLaterSucceeds)
{
    const QString foam = CResourceModule::LoadString(2000);
    const QString mineFoam = "Mine," + foam;
    WriteMaterials(Lib() + "/mtl_tobrin2.xml", QStringLiteral("Tobrin 2"), 11, {});
    const auto renameMine = [](const CLibraryManager& m, CToolLibArray& edited) {
        EditTools(m, edited, [](tagTOOLSPEC& t) { RenameTool(t, "Mine", "Yours"); });
    };
    const auto saveTools = [](const std::function<void(const CLibraryManager&, CToolLibArray&)>& edit) {
        return [edit](CLibraryManager& m) {
            CToolLibArray edited;
            edit(m, edited);
            const bool saved = m.SaveToolEdits(edited, {{"Mine", "Yours", "", ""}});
            edited.DeleteAll();
            return saved;
        };
    };
    const auto renamedWithConditions = [&](CLibraryManager& next) {
        EXPECT_EQ(next.FindToolIDByName("Yours"), USER_TOOL_ID);
        EXPECT_EQ(next.FindToolIDByName("Mine"), 0);
        EXPECT_EQ(next.GetCurrentMillParamLib()->GetParamMap().count("Yours," + foam), 1u);
        EXPECT_EQ(next.GetCurrentMillParamLib()->GetParamMap().count(mineFoam), 0u);
    };
    struct Case
    {
        const char* what;
        QString blocked; // a folder stands in place of this file of "User" during the first OK
        CSaveTransaction::Fault fault;
        std::function<bool(CLibraryManager&)> ok;
        std::function<void(CLibraryManager&)> saved;
    };
    const Case cases[] = {
        {"the conditions of a renamed tool cannot be written", "mpr_tobrin.xml", {}, saveTools(renameMine),
         renamedWithConditions},
        {"another changed tool cannot be written", "tol_Other.xml", {},
         saveTools([](const CLibraryManager& m, CToolLibArray& edited) {
             EditTools(m, edited, [](tagTOOLSPEC& t) {
                 RenameTool(t, "Mine", "Yours");
                 if (t.ToolName == "Other")
                     t.Diameter = 4.0;
             });
         }),
         [&](CLibraryManager& next) {
             renamedWithConditions(next);
             EXPECT_EQ(next.ToolLibs().FindFirst([](const CToolLib& t) { return t.GetToolName() == "Other"; })->m_Spec.Diameter, 4.0);
         }},
        {"the old file of a renamed tool cannot be removed", "tol_Mine.xml", {}, saveTools(renameMine),
         renamedWithConditions},
        {"the moved conditions cannot be put in place", QString(),
         [](CSaveTransaction::Step step, const QString& path) {
             return step == CSaveTransaction::Step::Commit && path.endsWith("/mpr_tobrin.xml");
         },
         saveTools(renameMine), renamedWithConditions},
        {"the old file of a renamed tool cannot be removed at the end", QString(),
         [](CSaveTransaction::Step step, const QString& path) {
             return step == CSaveTransaction::Step::Commit && path.endsWith("/tol_Mine.xml");
         },
         saveTools(renameMine), renamedWithConditions},
        {"the second material library of the machine cannot be written", "mtl_tobrin2.xml", {},
         [](CLibraryManager& m) {
             CMaterialMap edited = m.GetCurrentMaterialLib()->GetMaterialMap();
             edited.emplace(QStringLiteral("Wax"), Material(QStringLiteral("Wax"), USER_MATERIAL_ID));
             return m.SaveMaterialEdits(edited, {});
         },
         [](CLibraryManager& next) {
             int libraries = 0;
             for (const CMaterialLib* lib : next.MaterialLibs()) {
                 if (lib->m_Spec.MachineID == 11) {
                     ++libraries;
                     EXPECT_EQ(lib->GetMaterialMap().count(QStringLiteral("Wax")), 1u) << lib->GetMachineName().toStdString();
                 }
             }
             EXPECT_EQ(libraries, 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir(User()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(User()));
        WriteTool(User() + "/tol_Mine.xml", Tool("Mine", USER_TOOL_ID));
        WriteTool(User() + "/tol_Other.xml", Tool("Other", USER_TOOL_ID));
        WriteMillParams(User() + "/mpr_tobrin.xml", kTobrin, 11, {{mineFoam, 1}});
        CLibraryManager m;
        ASSERT_TRUE(m.LoadLibraries(Data()));
        const QMap<QString, QByteArray> before = Snapshot(User());
        const QStringList tools = [&m] {
            QStringList names;
            for (const CToolLib* tool : m.ToolLibs())
                names << tool->GetToolName() + " " + tool->GetFilePath();
            return names;
        }();
        const CMaterialMap materials = m.GetCurrentMaterialLib()->GetMaterialMap();
        const QString blocked = User() + "/" + c.blocked;
        const QString aside = Path("aside");
        if (!c.blocked.isEmpty()) {
            if (QFileInfo::exists(blocked)) {
                ASSERT_TRUE(QFile::rename(blocked, aside));
            }
            ASSERT_TRUE(QDir().mkpath(blocked + "/inside"));
        }
        CSaveTransaction::SetFaultForTests(c.fault);
        m_messages.messages.clear();

        EXPECT_FALSE(c.ok(m));
        CSaveTransaction::SetFaultForTests({});
        // Something in the way of a file, or the failing device the fault stands for.
        EXPECT_EQ(m_messages.Ids(), std::vector<int>{c.blocked.isEmpty() ? MessageId::SaveIoError : MessageId::SaveInTheWay});
        if (!c.blocked.isEmpty()) {
            ASSERT_TRUE(QDir(blocked).removeRecursively());
            if (QFileInfo::exists(aside)) {
                ASSERT_TRUE(QFile::rename(aside, blocked));
            }
        }
        EXPECT_EQ(Snapshot(User()), before);
        QStringList toolsNow;
        for (const CToolLib* tool : m.ToolLibs())
            toolsNow << tool->GetToolName() + " " + tool->GetFilePath();
        EXPECT_EQ(toolsNow, tools);
        EXPECT_EQ(m.GetCurrentMaterialLib()->GetMaterialMap(), materials);
        EXPECT_EQ(m.GetCurrentMillParamLib()->GetParamMap().count(mineFoam), 1u);

        // The cause is gone: the same OK succeeds.
        EXPECT_TRUE(c.ok(m));
        CLibraryManager next;
        ASSERT_TRUE(next.LoadLibraries(Data()));
        c.saved(next);
        EXPECT_EQ(Files(User()).filter(QRegularExpression("^\\.")), QStringList());
    }
}

// A file or folder a save must read and that the system does not let it read (ENOSPC, EIO or EPERM
// at its open, read or listing) fails the save with the message of that error, naming it; nothing
// changes on disk or in memory. Above all a tool rename or removal whose look at the old tool file
// fails never ends with both names, or with the removed tool back, at the next start.
TEST_F(LibraryManagerTest, AFileASaveMustReadAndCannotFailsTheSaveAndChangesNothing)
{
    const QString foam = CResourceModule::LoadString(2000);
    WriteTool(User() + "/tol_FA.xml", Tool("FA", USER_TOOL_ID));
    WriteMaterials(User() + "/mtl_tobrin.xml", kTobrin, 11, {"Oak"});
    WriteMillParams(User() + "/mpr_tobrin.xml", kTobrin, 11, {{"FA," + foam, 1}});
    const auto toolOk = [](const std::function<bool(tagTOOLSPEC&)>& edit, const CUserModParamArray& renames) {
        return [=](CLibraryManager& m) {
            CToolLibArray edited;
            for (const CToolLib* tool : m.ToolLibs()) {
                auto copy = std::make_unique<CToolLib>();
                copy->CopySpec(*tool);
                if (edit(copy->m_Spec) && edited.Add(copy.get()))
                    copy.release();
            }
            const bool saved = m.SaveToolEdits(edited, renames);
            edited.DeleteAll();
            return saved;
        };
    };
    const std::function<bool(CLibraryManager&)> renameFa = toolOk(
        [](tagTOOLSPEC& t) {
            RenameTool(t, "FA", "FB");
            return true;
        },
        {{"FA", "FB", "", ""}});
    const std::function<bool(CLibraryManager&)> removeFa = toolOk([](tagTOOLSPEC& t) { return t.ToolName != "FA"; }, {});
    const std::function<bool(CLibraryManager&)> addWax = [](CLibraryManager& m) {
        CMaterialMap edited = m.GetCurrentMaterialLib()->GetMaterialMap();
        edited.emplace(QStringLiteral("Wax"), Material(QStringLiteral("Wax"), USER_MATERIAL_ID));
        return m.SaveMaterialEdits(edited, {});
    };
    const std::function<bool(CLibraryManager&)> saveConditions = [](CLibraryManager& m) {
        return m.SaveMillParam(QStringLiteral("FA"), QStringLiteral("Oak"), Param(2));
    };
    using Call = CFailingCall::Call;
    const struct
    {
        const char* what;
        Call call;
        const char* pattern; // of the entries of "User" whose call fails
        int after;           // entries a listing gives before it fails
        const std::function<bool(CLibraryManager&)>& save;
        QString named;
    } cases[] = {
        {"a rename's look at the old tool file", Call::Open, "tol_FA.xml", 0, renameFa, User() + "/tol_FA.xml"},
        {"a rename's read of the old tool file", Call::Read, "tol_FA.xml", 0, renameFa, User() + "/tol_FA.xml"},
        {"a removal's look at the tool file", Call::Open, "tol_FA.xml", 0, removeFa, User() + "/tol_FA.xml"},
        {"the conditions a rename moves", Call::Open, "mpr_tobrin.xml", 0, renameFa, User() + "/mpr_tobrin.xml"},
        {"the listing of the conditions a rename moves", Call::OpenDir, "*", 0, renameFa, User()},
        {"a listing of them cut off", Call::ReadDir, "*", 1, renameFa, User()},
        {"the material library merged into", Call::Open, "mtl_tobrin.xml", 0, addWax, User() + "/mtl_tobrin.xml"},
        {"the conditions merged into", Call::Open, "mpr_tobrin.xml", 0, saveConditions, User() + "/mpr_tobrin.xml"},
    };
    const struct
    {
        int error;
        int id;
    } errors[] = {{ENOSPC, MessageId::SaveDiskFull}, {EIO, MessageId::SaveIoError}, {EPERM, MessageId::SaveNotPermitted}};
    const auto toolsOf = [](CLibraryManager& m) {
        QStringList tools;
        for (const CToolLib* tool : m.ToolLibs())
            tools << tool->GetToolName() + " " + tool->GetFilePath();
        return tools;
    };
    const QMap<QString, QByteArray> before = Snapshot(User());
    for (const auto& c : cases) {
        for (const auto& e : errors) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::strerror(e.error));
            CLibraryManager m;
            ASSERT_TRUE(m.LoadLibraries(Data()));
            const QStringList tools = toolsOf(m);
            const CMaterialMap materials = m.GetCurrentMaterialLib()->GetMaterialMap();
            const CParamMap conditions = m.GetCurrentMillParamLib()->GetParamMap();
            m_messages.messages.clear();
            bool saved = true;
            {
                const CFailingCall failing(c.call, e.error, QFile::encodeName(User()).toStdString(), c.pattern, c.after);
                saved = c.save(m);
                EXPECT_GT(CFailingCall::Failures(), 0);
            }
            EXPECT_FALSE(saved);
            ASSERT_EQ(m_messages.Ids(), std::vector<int>{e.id});
            EXPECT_EQ(m_messages.messages[0].text, Text(e.id).replace("%s", c.named));
            EXPECT_EQ(Snapshot(User()), before);
            EXPECT_EQ(toolsOf(m), tools);
            EXPECT_EQ(m.GetCurrentMaterialLib()->GetMaterialMap(), materials);
            EXPECT_EQ(m.GetCurrentMillParamLib()->GetParamMap(), conditions);
            CLibraryManager next;
            ASSERT_TRUE(next.LoadLibraries(Data()));
            EXPECT_EQ(toolsOf(next), tools);
            if (HasFailure())
                return;
        }
    }
}

// A "User" that cannot be listed whole at the start (a failing device, a refused permission) is
// said once, naming it, since the lists may lack what it holds; the start goes on, and nothing
// there changes.
TEST_F(LibraryManagerTest, AUserFolderThatCannotBeListedWholeIsSaidOnceAtTheStart)
{
    WriteTool(User() + "/tol_Mine.xml", Tool("Mine", USER_TOOL_ID));
    WriteMaterials(User() + "/mtl_tobrin.xml", kTobrin, 11, {"Oak"});
    const QMap<QString, QByteArray> before = Snapshot(User());
    using Call = CFailingCall::Call;
    const struct
    {
        Call call;
        int error;
        int after;
    } cases[] = {{Call::OpenDir, EIO, 0}, {Call::OpenDir, EACCES, 0}, {Call::ReadDir, EIO, 0}, {Call::ReadDir, EIO, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.call == Call::OpenDir ? "opendir " : "readdir ") + std::strerror(c.error) + " after " +
                     std::to_string(c.after));
        m_messages.messages.clear();
        {
            const CFailingCall failing(c.call, c.error, QFile::encodeName(User()).toStdString(), "*", c.after);
            CLibraryManager m;
            EXPECT_TRUE(m.LoadLibraries(Data()));
            EXPECT_GT(CFailingCall::Failures(), 0);
        }
        ASSERT_EQ(m_messages.Ids(), std::vector<int>{MessageId::FolderNotListed});
        EXPECT_EQ(m_messages.messages[0].text, Text(MessageId::FolderNotListed).replace("%s", User()));
        EXPECT_EQ(Snapshot(User()), before);
    }
    m_messages.messages.clear();
    CLibraryManager m;
    ASSERT_TRUE(m.LoadLibraries(Data()));
    EXPECT_EQ(m_messages.Ids(), std::vector<int>{});
    EXPECT_EQ(m.FindToolIDByName(QStringLiteral("Mine")), USER_TOOL_ID);
}

// A user tool keeps its own file whatever it is named: a change is written there, and a rename
// moves it to the file of the new name.
TEST_F(LibraryManagerTest, AUserToolIsWrittenToItsOwnFile)
{
    WriteTool(User() + "/tol_0mill.xml", Tool("Mine", USER_TOOL_ID, 3.0));
    ASSERT_TRUE(manager.LoadLibraries(Data()));
    CToolLibArray edited;
    EditTools(manager, edited, [](tagTOOLSPEC& t) {
        if (t.ToolName == "Mine")
            t.Diameter = 4.5;
    });
    ASSERT_TRUE(manager.SaveToolEdits(edited, {}));
    edited.DeleteAll();
    EXPECT_EQ(Files(User()), QStringList{"tol_0mill.xml"});
    CLibraryManager next;
    ASSERT_TRUE(next.LoadLibraries(Data()));
    EXPECT_EQ(next.ToolLibs().FindFirst([](const CToolLib& t) { return t.GetToolName() == "Mine"; })->m_Spec.Diameter, 4.5);

    EditTools(manager, edited, [](tagTOOLSPEC& t) { RenameTool(t, "Mine", "Yours"); });
    ASSERT_TRUE(manager.SaveToolEdits(edited, {{"Mine", "Yours", "", ""}}));
    edited.DeleteAll();
    EXPECT_EQ(Files(User()), QStringList{"tol_Yours.xml"});
}

// Tools serve every machine, so a rename moves the saved conditions of each machine, for the
// materials of that machine; materials belong to one machine, so their renames move only its own.
TEST_F(LibraryManagerTest, ToolRenamesReachTheConditionsOfEveryMachine)
{
    const QString foam = CResourceModule::LoadString(2000);
    WriteTool(User() + "/tol_Mine.xml", Tool("Mine", USER_TOOL_ID));
    WriteMaterials(User() + "/mtl_vesko.xml", kVesko, 21, {"Oak"});
    WriteMillParams(User() + "/mpr_tobrin.xml", kTobrin, 11, {{"Mine," + foam, 1}, {"Mine,Oak", 2}});
    WriteMillParams(User() + "/mpr_vesko.xml", kVesko, 21, {{"Mine," + foam, 3}, {"Mine,Oak", 4}});
    ASSERT_TRUE(manager.LoadLibraries(Data()));
    CToolLibArray edited;
    EditTools(manager, edited, [](tagTOOLSPEC& t) { RenameTool(t, "Mine", "Yours"); });
    ASSERT_TRUE(manager.SaveToolEdits(edited, {{"Mine", "Yours", "", ""}}));
    edited.DeleteAll();

    // Oak is no material of Tobrin: its entry there stays.
    EXPECT_EQ(Spindles("mpr_tobrin.xml"), (std::map<QString, int>{{"Yours," + foam, 1}, {"Mine,Oak", 2}}));
    EXPECT_EQ(Spindles("mpr_vesko.xml"), (std::map<QString, int>{{"Yours," + foam, 3}, {"Yours,Oak", 4}}));

    // Foam becomes Wax on Tobrin only.
    CMaterialMap materials = manager.GetCurrentMaterialLib()->GetMaterialMap();
    materials.emplace(QStringLiteral("Wax"), Material(QStringLiteral("Wax"), USER_MATERIAL_ID));
    ASSERT_TRUE(manager.SaveMaterialEdits(materials, {{"", "", foam, "Wax"}}));
    EXPECT_EQ(Spindles("mpr_tobrin.xml"), (std::map<QString, int>{{"Yours,Wax", 1}, {"Mine,Oak", 2}}));
    EXPECT_EQ(Spindles("mpr_vesko.xml"), (std::map<QString, int>{{"Yours," + foam, 3}, {"Yours,Oak", 4}}));
}

// A shipped material's conditions saved while the interface was in another language stand under
// that language's name: renames and saves reach them there, and the key stays as it was written.
TEST_F(LibraryManagerTest, RenamesAndSavesReachConditionsSavedUnderAnotherLanguagesName)
{
    const QStringList names = CResourceModule::LoadStringInEveryLanguage(2000);
    ASSERT_EQ(names.size(), 2);
    const QString foam = names[0];
    const QString foamThere = names[1];
    WriteTool(User() + "/tol_Mine.xml", Tool("Mine", USER_TOOL_ID));
    // "Yours,Foam" was left by an older tool of that name; the renamed tool's conditions win.
    WriteMillParams(User() + "/mpr_tobrin.xml", kTobrin, 11,
                    {{"Mine," + foamThere, 1}, {"Flat A," + foamThere, 2}, {"Yours," + foam, 9}});
    WriteMillParams(User() + "/mpr_vesko.xml", kVesko, 21, {{"Mine," + foamThere, 3}});
    ASSERT_TRUE(manager.LoadLibraries(Data()));

    CToolLibArray edited;
    EditTools(manager, edited, [](tagTOOLSPEC& t) { RenameTool(t, "Mine", "Yours"); });
    ASSERT_TRUE(manager.SaveToolEdits(edited, {{"Mine", "Yours", "", ""}}));
    edited.DeleteAll();
    EXPECT_EQ(Spindles("mpr_tobrin.xml"), (std::map<QString, int>{{"Yours," + foamThere, 1}, {"Flat A," + foamThere, 2}}));
    EXPECT_EQ(Spindles("mpr_vesko.xml"), (std::map<QString, int>{{"Yours," + foamThere, 3}}));

    // A save under the name shown now replaces the entry and keeps its key.
    ASSERT_TRUE(manager.SaveMillParam("Flat A", foam, Param(7)));
    EXPECT_EQ(Spindles("mpr_tobrin.xml"), (std::map<QString, int>{{"Yours," + foamThere, 1}, {"Flat A," + foamThere, 7}}));
    EXPECT_EQ(manager.GetCurrentMillParamLib()->GetParamMap().size(), 2u);

    // A material rename moves the entries from either name.
    CMaterialMap materials = manager.GetCurrentMaterialLib()->GetMaterialMap();
    materials.emplace(QStringLiteral("Wax"), Material(QStringLiteral("Wax"), USER_MATERIAL_ID));
    ASSERT_TRUE(manager.SaveMaterialEdits(materials, {{"", "", foam, "Wax"}}));
    EXPECT_EQ(Spindles("mpr_tobrin.xml"), (std::map<QString, int>{{"Yours,Wax", 1}, {"Flat A,Wax", 7}}));
    EXPECT_TRUE(m_messages.messages.empty());
}

// Two running copies of the program on one data folder, each saving in turn.
class TwoCopiesTest : public LibraryManagerTest
{
protected:
    void SetUp() override
    {
        LibraryManagerTest::SetUp();
        WriteTool(User() + "/tol_Mine.xml", Tool("Mine", USER_TOOL_ID));
        WriteTool(User() + "/tol_Spare.xml", Tool("Spare", USER_TOOL_ID));
        ASSERT_TRUE(x.LoadLibraries(Data()));
        ASSERT_TRUE(y.LoadLibraries(Data()));
    }

    // The tool dialog's OK: the held tools, edit applied to each copy (returning false drops it).
    static bool ToolOk(CLibraryManager& m, const std::function<bool(tagTOOLSPEC&)>& edit,
                       const CUserModParamArray& renames = {}, const QList<tagTOOLSPEC>& added = {})
    {
        CToolLibArray edited;
        for (const CToolLib* tool : m.ToolLibs()) {
            auto* copy = new CToolLib;
            copy->CopySpec(*tool);
            if (edit(copy->m_Spec))
                edited.Add(copy);
            else
                delete copy;
        }
        for (const tagTOOLSPEC& spec : added) {
            auto* copy = new CToolLib;
            copy->m_Spec = spec;
            edited.Add(copy);
        }
        const bool saved = m.SaveToolEdits(edited, renames);
        edited.DeleteAll();
        return saved;
    }

    // The material dialog's OK: the current library's map with edit applied.
    static bool MaterialOk(CLibraryManager& m, const std::function<void(CMaterialMap&)>& edit,
                           const CUserModParamArray& renames = {})
    {
        CMaterialMap map = m.GetCurrentMaterialLib()->GetMaterialMap();
        edit(map);
        return m.SaveMaterialEdits(map, renames);
    }

    static const tagTOOLSPEC* FindTool(CLibraryManager& m, const QString& name)
    {
        const CToolLib* tool = m.ToolLibs().FindFirst([&](const CToolLib& t) { return t.GetToolName() == name; });
        return tool ? &tool->m_Spec : nullptr;
    }

    static QStringList UserMaterials(const CLibraryManager& m)
    {
        QStringList names;
        for (const auto& [name, material] : m.GetCurrentMaterialLib()->GetMaterialMap()) {
            if (material.MaterialID == USER_MATERIAL_ID)
                names << name;
        }
        return names;
    }

    static std::map<QString, int> Spindles(const CLibraryManager& m)
    {
        std::map<QString, int> spindles;
        if (const CMillParamLib* lib = m.GetCurrentMillParamLib()) {
            for (const auto& [key, param] : lib->GetParamMap())
                spindles[key] = param.Rough.Spindle;
        }
        return spindles;
    }

    static void AddUserMaterial(CMaterialMap& map, const QString& name, int hardKey = 1)
    {
        tagMATERIALPARAM material = Material(name, USER_MATERIAL_ID);
        material.HardKey = hardKey;
        if (hardKey == 2)
            material.RimSpeed = 80.0; // the values of its class, as the dialog gives them
        map.insert_or_assign(name, material);
    }

    // Every copy, and a fresh start, holds what the files hold.
    void ExpectSameAsAFreshStart(CLibraryManager& m)
    {
        CLibraryManager fresh;
        ASSERT_TRUE(fresh.LoadLibraries(Data()));
        EXPECT_EQ(UserMaterials(m), UserMaterials(fresh));
        EXPECT_EQ(Spindles(m), Spindles(fresh));
        QStringList held, read;
        for (const CToolLib* tool : m.ToolLibs())
            held << tool->GetToolName() + " " + QString::number(tool->m_Spec.Diameter);
        for (const CToolLib* tool : fresh.ToolLibs())
            read << tool->GetToolName() + " " + QString::number(tool->m_Spec.Diameter);
        EXPECT_EQ(held, read);
    }

    CLibraryManager x;
    CLibraryManager y;
};

// Each copy saves what its user did, in turn; files the other copy made first block nothing, and
// the next start, as each copy, finds both users' materials, conditions, tools and renames.
TEST_F(TwoCopiesTest, SavesInTurnKeepBothSessionsWork)
{
    // X makes the user material library, the conditions file and a changed tool first.
    ASSERT_TRUE(MaterialOk(x, [](CMaterialMap& map) { AddUserMaterial(map, "Ash"); }));
    ASSERT_TRUE(x.SaveMillParam("Flat A", "Ash", Param(1)));
    ASSERT_TRUE(ToolOk(x, [](tagTOOLSPEC& t) {
        if (t.ToolName == "Flat A")
            t.Diameter = 4.0;
        return true;
    }));

    // Y read the folder before any of that.
    ASSERT_TRUE(MaterialOk(y, [](CMaterialMap& map) { AddUserMaterial(map, "Elm"); }));
    ASSERT_TRUE(y.SaveMillParam("Flat B", "Elm", Param(2)));
    EXPECT_EQ(UserMaterials(y), (QStringList{"Ash", "Elm"}));
    EXPECT_EQ(Spindles(y), (std::map<QString, int>{{"Flat A,Ash", 1}, {"Flat B,Elm", 2}}));
    // Y renames X's material and its own tool, removes one tool and adds another.
    ASSERT_TRUE(MaterialOk(
        y,
        [](CMaterialMap& map) {
            map.erase("Ash");
            AddUserMaterial(map, "Birch");
        },
        {{"", "", "Ash", "Birch"}}));
    ASSERT_TRUE(ToolOk(
        y,
        [](tagTOOLSPEC& t) {
            if (t.ToolName == "Mine")
                RenameTool(t, "Mine", "Yours");
            return t.ToolName != "Spare";
        },
        {{"Mine", "Yours", "", ""}}, {Tool("New", USER_TOOL_ID, 2.0)}));
    ASSERT_NE(FindTool(y, "Flat A"), nullptr);
    EXPECT_EQ(FindTool(y, "Flat A")->Diameter, 4.0);

    // X saves again, now onto Y's saves.
    ASSERT_TRUE(x.SaveMillParam("Flat A", "Birch", Param(3)));
    ASSERT_TRUE(MaterialOk(x, [](CMaterialMap& map) { AddUserMaterial(map, "Cedar"); }));
    EXPECT_TRUE(m_messages.messages.empty());

    CLibraryManager fresh;
    ASSERT_TRUE(fresh.LoadLibraries(Data()));
    EXPECT_EQ(UserMaterials(fresh), (QStringList{"Birch", "Cedar", "Elm"}));
    EXPECT_EQ(Spindles(fresh), (std::map<QString, int>{{"Flat A,Birch", 3}, {"Flat B,Elm", 2}}));
    ASSERT_NE(FindTool(fresh, "Flat A"), nullptr);
    EXPECT_EQ(FindTool(fresh, "Flat A")->Diameter, 4.0);
    EXPECT_NE(FindTool(fresh, "Yours"), nullptr);
    EXPECT_NE(FindTool(fresh, "New"), nullptr);
    EXPECT_EQ(FindTool(fresh, "Mine"), nullptr);
    EXPECT_EQ(FindTool(fresh, "Spare"), nullptr);
    ExpectSameAsAFreshStart(x);
    EXPECT_EQ(Files(User()), (QStringList{"mpr_tobrin.xml", "mtl_tobrin.xml", "tol_Flat A.xml", "tol_New.xml",
                                          "tol_Yours.xml"}));
}

// Both copies change the same entry: the later save's entry stands, and nothing else either
// copy saved is lost, also when the later copy writes tools it did not change.
TEST_F(TwoCopiesTest, AConflictKeepsTheLaterEntryAndNothingElseIsLost)
{
    ASSERT_TRUE(x.SaveMillParam("Flat A", "Oak", Param(1000)));
    ASSERT_TRUE(x.SaveMillParam("Flat B", "Oak", Param(10)));
    ASSERT_TRUE(MaterialOk(x, [](CMaterialMap& map) {
        AddUserMaterial(map, "Oak", 1);
        AddUserMaterial(map, "Ash");
    }));
    ASSERT_TRUE(ToolOk(x, [](tagTOOLSPEC& t) {
        if (t.ToolName == "Mine")
            t.Diameter = 4.0;
        if (t.ToolName == "Spare")
            t.Diameter = 7.0;
        return true;
    }));

    ASSERT_TRUE(y.SaveMillParam("Flat A", "Oak", Param(2000)));
    ASSERT_TRUE(MaterialOk(y, [](CMaterialMap& map) { AddUserMaterial(map, "Oak", 2); }));
    // Y writes every tool it holds, Spare as it read it before X changed it.
    for (CToolLib* tool : y.ToolLibs()) {
        if (tool->GetToolName() == "Mine")
            tool->m_Spec.Diameter = 5.0;
    }
    ASSERT_TRUE(y.SaveTools());
    EXPECT_TRUE(m_messages.messages.empty());

    CLibraryManager fresh;
    ASSERT_TRUE(fresh.LoadLibraries(Data()));
    EXPECT_EQ(Spindles(fresh), (std::map<QString, int>{{"Flat A,Oak", 2000}, {"Flat B,Oak", 10}}));
    EXPECT_EQ(UserMaterials(fresh), (QStringList{"Ash", "Oak"}));
    EXPECT_EQ(fresh.GetCurrentMaterialLib()->GetMaterialMap().at("Oak").HardKey, 2);
    EXPECT_EQ(FindTool(fresh, "Mine")->Diameter, 5.0);
    EXPECT_EQ(FindTool(fresh, "Spare")->Diameter, 7.0);
    ExpectSameAsAFreshStart(y);
}

// The tool clean-up removes only what this copy read and nobody changed since: a tool X changed
// and Y then removed stays, as does a tool X added that Y never saw.
TEST_F(TwoCopiesTest, ToolCleanUpNeverRemovesAnotherCopysFile)
{
    ASSERT_TRUE(ToolOk(
        x,
        [](tagTOOLSPEC& t) {
            if (t.ToolName == "Mine")
                t.Diameter = 4.0;
            return true;
        },
        {}, {Tool("Other", USER_TOOL_ID)}));
    const QByteArray mine = ReadBytes(User() + "/tol_Mine.xml");

    ASSERT_TRUE(ToolOk(y, [](tagTOOLSPEC& t) { return t.ToolName != "Mine" && t.ToolName != "Spare"; }));
    EXPECT_EQ(ReadBytes(User() + "/tol_Mine.xml"), mine);
    EXPECT_TRUE(QFile::exists(User() + "/tol_Other.xml"));
    EXPECT_FALSE(QFile::exists(User() + "/tol_Spare.xml"));
    ASSERT_NE(FindTool(y, "Mine"), nullptr);
    EXPECT_EQ(FindTool(y, "Mine")->Diameter, 4.0);
    EXPECT_NE(FindTool(y, "Other"), nullptr);
    ExpectSameAsAFreshStart(y);
}

// A file a save must merge into that cannot be read (broken, or written unreadable by another
// copy) stops the save with one message naming it, in the user's language; nothing changes, and
// once the file is moved out of "User" the same save goes on.
TEST_F(TwoCopiesTest, AnUnreadableFileStopsTheSaveWithOneMessageNamingIt)
{
    ASSERT_TRUE(MaterialOk(x, [](CMaterialMap& map) { AddUserMaterial(map, "Ash"); }));
    ASSERT_TRUE(x.SaveMillParam("Mine", "Ash", Param(1)));
    struct Case
    {
        const char* what;
        QString file;
        std::function<bool(CLibraryManager&)> save;
    };
    const Case cases[] = {
        {"a changed tool", "tol_Mine.xml",
         [](CLibraryManager& m) {
             return ToolOk(m, [](tagTOOLSPEC& t) {
                 if (t.ToolName == "Mine")
                     t.Diameter = 4.0;
                 return true;
             });
         }},
        {"a renamed tool's conditions", "mpr_tobrin.xml",
         [](CLibraryManager& m) {
             return ToolOk(m, [](tagTOOLSPEC& t) { RenameTool(t, "Mine", "Yours"); return true; },
                           {{"Mine", "Yours", "", ""}});
         }},
        {"a user material", "mtl_tobrin.xml",
         [](CLibraryManager& m) { return MaterialOk(m, [](CMaterialMap& map) { AddUserMaterial(map, "Elm"); }); }},
        {"saved conditions", "mpr_tobrin.xml",
         [](CLibraryManager& m) { return m.SaveMillParam("Flat A", "Ash", Param(2)); }},
    };
    std::map<QString, QByteArray> saved;
    for (const QString& name : Files(User()))
        saved[name] = ReadBytes(User() + "/" + name);
    for (const int language : {1033, 1041}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(language));
            const QString path = User() + "/" + c.file;
            // The program runs in one language from its start.
            ASSERT_TRUE(CResourceModule::Load(BuildBinDir() + QStringLiteral("/%1.dll").arg(language)));
            CLibraryManager m;
            ASSERT_TRUE(m.LoadLibraries(Data()));
            Write("data/User/" + c.file, "<written by another copy");
            const QMap<QString, QByteArray> before = Snapshot(User());
            const QStringList materials = UserMaterials(m);
            const std::map<QString, int> spindles = Spindles(m);
            m_messages.messages.clear();

            EXPECT_FALSE(c.save(m));
            ASSERT_EQ(m_messages.Ids(), std::vector<int>{4044});
            const QString text = m_messages.messages[0].text;
            EXPECT_EQ(text, CResourceModule::LoadString(4044).replace("%s", path));
            EXPECT_TRUE(text.contains(path));
            EXPECT_TRUE(text.contains("\"User\"") || text.contains(QString::fromUtf8("「User」")));
            EXPECT_EQ(Snapshot(User()), before);
            EXPECT_EQ(UserMaterials(m), materials);
            EXPECT_EQ(Spindles(m), spindles);
            EXPECT_NE(FindTool(m, "Mine"), nullptr);
            EXPECT_EQ(FindTool(m, "Mine")->Diameter, 3.0);

            // Moved out of "User": the save goes on.
            ASSERT_TRUE(QFile::rename(path, Path("unreadable.xml")));
            EXPECT_TRUE(c.save(m));
            ASSERT_TRUE(QFile::remove(Path("unreadable.xml")));
            ASSERT_TRUE(CResourceModule::Load(BuildBinDir() + QStringLiteral("/1033.dll")));
            // The next case starts from the files as X left them.
            ASSERT_TRUE(QDir(User()).removeRecursively());
            ASSERT_TRUE(QDir().mkpath(User()));
            for (const auto& [name, bytes] : saved)
                Write("data/User/" + name, bytes);
        }
    }
}

// A material rename reaches conditions another copy saved after this copy read the folder: in a
// file this copy never held, and for a tool it never knew.
TEST_F(TwoCopiesTest, MaterialRenamesReachConditionsTheOtherCopySavedSince)
{
    ASSERT_TRUE(MaterialOk(x, [](CMaterialMap& map) { AddUserMaterial(map, "Ash"); }));
    ASSERT_TRUE(ToolOk(y, [](tagTOOLSPEC&) { return true; }, {}, {Tool("New", USER_TOOL_ID, 2.0)}));
    ASSERT_TRUE(y.SaveMillParam("Flat A", "Ash", Param(1)));
    ASSERT_TRUE(y.SaveMillParam("New", "Ash", Param(2)));
    ASSERT_EQ(x.GetCurrentMillParamLib(), nullptr);

    ASSERT_TRUE(MaterialOk(
        x,
        [](CMaterialMap& map) {
            map.erase("Ash");
            AddUserMaterial(map, "Beech");
        },
        {{"", "", "Ash", "Beech"}}));
    EXPECT_EQ(LibraryManagerTest::Spindles("mpr_tobrin.xml"),
              (std::map<QString, int>{{"Flat A,Beech", 1}, {"New,Beech", 2}}));
    EXPECT_TRUE(m_messages.messages.empty());
    ExpectSameAsAFreshStart(x);
}

// A tool rename reaches the conditions of every machine as the files hold them now: files another
// copy made after this copy read the folder, another machine's included, for materials that copy
// added there.
TEST_F(TwoCopiesTest, ToolRenamesReachConditionFilesTheOtherCopyMadeSince)
{
    const QString foam = CResourceModule::LoadString(2000);
    ASSERT_TRUE(y.SaveMillParam("Mine", foam, Param(1)));
    CLibraryManager vesko;
    vesko.SelectMachineByDriver(DEVICE_NAME_VESKO);
    ASSERT_TRUE(vesko.LoadLibraries(Data()));
    ASSERT_TRUE(MaterialOk(vesko, [](CMaterialMap& map) { AddUserMaterial(map, "Wood"); }));
    ASSERT_TRUE(vesko.SaveMillParam("Mine", "Wood", Param(2)));
    ASSERT_TRUE(vesko.SaveMillParam("Mine", foam, Param(3)));

    ASSERT_TRUE(ToolOk(x, [](tagTOOLSPEC& t) { RenameTool(t, "Mine", "Yours"); return true; },
                       {{"Mine", "Yours", "", ""}}));
    EXPECT_EQ(LibraryManagerTest::Spindles("mpr_tobrin.xml"), (std::map<QString, int>{{"Yours," + foam, 1}}));
    EXPECT_EQ(LibraryManagerTest::Spindles("mpr_vesko.xml"),
              (std::map<QString, int>{{"Yours," + foam, 3}, {"Yours,Wood", 2}}));
    EXPECT_TRUE(m_messages.messages.empty());
    ExpectSameAsAFreshStart(x);
}

// Entries the reader leaves out (reported at the start) are kept as the file holds them by every
// save that merges onto the file and does not change them; an entry the user saves under the same
// name replaces them.
TEST_F(TwoCopiesTest, EntriesTheReaderLeftOutSurviveUnrelatedSaves)
{
    // The first MeltKey after `after` in the file at path made empty, or the first Spindle.
    const auto spoil = [this](const QString& path, const QByteArray& after, const QByteArray& element) {
        QByteArray text = ReadBytes(path);
        const qsizetype from = text.indexOf(after);
        ASSERT_GE(from, 0);
        const qsizetype start = text.indexOf("<" + element + ">", from);
        const qsizetype end = text.indexOf("</" + element + ">", start);
        ASSERT_GE(start, 0);
        text.remove(start + element.size() + 2, end - start - element.size() - 2);
        Write(QDir(Path(QString())).relativeFilePath(path), text);
    };
    const QString materialsFile = User() + "/mtl_tobrin.xml";
    const QString conditionsFile = User() + "/mpr_tobrin.xml";
    WriteMaterials(materialsFile, kTobrin, 11, {"Bad", "Good"});
    spoil(materialsFile, "<MaterialName>Bad</MaterialName>", "MeltKey");
    WriteMillParams(conditionsFile, kTobrin, 11, {{"Flat A,Good", 1}, {"Flat B,Good", 2}});
    spoil(conditionsFile, "<ToolName>Flat B</ToolName>", "Spindle");
    ASSERT_TRUE(x.LoadLibraries(Data()));
    ASSERT_EQ(m_messages.Ids(), (std::vector<int>{4033, 4035}));
    m_messages.messages.clear();
    tagMATERIALSPEC materials;
    tagMILLPARAMSPEC conditions;
    ASSERT_TRUE(ReadMaterialProfile(materialsFile, materials, {}));
    ASSERT_TRUE(ReadMillParamProfile(conditionsFile, conditions));
    ASSERT_EQ(materials.UnreadMaterials.size(), 1);
    ASSERT_EQ(conditions.UnreadParams.size(), 1);
    m_messages.messages.clear();

    // Another copy's saves, and this copy's own: an added material, saved conditions, a renamed
    // material and a renamed tool.
    ASSERT_TRUE(MaterialOk(y, [](CMaterialMap& map) { AddUserMaterial(map, "Ash"); }));
    ASSERT_TRUE(y.SaveMillParam("Flat A", "Ash", Param(3)));
    ASSERT_TRUE(MaterialOk(x, [](CMaterialMap& map) { AddUserMaterial(map, "Elm"); }));
    ASSERT_TRUE(x.SaveMillParam("Flat A", "Elm", Param(4)));
    ASSERT_TRUE(MaterialOk(
        x,
        [](CMaterialMap& map) {
            map.erase("Good");
            AddUserMaterial(map, "Fine");
        },
        {{"", "", "Good", "Fine"}}));
    ASSERT_TRUE(ToolOk(x, [](tagTOOLSPEC& t) { RenameTool(t, "Mine", "Yours"); return true; },
                       {{"Mine", "Yours", "", ""}}));
    EXPECT_TRUE(m_messages.messages.empty());

    tagMATERIALSPEC materialsNow;
    tagMILLPARAMSPEC conditionsNow;
    ASSERT_TRUE(ReadMaterialProfile(materialsFile, materialsNow, {}));
    ASSERT_TRUE(ReadMillParamProfile(conditionsFile, conditionsNow));
    EXPECT_EQ(materialsNow.UnreadMaterials, materials.UnreadMaterials);
    EXPECT_EQ(conditionsNow.UnreadParams, conditions.UnreadParams);
    EXPECT_EQ(UserMaterials(x), (QStringList{"Ash", "Elm", "Fine"}));
    EXPECT_EQ(LibraryManagerTest::Spindles("mpr_tobrin.xml"),
              (std::map<QString, int>{{"Flat A,Ash", 3}, {"Flat A,Elm", 4}, {"Flat A,Fine", 1}}));
    EXPECT_EQ(x.GetCurrentMaterialLib()->m_Spec.UnreadMaterials, materials.UnreadMaterials);
    EXPECT_EQ(x.GetCurrentMillParamLib()->m_Spec.UnreadParams, conditions.UnreadParams);
    m_messages.messages.clear();

    // The user's own Bad and Flat B on Good replace what could not be read.
    ASSERT_TRUE(MaterialOk(x, [](CMaterialMap& map) { AddUserMaterial(map, "Bad"); }));
    ASSERT_TRUE(x.SaveMillParam("Flat B", "Good", Param(5)));
    CLibraryManager fresh;
    ASSERT_TRUE(fresh.LoadLibraries(Data()));
    EXPECT_TRUE(m_messages.messages.empty());
    EXPECT_EQ(UserMaterials(fresh), (QStringList{"Ash", "Bad", "Elm", "Fine"}));
    EXPECT_EQ(Spindles(fresh), (std::map<QString, int>{{"Flat A,Ash", 3}, {"Flat A,Elm", 4}, {"Flat A,Fine", 1},
                                                        {"Flat B,Good", 5}}));
}

// The profile files a copy reads while this lives, as paths below the data folder, and the clock
// by which it judges a file's stamp settled: an hour ahead unless a test sets it.
class CFileReadLog
{
public:
    explicit CFileReadLog(const QString& dataFolder) : m_prefix(dataFolder + "/")
    {
        SetNow(Now() + 3600'000'000'000LL);
        CProfileCache::SetReadObserverForTests([this](const QString& path) {
            m_paths << (path.startsWith(m_prefix) ? path.mid(m_prefix.size()) : path);
        });
    }
    ~CFileReadLog()
    {
        CProfileCache::SetReadObserverForTests({});
        CProfileCache::SetClockForTests({});
        CProfileCache::SetLocalDiskForTests({});
    }
    CFileReadLog(const CFileReadLog&) = delete;
    CFileReadLog& operator=(const CFileReadLog&) = delete;

    static std::int64_t Now()
    {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
    }
    static void SetNow(std::int64_t nowNs)
    {
        CProfileCache::SetClockForTests([nowNs] { return nowNs; });
    }
    // The files read by what runs, sorted.
    QStringList During(const std::function<void()>& run)
    {
        m_paths.clear();
        run();
        m_paths.sort();
        return m_paths;
    }

private:
    QString m_prefix;
    QStringList m_paths;
};

// A dialog opening reads only the files that changed since this copy read them, and shows their
// changes: files another copy saved, made, removed, files made or renamed by hand, and a shipped
// file that was left out for a user file of its name that is gone now. What a fresh start reads is
// what the copy holds; records changed here and not saved keep their changes.
TEST_F(TwoCopiesTest, AnOpeningReadsOnlyTheFilesThatChangedAndShowsTheirChanges)
{
    WriteTool(User() + "/tol_Flat A.xml", Tool("Flat A", 11, 4.0)); // the user's copy of a shipped tool
    CFileReadLog reads(Data());
    const auto opening = [&] { return reads.During([&] { y.RefreshSaved(); }); };
    EXPECT_EQ(opening(), (QStringList{"Lib/mtl_tobrin.xml", "Lib/mtl_vesko.xml", "Lib/tol_a.xml", "Lib/tol_b.xml",
                                      "User/tol_Flat A.xml", "User/tol_Mine.xml", "User/tol_Spare.xml"}));
    EXPECT_EQ(opening(), QStringList{});
    EXPECT_EQ(FindTool(y, "Flat A")->Diameter, 4.0);

    ASSERT_TRUE(ToolOk(x, [](tagTOOLSPEC& t) {
        if (t.ToolName == "Mine")
            t.Diameter = 4.5;
        return true;
    }));
    EXPECT_EQ(opening(), QStringList{"User/tol_Mine.xml"});
    EXPECT_EQ(FindTool(y, "Mine")->Diameter, 4.5);

    const QString wood = CResourceModule::LoadString(2000);
    ASSERT_TRUE(x.SaveMillParam("Mine", wood, Param(4321)));
    EXPECT_EQ(opening(), QStringList{"User/mpr_tobrin.xml"});
    EXPECT_EQ(Spindles(y), (std::map<QString, int>{{"Mine," + wood, 4321}}));

    ASSERT_TRUE(ToolOk(x, [](tagTOOLSPEC& t) { return t.ToolName != "Spare"; }));
    EXPECT_EQ(opening(), QStringList{});
    EXPECT_EQ(FindTool(y, "Spare"), nullptr);

    WriteTool(User() + "/tol_New.xml", Tool("New", USER_TOOL_ID, 2.0));
    EXPECT_EQ(opening(), QStringList{"User/tol_New.xml"});
    EXPECT_NE(FindTool(y, "New"), nullptr);

    ASSERT_TRUE(QFile::rename(User() + "/tol_Flat A.xml", User() + "/tol_Flat A copy.xml"));
    EXPECT_EQ(opening(), QStringList{"User/tol_Flat A copy.xml"});
    EXPECT_EQ(FindTool(y, "Flat A")->FilePath, User() + "/tol_Flat A copy.xml");

    ASSERT_TRUE(QFile::remove(User() + "/tol_Flat A copy.xml"));
    EXPECT_EQ(opening(), QStringList{"Lib/tol_a.xml"});
    EXPECT_EQ(FindTool(y, "Flat A")->Diameter, 3.0);
    ExpectSameAsAFreshStart(y);

    // Y's own change, not saved yet, stays over X's save of the same library.
    CMaterialMap mine = y.GetCurrentMaterialLib()->GetMaterialMap();
    AddUserMaterial(mine, "Elm");
    y.UpdateUserMaterials(mine);
    ASSERT_TRUE(MaterialOk(x, [](CMaterialMap& map) { AddUserMaterial(map, "Ash"); }));
    EXPECT_EQ(opening(), QStringList{"User/mtl_tobrin.xml"});
    EXPECT_EQ(UserMaterials(y), QStringList{"Elm"});
    EXPECT_TRUE(y.SaveMaterialLibs());
    EXPECT_EQ(UserMaterials(y), (QStringList{"Ash", "Elm"}));
    EXPECT_TRUE(m_messages.messages.empty());
}

// A stamp proves a file unchanged only once it has settled: a file changed within the grain of the
// file times before the stamp was taken (the same tick, or FAT's two seconds) may change again
// with the same size and time, so it is read at every opening until then. On a file system that is
// no local disk (a network share, FUSE) every file is read at every opening.
TEST_F(TwoCopiesTest, UnsettledStampsAndStampsOfNetworkOrFuseMountsAreReadAtEveryOpening)
{
    // Each profile file by its change time.
    std::map<QString, std::int64_t> changed;
    for (const QString& folder : {QStringLiteral("Lib"), QStringLiteral("User")}) {
        for (const QString& name : QDir(Data() + "/" + folder).entryList({"*.xml"}, QDir::Files)) {
            struct stat st{};
            ASSERT_EQ(stat(QFile::encodeName(Data() + "/" + folder + "/" + name).constData(), &st), 0);
            changed[folder + "/" + name] = st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec;
        }
    }
    std::int64_t newest = 0;
    for (const auto& [path, ns] : changed)
        newest = std::max(newest, ns);
    struct Case
    {
        const char* what;
        std::int64_t after; // the opening's time after the newest change
        bool localDisk;
    };
    const Case cases[] = {
        {"settled", CProfileCache::SETTLE_NS, true},
        {"the newest within the grain", CProfileCache::SETTLE_NS - 1, true},
        {"all in the same tick", 0, true},
        {"a network share", 3600'000'000'000LL, false},
    };
    CFileReadLog reads(Data());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int64_t now = newest + c.after;
        CFileReadLog::SetNow(now);
        CProfileCache::SetLocalDiskForTests([&c](const QString&) { return c.localDisk; });
        // The profiles that are read: machines are read at a start alone.
        QStringList all;
        QStringList unsettled;
        for (const auto& [path, ns] : changed) {
            if (path.contains("/mcn_"))
                continue;
            all << path;
            if (!c.localDisk || ns > now - CProfileCache::SETTLE_NS)
                unsettled << path;
        }
        EXPECT_EQ(reads.During([&] { ASSERT_TRUE(y.LoadLibraries(Data())); }), all);
        for (int opening = 0; opening < 2; ++opening)
            EXPECT_EQ(reads.During([&] { y.RefreshSaved(); }), unsettled);
    }
}

// A dialog that opens while another copy holds the folder (saving, or stopped) opens at once with
// what this copy holds and says nothing; the save merges onto the files anyway. Once the folder is
// free, the next opening shows what that copy saved.
TEST_F(TwoCopiesTest, ADialogOpensAtOnceAndSaysNothingWhileAnotherCopyHoldsTheFolder)
{
    // A copy that waited for the folder as long as a save may take would outwait the holder's
    // patience below and fail the check, rather than hang.
    struct CLongWaits
    {
        CLongWaits() { CFolderLock::SetUsualWaitForTests(600'000); }
        ~CLongWaits() { CFolderLock::SetUsualWaitForTests(0); }
    } longWaits;
    // A holder that gave up is told in vain.
    struct CNoBrokenPipeSignal
    {
        CNoBrokenPipeSignal() { previous = signal(SIGPIPE, SIG_IGN); }
        ~CNoBrokenPipeSignal() { signal(SIGPIPE, previous); }
        sighandler_t previous;
    } noBrokenPipeSignal;
    for (const bool withFileLocks : {true, false}) {
        SCOPED_TRACE(withFileLocks ? "with flock" : "without flock");
        std::optional<CNoFileLocks> noFileLocks;
        if (!withFileLocks)
            noFileLocks.emplace();
        const double diameter = withFileLocks ? 7.0 : 8.0;
        int held[2];
        int go[2];
        ASSERT_EQ(pipe(held), 0);
        ASSERT_EQ(pipe(go), 0);
        const pid_t holder = fork();
        if (holder == 0) {
            // Holds the folder in the middle of a save until told to go on: gone after a minute
            // unheard, which fails the check.
            bool done = false;
            {
                const CFolderLock lock(QFile::encodeName(User()).toStdString());
                const bool wrote = lock.State() == FolderLockState::Held &&
                                   WriteToolProfile(User() + "/tol_Mine.xml", Tool("Mine", USER_TOOL_ID, diameter));
                char byte = wrote ? 1 : 0;
                pollfd told{go[0], POLLIN, 0};
                done = write(held[1], &byte, 1) == 1 && wrote && poll(&told, 1, 60'000) == 1;
            }
            _exit(done ? 0 : 1);
        }
        ASSERT_GT(holder, 0);
        close(held[1]);
        close(go[0]);
        char byte = 0;
        const bool holding = read(held[0], &byte, 1) == 1 && byte == 1;
        m_messages.messages.clear();
        if (holding)
            y.RefreshSaved();
        EXPECT_TRUE(write(go[1], &byte, 1) == 1);
        int status = 0;
        EXPECT_EQ(waitpid(holder, &status, 0), holder);
        close(held[0]);
        close(go[1]);
        ASSERT_TRUE(holding);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the opening waited for the holder";
        EXPECT_TRUE(m_messages.messages.empty());
        EXPECT_EQ(FindTool(y, "Mine")->Diameter, withFileLocks ? 3.0 : 7.0);

        y.RefreshSaved();
        EXPECT_EQ(FindTool(y, "Mine")->Diameter, diameter);
        EXPECT_TRUE(m_messages.messages.empty());
    }
}

// A copy of the program in a process of its own, forked with this process's records: it runs its
// steps one at a time, each when Next asks, and answers whether the step succeeded without a
// message.
class CCopyProcess
{
public:
    CCopyProcess(std::vector<std::function<bool()>> steps, CRecordingMessageService& messages)
    {
        int go[2];
        int done[2];
        if (pipe(go) != 0 || pipe(done) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(go[1]);
            close(done[0]);
            char byte = 0;
            for (const auto& step : steps) {
                if (read(go[0], &byte, 1) != 1)
                    break;
                messages.messages.clear();
                byte = step() && messages.messages.empty() ? 1 : 0;
                if (write(done[1], &byte, 1) != 1)
                    break;
            }
            _exit(0);
        }
        close(go[0]);
        close(done[1]);
        m_go = go[1];
        m_done = done[0];
    }
    ~CCopyProcess()
    {
        close(m_go);
        close(m_done);
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
    }
    CCopyProcess(const CCopyProcess&) = delete;
    CCopyProcess& operator=(const CCopyProcess&) = delete;

    bool Next()
    {
        char byte = 1;
        return m_pid > 0 && write(m_go, &byte, 1) == 1 && read(m_done, &byte, 1) == 1 && byte == 1;
    }

private:
    pid_t m_pid = -1;
    int m_go = -1;
    int m_done = -1;
};

// The tool and material dialogs as a copy runs them: opened, they show the records as on disk
// then; edited; OK saves.
struct ToolEditor
{
    CToolLibArray tools;
    CUserModParamArray renames;

    ~ToolEditor() { tools.DeleteAll(); }
    void Open(CLibraryManager& m)
    {
        m.RefreshSaved();
        EditTools(m, tools, [](tagTOOLSPEC&) {});
    }
    // The step of a copy that opens the dialog.
    std::function<bool()> Opening(CLibraryManager& m)
    {
        return [this, &m] {
            Open(m);
            return true;
        };
    }
    tagTOOLSPEC& Tool(const QString& name)
    {
        return tools.FindFirst([&](const CToolLib& t) { return t.GetToolName() == name; })->m_Spec;
    }
    void Rename(const QString& from, const QString& to)
    {
        RenameTool(Tool(from), from, to);
        renames.append({from, to, "", ""});
    }
    void Remove(const QString& name)
    {
        CToolLib* tool = tools.FindFirst([&](const CToolLib& t) { return t.GetToolName() == name; });
        for (int i = 0; i < tools.GetSize(); ++i) {
            if (tools[i] == tool)
                tools.RemoveAt(i);
        }
        delete tool;
    }
    bool Ok(CLibraryManager& m) { return m.SaveToolEdits(tools, renames); }
};

struct MaterialEditor
{
    CMaterialMap materials;
    CUserModParamArray renames;

    void Open(CLibraryManager& m)
    {
        m.RefreshSaved();
        materials = m.GetCurrentMaterialLib()->GetMaterialMap();
    }
    std::function<bool()> Opening(CLibraryManager& m)
    {
        return [this, &m] {
            Open(m);
            return true;
        };
    }
    // The class of the dialog's lists: its cutting values come with it.
    void SetClass(CLibraryManager& m, const QString& name, int hardKey, int meltKey)
    {
        tagMATERIALPARAM material = m.GetCurrentMaterialLib()->GetMillingParamMap().at(QString::number(meltKey) + QString::number(hardKey));
        material.MaterialName = name;
        material.MaterialID = USER_MATERIAL_ID;
        materials.at(name) = material;
    }
    void Rename(const QString& from, const QString& to)
    {
        tagMATERIALPARAM material = materials.at(from);
        material.MaterialName = to;
        materials.erase(from);
        materials.emplace(to, material);
        renames.append({"", "", from, to});
    }
    bool Ok(CLibraryManager& m) { return m.SaveMaterialEdits(materials, renames); }
};

// Two copies of the program in two processes, each with the records of one data folder: a user
// tool, user materials of the Tobrin machine with four classes, and saved conditions.
class TwoProcessesTest : public TwoCopiesTest
{
protected:
    void SetUp() override
    {
        TwoCopiesTest::SetUp();
        tagMATERIALSPEC materials;
        materials.LibraryVersion = QStringLiteral("1.0");
        materials.MachineName = kTobrin;
        materials.MachineID = 11;
        // By meltability, then hardness; each class has values of its own.
        const std::map<QString, std::pair<double, double>> classes = {
            {"11", {100.0, 0.1}}, {"12", {80.0, 0.2}}, {"21", {90.0, 0.3}}, {"22", {70.0, 0.4}}};
        for (const auto& [key, values] : classes) {
            tagMATERIALPARAM entry = Material(QString(), 0, values.first);
            entry.MeltKey = key[0].digitValue();
            entry.HardKey = key[1].digitValue();
            entry.FeedPerFlute = values.second;
            entry.StringID = 0;
            materials.MillingParamMap.emplace(key, entry);
        }
        for (const QString& name : {QStringLiteral("Ash"), QStringLiteral("Oak")}) {
            tagMATERIALPARAM material = materials.MillingParamMap.at("11");
            material.MaterialName = name;
            material.MaterialID = USER_MATERIAL_ID;
            materials.MaterialMap.emplace(name, material);
        }
        ASSERT_TRUE(WriteMaterialProfile(User() + "/mtl_tobrin.xml", materials));
        WriteMillParams(User() + "/mpr_tobrin.xml", kTobrin, 11, {{"Mine,Oak", 1000}});
        ASSERT_TRUE(x.LoadLibraries(Data()));
        ASSERT_TRUE(y.LoadLibraries(Data()));
    }

    tagTOOLSPEC ToolFile(const QString& name)
    {
        tagTOOLSPEC spec;
        EXPECT_TRUE(ReadToolProfile(User() + "/tol_" + name + ".xml", spec, {})) << name.toStdString();
        spec.FilePath.clear();
        return spec;
    }
    std::map<QString, tagMATERIALPARAM> UserMaterialsInFile()
    {
        tagMATERIALSPEC spec;
        EXPECT_TRUE(ReadMaterialProfile(User() + "/mtl_tobrin.xml", spec, {}));
        std::map<QString, tagMATERIALPARAM> users;
        for (const auto& [name, material] : spec.MaterialMap) {
            if (material.MaterialID == USER_MATERIAL_ID)
                users[name] = material;
        }
        return users;
    }
    tagMATERIALPARAM ClassOf(const QString& name, int hardKey, int meltKey)
    {
        tagMATERIALSPEC spec;
        EXPECT_TRUE(ReadMaterialProfile(User() + "/mtl_tobrin.xml", spec, {}));
        tagMATERIALPARAM material = spec.MillingParamMap.at(QString::number(meltKey) + QString::number(hardKey));
        material.MaterialName = name;
        material.MaterialID = USER_MATERIAL_ID;
        return material;
    }
    CParamMap ConditionsInFile()
    {
        tagMILLPARAMSPEC spec;
        EXPECT_TRUE(ReadMillParamProfile(User() + "/mpr_tobrin.xml", spec));
        return spec.ParamMap;
    }

    // m holds every record as a fresh start reads it.
    bool HoldsWhatAFreshStartReads(CLibraryManager& m)
    {
        CLibraryManager fresh;
        if (!fresh.LoadLibraries(Data()) || m.ToolLibs().GetSize() != fresh.ToolLibs().GetSize())
            return false;
        for (int i = 0; i < m.ToolLibs().GetSize(); ++i) {
            if (!(m.ToolLibs()[i]->m_Spec == fresh.ToolLibs()[i]->m_Spec))
                return false;
        }
        return m.GetCurrentMaterialLib()->m_Spec == fresh.GetCurrentMaterialLib()->m_Spec &&
               m.GetCurrentMillParamLib()->m_Spec == fresh.GetCurrentMillParamLib()->m_Spec;
    }
};

// On a share whose locks stay on each computer (NFS with nolock or local_lock, sshfs: flock
// succeeds for copies on two computers at once), two copies adding materials at the same time
// take turns by the owner record: every save is done, without a word, and the next start finds
// every material.
TEST_F(TwoProcessesTest, OnAShareWhoseLocksStayOnEachComputerEverySaveIsDoneAndFound)
{
    const CLocksOnEachComputer share;
    constexpr int kMaterials = 30;
    CStartGate gate;
    ASSERT_TRUE(gate.IsMade());
    const auto copy = [&](CLibraryManager& m, const QString& prefix) {
        const pid_t pid = fork();
        if (pid == 0) {
            if (!gate.Pass())
                _exit(3);
            int failed = 0;
            for (int i = 0; i < kMaterials; ++i) {
                if (!MaterialOk(m, [&](CMaterialMap& map) { AddUserMaterial(map, prefix + QString::number(i)); }))
                    ++failed;
            }
            _exit(failed > 0 ? 1 : !m_messages.messages.empty() ? 2 : 0);
        }
        return pid;
    };
    const pid_t first = copy(x, QStringLiteral("X"));
    const pid_t second = copy(y, QStringLiteral("Y"));
    EXPECT_TRUE(gate.OpenFor(2));
    for (const pid_t pid : {first, second}) {
        int status = -1;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "1: a save failed; 2: something was said (" << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << ")";
    }
    QStringList expected{"Ash", "Oak"};
    for (int i = 0; i < kMaterials; ++i)
        expected << QStringLiteral("X%1").arg(i) << QStringLiteral("Y%1").arg(i);
    expected.sort();
    CLibraryManager fresh;
    ASSERT_TRUE(fresh.LoadLibraries(Data()));
    QStringList found = UserMaterials(fresh);
    found.sort();
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(m_messages.messages.empty());
}

// Each copy changes other fields of one tool, one material and one saved condition while the
// other copy has it open: each save keeps the fields the other saved, renames included (a rename
// is the name changing; the other's change of the record stays with it).
TEST_F(TwoProcessesTest, EachSaveKeepsTheFieldsTheOtherCopyChanged)
{
    ToolEditor toolsOfY;
    MaterialEditor materialsOfY;
    tagMILLPARAM shownToY;
    const QString yours = QStringLiteral("Yours,Elm");
    CCopyProcess copyX(
        {[&] {
             ToolEditor editor;
             editor.Open(x);
             editor.Tool("Mine").Diameter = 1.5;
             return editor.Ok(x);
         },
         [&] {
             MaterialEditor editor;
             editor.Open(x);
             editor.SetClass(x, "Oak", 2, 1);
             return editor.Ok(x);
         },
         [&] {
             x.RefreshSaved(); // the cut dialog opens
             tagMILLPARAM param = x.GetCurrentMillParamLib()->GetParamMap().at(yours);
             param.Rough.Spindle = 2000;
             return x.SaveMillParam("Yours", "Elm", param);
         },
         [&] { return HoldsWhatAFreshStartReads(x); }},
        m_messages);
    CCopyProcess copyY(
        {toolsOfY.Opening(y),
         [&] {
             toolsOfY.Rename("Mine", "Yours");
             toolsOfY.Tool("Yours").Flute = 4;
             return toolsOfY.Ok(y);
         },
         materialsOfY.Opening(y),
         [&] {
             materialsOfY.Rename("Oak", "Elm");
             materialsOfY.SetClass(y, "Elm", 1, 2);
             return materialsOfY.Ok(y);
         },
         [&] {
             y.RefreshSaved(); // the cut dialog opens
             shownToY = y.GetCurrentMillParamLib()->GetParamMap().at(yours);
             return true;
         },
         [&] {
             tagMILLPARAM param = shownToY;
             param.Finish.XYSpeed = 300.0;
             return y.SaveMillParam("Yours", "Elm", param);
         },
         [&] {
             // Saved again from the same dialog: what it saved before is its starting point.
             tagMILLPARAM param = shownToY;
             param.Finish.XYSpeed = 300.0;
             param.Finish.ZPitch = 0.3;
             return y.SaveMillParam("Yours", "Elm", param);
         },
         [&] { return HoldsWhatAFreshStartReads(y); }},
        m_messages);

    // The tool: X's diameter, Y's name and flutes.
    ASSERT_TRUE(copyY.Next());
    ASSERT_TRUE(copyX.Next());
    ASSERT_TRUE(copyY.Next());
    tagTOOLSPEC tool = Tool("Yours", USER_TOOL_ID, 1.5);
    tool.Flute = 4;
    EXPECT_EQ(ToolFile("Yours"), tool);
    EXPECT_FALSE(QFile::exists(User() + "/tol_Mine.xml"));

    // The material: X's hardness, Y's name and meltability, with the values of that class.
    ASSERT_TRUE(copyY.Next());
    ASSERT_TRUE(copyX.Next());
    ASSERT_TRUE(copyY.Next());
    const std::map<QString, tagMATERIALPARAM> materials = UserMaterialsInFile();
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_EQ(materials.at("Ash"), ClassOf("Ash", 1, 1));
    EXPECT_EQ(materials.at("Elm"), ClassOf("Elm", 2, 2));
    EXPECT_EQ(materials.at("Elm").RimSpeed, 70.0);
    EXPECT_EQ(ConditionsInFile(), (CParamMap{{yours, Param(1000)}}));

    // The conditions: X's roughing spindle speed, Y's finishing feed, then its depth of cut too.
    // After its save each copy holds what the files hold.
    ASSERT_TRUE(copyY.Next());
    ASSERT_TRUE(copyX.Next());
    EXPECT_TRUE(copyX.Next());
    ASSERT_TRUE(copyY.Next());
    tagMILLPARAM conditions = Param(1000);
    conditions.Rough.Spindle = 2000;
    conditions.Finish.XYSpeed = 300.0;
    EXPECT_EQ(ConditionsInFile(), (CParamMap{{yours, conditions}}));
    ASSERT_TRUE(copyY.Next());
    conditions.Finish.ZPitch = 0.3;
    EXPECT_EQ(ConditionsInFile(), (CParamMap{{yours, conditions}}));
    EXPECT_TRUE(copyY.Next());
}

// A record one copy removed while the other had it open and changed it is saved again as the
// later copy has it: the newest user action wins.
TEST_F(TwoProcessesTest, ARecordOneCopyRemovedAndTheOtherChangedIsSavedAgain)
{
    ToolEditor toolsOfY;
    MaterialEditor materialsOfY;
    CCopyProcess copyX(
        {[&] {
             ToolEditor editor;
             editor.Open(x);
             editor.Remove("Spare");
             return editor.Ok(x);
         },
         [&] {
             MaterialEditor editor;
             editor.Open(x);
             editor.materials.erase("Ash");
             return editor.Ok(x);
         }},
        m_messages);
    CCopyProcess copyY(
        {toolsOfY.Opening(y),
         [&] {
             toolsOfY.Tool("Spare").Diameter = 7.0;
             return toolsOfY.Ok(y);
         },
         materialsOfY.Opening(y),
         [&] {
             materialsOfY.SetClass(y, "Ash", 2, 1);
             return materialsOfY.Ok(y);
         },
         [&] { return HoldsWhatAFreshStartReads(y); }},
        m_messages);

    ASSERT_TRUE(copyY.Next());
    ASSERT_TRUE(copyX.Next());
    ASSERT_FALSE(QFile::exists(User() + "/tol_Spare.xml"));
    ASSERT_TRUE(copyY.Next());
    EXPECT_EQ(ToolFile("Spare"), Tool("Spare", USER_TOOL_ID, 7.0));

    ASSERT_TRUE(copyY.Next());
    ASSERT_TRUE(copyX.Next());
    ASSERT_EQ(UserMaterialsInFile().count("Ash"), 0u);
    ASSERT_TRUE(copyY.Next());
    const std::map<QString, tagMATERIALPARAM> materials = UserMaterialsInFile();
    ASSERT_EQ(materials.count("Ash"), 1u);
    EXPECT_EQ(materials.at("Ash"), ClassOf("Ash", 2, 1));
    EXPECT_EQ(materials.at("Oak"), ClassOf("Oak", 1, 1));
    EXPECT_TRUE(copyY.Next());
}

// What a copy holds after a save is what the next start reads: values the files keep with fewer
// decimals than they were held with come back rounded, in this session already.
TEST_F(LibraryManagerTest, RecordsHoldWhatTheFilesHoldAfterASave)
{
    WriteTool(User() + "/tol_Mine.xml", Tool("Mine", USER_TOOL_ID));
    ASSERT_TRUE(manager.LoadLibraries(Data()));

    CToolLibArray edited;
    EditTools(manager, edited, [](tagTOOLSPEC& t) {
        if (t.ToolName == "Mine") {
            t.Diameter = 2.99974;
            t.EffectLength = 20.00126;
            t.RadiusAngle = 44.996;
        }
    });
    ASSERT_TRUE(manager.SaveToolEdits(edited, {}));
    edited.DeleteAll();

    manager.GetCurrentMaterialLib()->m_Spec.MillingParamMap.at("11").RimSpeed = 123.456;
    manager.GetCurrentMaterialLib()->m_Spec.MillingParamMap.at("11").FeedPerFlute = 0.1234;
    manager.GetCurrentMaterialLib()->m_Spec.MillingParamMap.at("11").HardnessFactor = 0.12345;
    manager.GetCurrentMaterialLib()->m_Spec.MillingParamMap.at("11").DwellTime = 0.25;
    ASSERT_TRUE(manager.SaveMaterialLibs());

    tagMILLPARAM param = Param(5000);
    param.Rough.XYSpeed = 600.125;
    param.Rough.XYPitch = 0.3333;
    param.Finish.DwellTime = 0.25;
    ASSERT_TRUE(manager.SaveMillParam("Mine", "Wood", param));

    CLibraryManager fresh;
    ASSERT_TRUE(fresh.LoadLibraries(Data()));
    const auto mine = [](CLibraryManager& m) {
        return m.ToolLibs().FindFirst([](const CToolLib& t) { return t.GetToolName() == "Mine"; })->m_Spec;
    };
    EXPECT_EQ(mine(manager), mine(fresh));
    EXPECT_EQ(mine(manager).Diameter, 3.0);
    EXPECT_EQ(mine(manager).EffectLength, 20.0);
    EXPECT_EQ(mine(manager).RadiusAngle, 45.0);
    EXPECT_EQ(manager.GetCurrentMaterialLib()->m_Spec, fresh.GetCurrentMaterialLib()->m_Spec);
    EXPECT_EQ(manager.GetCurrentMaterialLib()->m_Spec.MillingParamMap.at("11").RimSpeed, 123.5);
    EXPECT_EQ(manager.GetCurrentMaterialLib()->m_Spec.MillingParamMap.at("11").HardnessFactor, 0.123);
    EXPECT_EQ(manager.GetCurrentMillParamLib()->m_Spec, fresh.GetCurrentMillParamLib()->m_Spec);
    const tagMILLPARAM held = manager.GetCurrentMillParamLib()->GetParamMap().at("Mine,Wood");
    EXPECT_EQ(held.Rough.XYPitch, 0.33);
    EXPECT_EQ(held.Finish.DwellTime, 0.3);
    EXPECT_TRUE(m_messages.messages.empty());
}

// Where fchmod is refused (ENOSYS on a FUSE FAT mount, EPERM on a kernel one), every kind of save
// that replaces a file succeeds with the right content, and a replaced file gains no access.
TEST_F(LibraryManagerTest, SavesThatReplaceFilesSucceedWhereModesCannotBeSet)
{
    const QString foam = CResourceModule::LoadString(2000);
    const auto mode = [this](const QString& file) {
        struct stat st{};
        EXPECT_EQ(::stat(QFile::encodeName(User() + "/" + file).constData(), &st), 0) << file.toStdString();
        return st.st_mode & 0777;
    };
    for (const int error : {ENOSYS, EPERM}) {
        SCOPED_TRACE(error);
        ASSERT_TRUE(QDir(User()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(User()));
        WriteTool(User() + "/tol_Mine.xml", Tool("Mine", USER_TOOL_ID));
        WriteMaterials(User() + "/mtl_tobrin.xml", kTobrin, 11, {"Oak"});
        WriteMillParams(User() + "/mpr_tobrin.xml", kTobrin, 11, {{"Mine," + foam, 1}});
        for (const QString& file : Files(User()))
            ASSERT_EQ(::chmod(QFile::encodeName(User() + "/" + file).constData(), 0600), 0);
        CLibraryManager m;
        ASSERT_TRUE(m.LoadLibraries(Data()));
        m_messages.messages.clear();
        const CRefusedFileModes refused(error);

        CToolLibArray edited;
        EditTools(m, edited, [](tagTOOLSPEC& t) {
            if (t.ToolName == "Mine")
                t.Diameter = 4.5;
        });
        EXPECT_TRUE(m.SaveToolEdits(edited, {}));
        edited.DeleteAll();
        CMaterialMap materials = m.GetCurrentMaterialLib()->GetMaterialMap();
        materials.emplace(QStringLiteral("Wax"), Material(QStringLiteral("Wax"), USER_MATERIAL_ID));
        EXPECT_TRUE(m.SaveMaterialEdits(materials, {}));
        EXPECT_TRUE(m.SaveMillParam("Flat A", foam, Param(2)));
        EditTools(m, edited, [](tagTOOLSPEC& t) { RenameTool(t, "Mine", "Yours"); });
        EXPECT_TRUE(m.SaveToolEdits(edited, {{"Mine", "Yours", "", ""}}));
        edited.DeleteAll();

        EXPECT_GT(CRefusedFileModes::Calls(), 0);
        EXPECT_TRUE(m_messages.messages.empty());
        EXPECT_EQ(Files(User()), (QStringList{"mpr_tobrin.xml", "mtl_tobrin.xml", "tol_Yours.xml"}));
        EXPECT_EQ(mode("mpr_tobrin.xml"), 0600u);
        EXPECT_EQ(mode("mtl_tobrin.xml"), 0600u);
        CLibraryManager next;
        ASSERT_TRUE(next.LoadLibraries(Data()));
        const CToolLib* yours = next.ToolLibs().FindFirst([](const CToolLib& t) { return t.GetToolName() == "Yours"; });
        ASSERT_NE(yours, nullptr);
        EXPECT_EQ(yours->m_Spec.Diameter, 4.5);
        EXPECT_EQ(next.FindToolIDByName("Mine"), 0);
        EXPECT_EQ(next.GetCurrentMaterialLib()->GetMaterialMap().count("Oak"), 1u);
        EXPECT_EQ(next.GetCurrentMaterialLib()->GetMaterialMap().count("Wax"), 1u);
        EXPECT_EQ(Spindles("mpr_tobrin.xml"), (std::map<QString, int>{{"Flat A," + foam, 2}, {"Yours," + foam, 1}}));
    }
}

// Tool names that differ in case alone, on a folder that tells case apart and on one that does not
// (exFAT, FAT). There a rename in case alone is a rename in place, keeping the tool's file and
// conditions; a name that would share another tool's file is refused with a message naming both;
// and a removed tool's file that a new name takes over stays. Nothing is ever lost.
TEST_F(LibraryManagerTest, NamesThatDifferInCaseAloneOnBothKindsOfFolder)
{
    const QString foam = CResourceModule::LoadString(2000);
    using Edit = std::function<void(const CLibraryManager&, CToolLibArray&)>;
    const auto addTool = [](CToolLibArray& edited, const QString& name, const QString& path) {
        auto* tool = new CToolLib;
        tool->m_Spec = Tool(name, USER_TOOL_ID, 2.5);
        tool->m_Spec.FilePath = path;
        edited.Add(tool);
    };
    struct Outcome
    {
        bool saved;
        QStringList files;     // in "User"
        QStringList userTools; // at the next start
        QString conditions;    // the tool whose conditions the next start has
    };
    struct Case
    {
        const char* what;
        Edit edit;
        CUserModParamArray renames;
        Outcome tellsCase;
        Outcome ignoresCase;
    };
    const Case cases[] = {
        {"mill renamed Mill",
         [](const CLibraryManager& m, CToolLibArray& edited) { EditTools(m, edited, [](tagTOOLSPEC& t) { RenameTool(t, "mill", "Mill"); }); },
         {{"mill", "Mill", "", ""}},
         {true, {"mpr_tobrin.xml", "tol_Mill.xml"}, {"Mill"}, "Mill"},
         {true, {"mpr_tobrin.xml", "tol_mill.xml"}, {"Mill"}, "Mill"}},
        {"MILL added beside mill",
         [&](const CLibraryManager& m, CToolLibArray& edited) {
             EditTools(m, edited, [](tagTOOLSPEC&) {});
             addTool(edited, "MILL", User() + "/tol_MILL.xml");
         },
         {},
         {true, {"mpr_tobrin.xml", "tol_MILL.xml", "tol_mill.xml"}, {"MILL", "mill"}, "mill"},
         {false, {"mpr_tobrin.xml", "tol_mill.xml"}, {"mill"}, "mill"}},
        {"mill removed and MILL added",
         [&](const CLibraryManager& m, CToolLibArray& edited) {
             EditTools(m, edited, [](tagTOOLSPEC&) {});
             delete edited[edited.GetSize() - 1];
             edited.RemoveAt(edited.GetSize() - 1);
             addTool(edited, "MILL", User() + "/tol_MILL.xml");
         },
         {},
         {true, {"mpr_tobrin.xml", "tol_MILL.xml"}, {"MILL"}, "mill"},
         {true, {"mpr_tobrin.xml", "tol_mill.xml"}, {"MILL"}, "mill"}},
    };
    for (const bool ignoresCase : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (ignoresCase ? ", case ignored" : ", case told apart"));
            const Outcome& expected = ignoresCase ? c.ignoresCase : c.tellsCase;
            ASSERT_TRUE(QDir(User()).removeRecursively());
            ASSERT_TRUE(QDir().mkpath(User()));
            WriteTool(User() + "/tol_mill.xml", Tool("mill", USER_TOOL_ID));
            WriteMillParams(User() + "/mpr_tobrin.xml", kTobrin, 11, {{"mill," + foam, 1}});
            std::optional<CCaseInsensitiveFolder> folder;
            if (ignoresCase)
                folder.emplace(QFile::encodeName(User()).toStdString());
            CLibraryManager m;
            ASSERT_TRUE(m.LoadLibraries(Data()));
            EXPECT_EQ(m.ToolNamesShareAFile("mill", "MILL"), ignoresCase);
            const QMap<QString, QByteArray> before = Snapshot(User());
            m_messages.messages.clear();

            CToolLibArray edited;
            c.edit(m, edited);
            EXPECT_EQ(m.SaveToolEdits(edited, c.renames), expected.saved);
            edited.DeleteAll();
            if (expected.saved) {
                EXPECT_TRUE(m_messages.messages.empty());
            } else {
                ASSERT_EQ(m_messages.Ids(), std::vector<int>{MessageId::ToolNamesShareAFile});
                EXPECT_EQ(m_messages.messages[0].text, Text(MessageId::ToolNamesShareAFile).arg("MILL", "mill"));
                EXPECT_EQ(Snapshot(User()), before);
            }
            EXPECT_EQ(Files(User()), expected.files);
            // Nothing of the save is left beside the files.
            EXPECT_EQ(QDir(User()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                      QStringList(CFolderLock::FILE_NAME) + expected.files);
            CLibraryManager next;
            ASSERT_TRUE(next.LoadLibraries(Data()));
            QStringList userTools;
            for (const CToolLib* tool : next.ToolLibs()) {
                if (tool->IsUserTool())
                    userTools << tool->GetToolName();
            }
            userTools.sort();
            EXPECT_EQ(userTools, expected.userTools);
            EXPECT_EQ(Spindles("mpr_tobrin.xml"), (std::map<QString, int>{{expected.conditions + "," + foam, 1}}));
        }
    }
}

// On a folder that ignores case, renaming a tool to its own name in another case is a rename in
// place whatever its letters, also where the folder gives each spelling a node of its own (a FUSE
// mount) or folds ASCII letters alone (FAT, where the two spellings are two files). Two tools
// whose names differ in case alone are still refused.
TEST_F(LibraryManagerTest, CaseOnlyRenamesOfAnyLettersOnFoldersThatIgnoreCase)
{
    using Folder = CCaseInsensitiveFolder;
    const QString foam = CResourceModule::LoadString(2000);
    const struct
    {
        const char* what;
        Folder::Letters letters;
        Folder::Nodes nodes;
    } folders[] = {
        {"exFAT", Folder::Letters::All, Folder::Nodes::OnePerFile},
        {"exFAT over FUSE", Folder::Letters::All, Folder::Nodes::OnePerSpelling},
        {"FAT", Folder::Letters::Ascii, Folder::Nodes::OnePerFile},
    };
    const struct
    {
        QString from;
        QString to;
        QString other; // a second user tool, when there is one
        bool saved;
    } renames[] = {
        {QString::fromUtf8("äpfel"), QString::fromUtf8("Äpfel"), {}, true},
        {QString::fromUtf8("éclat"), QString::fromUtf8("ÉCLAT"), {}, true},
        {"mill", "Mill", {}, true},
        {"birne", QString::fromUtf8("ÄPFEL"), QString::fromUtf8("äpfel"), false},
    };
    for (const auto& folder : folders) {
        for (const auto& rename : renames) {
            SCOPED_TRACE(std::string(folder.what) + ": " + rename.from.toStdString() + " to " + rename.to.toStdString());
            ASSERT_TRUE(QDir(User()).removeRecursively());
            ASSERT_TRUE(QDir().mkpath(User()));
            WriteTool(User() + "/tol_" + rename.from + ".xml", Tool(rename.from, USER_TOOL_ID));
            if (!rename.other.isEmpty())
                WriteTool(User() + "/tol_" + rename.other + ".xml", Tool(rename.other, USER_TOOL_ID, 2.0));
            WriteMillParams(User() + "/mpr_tobrin.xml", kTobrin, 11, {{rename.from + "," + foam, 1}});
            const QStringList before = Files(User());
            const Folder ignoringCase(QFile::encodeName(User()).toStdString(), folder.letters, folder.nodes);
            CLibraryManager m;
            ASSERT_TRUE(m.LoadLibraries(Data()));
            m_messages.messages.clear();

            CToolLibArray edited;
            EditTools(m, edited, [&](tagTOOLSPEC& t) { RenameTool(t, rename.from, rename.to); });
            EXPECT_EQ(m.SaveToolEdits(edited, {{rename.from, rename.to, "", ""}}), rename.saved);
            edited.DeleteAll();

            QStringList userTools;
            for (const CToolLib* tool : m.ToolLibs()) {
                if (tool->IsUserTool())
                    userTools << tool->GetToolName();
            }
            userTools.sort();
            if (!rename.saved) {
                ASSERT_EQ(m_messages.Ids(), std::vector<int>{MessageId::ToolNamesShareAFile});
                EXPECT_EQ(m_messages.messages[0].text, Text(MessageId::ToolNamesShareAFile).arg(rename.to, rename.other));
                EXPECT_EQ(Files(User()), before);
                EXPECT_EQ(userTools, (QStringList{rename.from, rename.other}));
                continue;
            }
            EXPECT_TRUE(m_messages.messages.empty());
            // Where the folder folds the letters, the file keeps its spelling; FAT holds the new one.
            const QString file = "tol_" + (folder.letters == Folder::Letters::All || rename.from == "mill" ? rename.from : rename.to) + ".xml";
            EXPECT_EQ(Files(User()), (QStringList{"mpr_tobrin.xml", file}));
            EXPECT_EQ(userTools, QStringList{rename.to});
            CLibraryManager next;
            ASSERT_TRUE(next.LoadLibraries(Data()));
            EXPECT_EQ(next.FindToolIDByName(rename.to), USER_TOOL_ID);
            EXPECT_EQ(next.FindToolIDByName(rename.from), 0);
            EXPECT_EQ(Spindles("mpr_tobrin.xml"), (std::map<QString, int>{{rename.to + "," + foam, 1}}));
        }
    }
}

} // namespace
