/*
 * Checks the profile XML files the program ships against the loaders and the condition calculator
 * that use them. The first test runs once per language, loads the machine, tool and material files
 * straight from the shipped folder and cross-checks the three sets by machine ID and name. The
 * second goes through the library manager and a temporary data folder instead, and computes
 * milling conditions for each driver, straight tool and material. Both end by requiring that no
 * message was recorded, so a profile that loads but complains still fails.
 */
#include "common/Constants.h"
#include "libraries/DataFolder.h"
#include "libraries/LibraryManager.h"
#include "libraries/MachineLibArray.h"
#include "libraries/MaterialLibArray.h"
#include "libraries/ToolLibArray.h"
#include "operations/CalcuationMillParam.h"

#include "tests/libraries/ProfileFixture.h"

#include <QDir>

#include <set>

namespace {

// Returns full paths in file name order. When nothing matches the list is empty and a loop over it
// checks nothing, so the tests rely on later checks, such as the exact list of machine IDs, to
// notice missing files.
QStringList Files(const QString& pattern)
{
    const QDir dir(CDataFolder::ShippedProfileFolder());
    QStringList paths;
    for (const QString& name : dir.entryList({pattern}, QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

// The parameter is the language ID handed to the bundle guard.
class ShippedProfiles : public testing::TestWithParam<int>
{
};

// What the program ships must load in every language without a single message.
TEST_P(ShippedProfiles, LoadCleanly)
{
    CLanguageBundleGuard bundle(GetParam());
    ASSERT_TRUE(bundle.loaded);
    // Has to exist before the first Load, because the messages it collects are what the end of the
    // test examines.
    CRecordingMessageService messages;

    CMachineLibArray machines;
    for (const QString& path : Files(QStringLiteral("mcn_*.xml"))) {
        auto* machine = new CMachineLib;
        EXPECT_TRUE(machine->Load(path)) << path.toStdString();
        machines.Add(machine);
    }
    // The files were read in name order, which need not be ID order; sorting lets the IDs be
    // compared with a fixed ascending list.
    machines.SortByMachineID();
    std::vector<int> ids;
    for (const CMachineLib* machine : machines) {
        ids.push_back(machine->m_Spec.MachineID);
        const tagMACHINESPEC& s = machine->m_Spec;
        EXPECT_LT(s.MinimumSpindle, s.MaximumSpindle);
        EXPECT_GT(s.MaximumArea.X, s.MinimumArea.X);
        EXPECT_GT(s.MaximumSpeed.Z, s.MinimumSpeed.Z);
        EXPECT_GT(s.ShankDiameter, 0.0);
    }
    // An exact comparison: a missing, extra or repeated machine ID fails it.
    EXPECT_EQ(ids, (std::vector<int>{11, 12, 21, 101}));
    EXPECT_GT(machines.FindByMachineID(12)->m_Spec.NStocker, 0); // the tool magazine

    CToolLibArray tools;
    for (const QString& path : Files(QStringLiteral("tol_*.xml"))) {
        auto* tool = new CToolLib;
        EXPECT_TRUE(tool->Load(path, {})) << path.toStdString();
        tools.Add(tool);
    }
    tools.SortByToolID();
    // Stops the test on null, as the next line dereferences the result.
    ASSERT_NE(tools.FindByToolID(11), nullptr);
    EXPECT_EQ(tools.FindByToolID(11)->m_Spec.ToolType, TOOL_TYPE_STRAIGHT);
    std::set<int> types;
    std::set<QString> names;
    for (const CToolLib* tool : tools) {
        types.insert(tool->m_Spec.ToolType);
        names.insert(tool->GetToolName());
        EXPECT_NE(tool->m_Spec.ToolShow, 0);
        EXPECT_FALSE(tool->IsUserTool());
    }
    EXPECT_EQ(types, (std::set<int>{1, 2, 3}));
    // The set drops repeated names, so the sizes agree only when no two tools share a name.
    EXPECT_EQ(names.size(), static_cast<std::size_t>(tools.GetSize()));

    CMaterialLibArray materials;
    for (const QString& path : Files(QStringLiteral("mtl_*.xml"))) {
        auto* lib = new CMaterialLib;
        EXPECT_TRUE(lib->Load(path, {})) << path.toStdString();
        materials.Add(lib);
    }
    for (const CMachineLib* machine : machines) {
        const CMaterialLib* lib = materials.FindByMachineID(machine->m_Spec.MachineID);
        ASSERT_NE(lib, nullptr) << machine->m_Spec.MachineID;
        EXPECT_EQ(lib->GetMachineName(), machine->GetMachineName());
        const CMaterialMap map = lib->GetMaterialMap();
        std::set<QString> expected;
        // IDs 2000 to 2020 inclusive give 21 names, read in the language under test, so the
        // profile's names must match that language's strings.
        for (int id = 2000; id <= 2020; ++id)
            expected.insert(CResourceModule::LoadString(id));
        std::set<QString> found;
        for (const auto& [name, material] : map) {
            found.insert(name);
            EXPECT_GT(material.RimSpeed, 0.0);
        }
        EXPECT_EQ(found, expected);
        // Not implied by the comparison above: if two strings were equal, both sets would shrink
        // alike and still match. The count proves 21 distinct names.
        EXPECT_EQ(found.size(), 21u);
    }
    // Each machine has found a library with its own ID, so equal counts mean no material library
    // is left without a machine.
    EXPECT_EQ(materials.GetSize(), machines.GetSize());

    EXPECT_TRUE(messages.messages.empty());
    machines.DeleteAll();
    tools.DeleteAll();
    materials.DeleteAll();
}

INSTANTIATE_TEST_SUITE_P(Languages, ShippedProfiles, testing::Values(1033, 1041));

// The default conditions the program computes from the shipped profiles must be cuts a tool can
// make: for every machine, straight tool and material, the roughing depth of cut stays within the
// tool's cutting edge.
TEST(ShippedProfilesConditions, RoughingDepthStaysWithinTheCuttingEdge)
{
    CLanguageBundleGuard bundle(1033);
    ASSERT_TRUE(bundle.loaded);
    CRecordingMessageService messages;
    QTemporaryDir home;
    // Points the data folder into the temporary directory, so it must precede GetPath. Being
    // declared after home, it is destroyed before the directory is removed.
    CEnvironmentGuard xdg("XDG_DATA_HOME", home.path().toUtf8());
    QString dataFolder;
    ASSERT_TRUE(CDataFolder().GetPath(QStringLiteral("Dravik"), dataFolder));

    CLibraryManager* manager = CLibraryManager::GetInstance();
    for (const QString& driver : {DEVICE_NAME_TOBRIN, DEVICE_NAME_HALVO, DEVICE_NAME_VESKO, DEVICE_NAME_DRUMO}) {
        manager->SelectMachineByDriver(driver);
        ASSERT_TRUE(manager->LoadLibraries(dataFolder)) << driver.toStdString();
        const CMaterialMap materials = manager->GetCurrentMaterialLib()->GetMaterialMap();
        for (const CToolLib* tool : manager->ToolLibs()) {
            if (tool->m_Spec.ToolType != TOOL_TYPE_STRAIGHT)
                continue;
            // The calculator below is given only a material name, so the tool has to reach it
            // through the manager's current selection.
            manager->SetCurrentTool(tool->m_Spec.ToolID, tool->GetToolName());
            for (const auto& [name, material] : materials) {
                CCalcuationMillParam calculator;
                calculator.SetMaterialName(name);
                tagMILLPARAM param;
                ASSERT_TRUE(calculator.Calculate(param));
                EXPECT_LE(param.Rough.ZPitch, tool->m_Spec.BladeLength)
                    << driver.toStdString() << ", " << tool->GetToolName().toStdString() << ", "
                    << name.toStdString();
            }
        }
    }
    // Drops the shared manager so that later tests do not inherit the last driver, its libraries
    // or the tool chosen here.
    CLibraryManager::ResetInstance();
    EXPECT_TRUE(messages.messages.empty());
}

// Translated names would make the folder looked for depend on the language in use, so both strings
// must stay identical.
TEST(ShippedStrings, FolderNamesAreTheSameInEveryLanguage)
{
    for (int language : {1033, 1041}) {
        CLanguageBundleGuard bundle(language);
        ASSERT_TRUE(bundle.loaded);
        EXPECT_EQ(CResourceModule::LoadString(1303), QStringLiteral("Lib"));
        EXPECT_EQ(CResourceModule::LoadString(1326), QStringLiteral("User"));
    }
}

} // namespace
