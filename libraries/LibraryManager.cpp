#include "libraries/LibraryManager.h"

#include "common/Constants.h"
#include "common/MessageIds.h"
#include "common/MessageService.h"
#include "common/Messages.h"
#include "common/ResourceModule.h"
#include "libraries/FileSearch.h"
#include "libraries/PrinterList.h"
#include "libraries/ProfileName.h"
#include "libraries/XmlAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <new>

#include <sys/stat.h>

std::unique_ptr<CLibraryManager> CLibraryManager::s_instance;

namespace {

constexpr int kShippedFolderString = 1303;
constexpr int kUserFolderString = 1326;

const QString kMillParamLibraryVersion = QStringLiteral("1.0");

struct MachineModel
{
    const QString& driverName;
    int machineID;
    int fileKeyString; // names the model's cutting-condition file "mpr_<key>.xml"
};

const MachineModel kMachineModels[] = {
    {DEVICE_NAME_TOBRIN, 11, 1510},
    {DEVICE_NAME_HALVO, 12, 1512},
    {DEVICE_NAME_VESKO, 21, 1511},
    {DEVICE_NAME_DRUMO, 101, 1520},
};

QString Subfolder(const QString& dataFolder, int nameString)
{
    const QString name = CResourceModule::LoadString(nameString);
    if (dataFolder.isEmpty() || name.isEmpty())
        return QString();
    return dataFolder + QLatin1Char('/') + name;
}

bool RequiredFileMissing()
{
    ShowErrorMessage(MessageId::RequiredFileMissing);
    return false;
}

// Makes one record per file and keeps those that load(record, path) accepts; the others are
// deleted. False when memory ran out (already reported).
template <class Lib, class Load>
bool LoadRecords(const QStringList& paths, TLibArray<Lib>& array, Load load)
{
    for (const QString& path : paths) {
        std::unique_ptr<Lib> record;
        try {
            record = std::make_unique<Lib>();
        } catch (const std::bad_alloc&) {
            ReportOutOfMemory();
            return false;
        }
        if (!load(*record, path))
            continue;
        if (!array.Add(record.get()))
            return false;
        record.release();
    }
    return true;
}

// Loads the user files of userPattern, then the shipped files of shippedPattern. Each load gets
// the names (nameOf) of the user records kept so far, so the first user record of a name wins and
// replaces the shipped one. keptUserFiles receives the user files kept. False when memory ran out,
// or after message 1305 when "Lib" has no such file at all.
template <class Lib, class Load>
bool LoadUserThenShipped(const QString& dataFolder, const QString& userPattern,
                         const QString& shippedPattern, TLibArray<Lib>& array, Load load,
                         QString (Lib::*nameOf)() const, QStringList& keptUserFiles)
{
    QStringList userNames;
    const auto loadUser = [&](Lib& record, const QString& path) {
        if (!load(record, path, userNames))
            return false;
        userNames.append((record.*nameOf)());
        keptUserFiles.append(path);
        return true;
    };
    if (!LoadRecords(FindFiles(Subfolder(dataFolder, kUserFolderString), userPattern), array,
                     loadUser))
        return false;

    const QStringList shippedFiles =
        FindFiles(Subfolder(dataFolder, kShippedFolderString), shippedPattern);
    if (shippedFiles.isEmpty())
        return RequiredFileMissing();
    return LoadRecords(shippedFiles, array, [&](Lib& record, const QString& path) {
        return load(record, path, userNames);
    });
}

// A user material whose name could break a file name or a cutting-condition key; null when none.
QString FirstRefusedUserMaterial(const CMaterialMap& map)
{
    for (const auto& [name, material] : map) {
        if (material.MaterialID == USER_MATERIAL_ID && !IsValidProfileName(name))
            return name;
    }
    return QString();
}

bool LoadMaterialLib(CMaterialLib& lib, const QString& path, const QStringList& userMachineNames)
{
    if (!lib.Load(path, userMachineNames))
        return false;
    // Such a material is refused like the reader refuses one it cannot make: left out, and the
    // file reported once.
    CMaterialMap map = lib.GetMaterialMap();
    const auto refused = std::erase_if(map, [](const auto& entry) {
        return entry.second.MaterialID == USER_MATERIAL_ID && !IsValidProfileName(entry.first);
    });
    if (refused > 0) {
        ShowErrorMessage(MessageId::MaterialProfileUnreadable, InParentheses(lib.GetMachineName()));
        lib.SetMaterialMap(map);
    }
    return true;
}

bool LoadToolLib(CToolLib& tool, const QString& path, const QStringList& userToolNames)
{
    if (!tool.Load(path, userToolNames))
        return false;
    // The name becomes a file name in "User" when the tools are saved.
    if (!IsValidProfileName(tool.GetToolName())) {
        ShowErrorMessage(MessageId::ToolProfileUnreadable, InParentheses(tool.GetToolName()));
        return false;
    }
    return true;
}

QString MillParamFileKey(int machineID)
{
    for (const MachineModel& model : kMachineModels) {
        if (model.machineID == machineID)
            return CResourceModule::LoadString(model.fileKeyString);
    }
    return QString();
}

// path: the file a save would have written, named in the message; empty when there is none.
bool SaveRefused(const QString& path = QString())
{
    ShowErrorMessage(MessageId::XmlWriteFailed, path.isEmpty() ? QString() : InParentheses(path));
    return false;
}

// True when anything stands at path, a dangling link included.
bool EntryExists(const QString& path)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Shows why name cannot be saved; false when it can.
bool NameRefused(const QString& name)
{
    const int refusal = CheckProfileName(name);
    if (refusal != MessageId::None)
        ShowErrorMessage(refusal, InParentheses(name));
    return refusal != MessageId::None;
}

// map with its user materials made those of edited: a user material that edited no longer holds
// goes, the others take their edited values; a shipped material is never touched.
CMaterialMap MergeUserMaterials(CMaterialMap map, const CMaterialMap& edited)
{
    std::erase_if(map, [&edited](const auto& entry) {
        if (entry.second.MaterialID != USER_MATERIAL_ID)
            return false;
        const auto found = edited.find(entry.first);
        return found == edited.end() || found->second.MaterialID != USER_MATERIAL_ID;
    });
    for (const auto& [name, material] : edited) {
        if (material.MaterialID != USER_MATERIAL_ID)
            continue;
        const auto found = map.find(name);
        if (found == map.end())
            map.emplace(name, material);
        else if (found->second.MaterialID == USER_MATERIAL_ID)
            found->second = material;
    }
    return map;
}

// map with the conditions of each record's old key moved to its new key, in record order. The
// latest intent wins over conditions left under the new key by an older tool or material of that
// name.
CParamMap MovedConditions(CParamMap map, const CUserModParamArray& records)
{
    for (const tagUserModParam& record : records) {
        const QString oldKey = MillParamKey(record.OldToolName, record.OldMaterialName);
        const QString newKey = MillParamKey(record.NewToolName, record.NewMaterialName);
        const auto found = map.find(oldKey);
        if (oldKey == newKey || found == map.end())
            continue;
        const tagMILLPARAM param = found->second;
        map.erase(found);
        map.insert_or_assign(newKey, param);
    }
    return map;
}

} // namespace

CLibraryManager* CLibraryManager::GetInstance()
{
    if (!s_instance)
        s_instance = std::make_unique<CLibraryManager>();
    return s_instance.get();
}

void CLibraryManager::ResetInstance()
{
    s_instance.reset();
}

CLibraryManager::~CLibraryManager()
{
    DeleteAllRecords();
}

void CLibraryManager::DeleteAllRecords()
{
    m_MachineLibs.DeleteAll();
    m_MaterialLibs.DeleteAll();
    m_ToolLibs.DeleteAll();
    m_MillParamLibs.DeleteAll();
}

int CLibraryManager::MachineIDForDriver(const QString& driverName)
{
    for (const MachineModel& model : kMachineModels) {
        if (model.driverName == driverName)
            return model.machineID;
    }
    return FIRST_MACHINE_ID;
}

void CLibraryManager::SelectMachineByPrinter(const QString& printerName)
{
    QString driverName;
    CPrinterList().GetDriverName(printerName, driverName);
    SelectMachineByDriver(driverName);
}

void CLibraryManager::SelectMachineByDriver(const QString& driverName)
{
    const int machineID = MachineIDForDriver(driverName);
    m_nCurrentMachineID = machineID;
    m_nCurrentMaterialMachineID = machineID;
    m_nCurrentMillParamMachineID = machineID;
}

bool CLibraryManager::LoadLibraries(const QString& dataFolder)
{
    DeleteAllRecords();
    m_ownedToolFiles.clear();
    m_strDataFolder = dataFolder.isEmpty() ? QString() : QDir::cleanPath(dataFolder);
    // A save cut off by a kill is undone before any profile is read, and no other copy of the
    // program saves while they are read.
    const std::unique_ptr<CFolderLock> saves = CSaveTransaction::Recover(Subfolder(m_strDataFolder, kUserFolderString));
    return LoadMachineLibs(m_strDataFolder) && LoadMaterialLibs(m_strDataFolder) &&
           LoadToolLibs(m_strDataFolder) && LoadMillParamLibs(m_strDataFolder);
}

bool CLibraryManager::LoadMachineLibs(const QString& dataFolder)
{
    const QStringList files =
        FindFiles(Subfolder(dataFolder, kShippedFolderString), QStringLiteral("mcn_*.xml"));
    if (!LoadRecords(files, m_MachineLibs,
                     [](CMachineLib& lib, const QString& path) { return lib.Load(path); }))
        return false;
    if (m_MachineLibs.IsEmpty())
        return RequiredFileMissing();
    m_MachineLibs.SortByMachineID();
    if (!m_MachineLibs.FindByMachineID(m_nCurrentMachineID))
        return RequiredFileMissing();
    return true;
}

bool CLibraryManager::LoadMaterialLibs(const QString& dataFolder)
{
    // A user library replaces the shipped one of its MachineName.
    QStringList userFiles;
    if (!LoadUserThenShipped(dataFolder, QStringLiteral("mtl*.xml"), QStringLiteral("mtl_*.xml"),
                             m_MaterialLibs, LoadMaterialLib, &CMaterialLib::GetMachineName,
                             userFiles))
        return false;
    if (!m_MaterialLibs.FindByMachineID(m_nCurrentMaterialMachineID))
        return RequiredFileMissing();
    return true;
}

bool CLibraryManager::LoadToolLibs(const QString& dataFolder)
{
    // A user tool replaces the shipped tool of its ToolName.
    QStringList userFiles;
    if (!LoadUserThenShipped(dataFolder, QStringLiteral("tol_*.xml"), QStringLiteral("tol_*.xml"),
                             m_ToolLibs, LoadToolLib, &CToolLib::GetToolName, userFiles))
        return false;
    for (const QString& path : std::as_const(userFiles))
        m_ownedToolFiles.insert(path);

    m_ToolLibs.SortByToolID();
    if (m_ToolLibs.IsEmpty())
        return RequiredFileMissing();
    // Without the current tool (the first start has id 11) the first tool in id order is current.
    if (!GetCurrentTool())
        SetCurrentTool(m_ToolLibs[0]->m_Spec.ToolID, m_ToolLibs[0]->GetToolName());
    return true;
}

bool CLibraryManager::LoadMillParamLibs(const QString& dataFolder)
{
    const QStringList files =
        FindFiles(Subfolder(dataFolder, kUserFolderString), QStringLiteral("mpr_*.xml"));
    return LoadRecords(files, m_MillParamLibs,
                       [](CMillParamLib& lib, const QString& path) { return lib.Load(path); });
}

CMachineLib* CLibraryManager::GetCurrentMachine() const
{
    return m_MachineLibs.FindByMachineID(m_nCurrentMachineID);
}

CMaterialLib* CLibraryManager::GetCurrentMaterialLib() const
{
    return m_MaterialLibs.FindByMachineID(m_nCurrentMaterialMachineID);
}

CMaterialLib* CLibraryManager::GetMaterialLibByMachineID(int machineID) const
{
    return m_MaterialLibs.FindByMachineID(machineID);
}

CMillParamLib* CLibraryManager::GetCurrentMillParamLib() const
{
    return m_MillParamLibs.FindFirst(
        [this](const CMillParamLib& lib) { return lib.m_Spec.MachineID == m_nCurrentMillParamMachineID; });
}

CToolLib* CLibraryManager::GetCurrentTool() const
{
    // User tools share one id; their name tells them apart.
    return m_ToolLibs.FindFirst([this](const CToolLib& tool) {
        return tool.m_Spec.ToolID == m_nCurrentToolID &&
               (!tool.IsUserTool() || tool.GetToolName() == m_strCurrentToolName);
    });
}

int CLibraryManager::FindToolIDByName(const QString& toolName) const
{
    const CToolLib* tool =
        m_ToolLibs.FindFirst([&toolName](const CToolLib& t) { return t.GetToolName() == toolName; });
    return tool ? tool->m_Spec.ToolID : 0;
}

void CLibraryManager::SetCurrentTool(int toolID, const QString& toolName)
{
    m_nCurrentToolID = toolID;
    m_strCurrentToolName = toolName;
}

double CLibraryManager::GetLargestToolDiameter()
{
    return m_ToolLibs.GetLargestDiameter();
}

void CLibraryManager::ReplaceTools(const CToolLibArray& edited)
{
    // The copies are made first, so edited may even be this manager's own array.
    CToolLibArray copies;
    try {
        for (const CToolLib* source : edited) {
            if (!source)
                continue;
            auto copy = std::make_unique<CToolLib>();
            copy->CopySpec(*source);
            if (!copies.Add(copy.get())) {
                copies.DeleteAll();
                return;
            }
            copy.release();
        }
    } catch (const std::bad_alloc&) {
        copies.DeleteAll();
        ReportOutOfMemory();
        return;
    }
    m_ToolLibs.DeleteAll();
    std::swap(m_ToolLibs.Items(), copies.Items());
}

bool CLibraryManager::UserFolder(QString& folder) const
{
    folder = Subfolder(m_strDataFolder, kUserFolderString);
    if (folder.isEmpty())
        return false;
    // A folder that cannot be made shows in the writes into it.
    if (!QFileInfo(folder).isDir())
        QDir().mkdir(folder);
    return true;
}

bool CLibraryManager::Finish(PendingSave& save)
{
    if (!save.files.Commit())
        return false;
    for (const std::function<void()>& change : save.onCommit)
        change();
    return true;
}

void CLibraryManager::StageMaterialLibs(PendingSave& save, const CMaterialMap* edited,
                                        QStringList* failed)
{
    const CMaterialLib* current = GetCurrentMaterialLib();
    if (!current)
        return;
    const int machineID = current->m_Spec.MachineID;
    QString userFolder;
    const bool haveFolder = UserFolder(userFolder);

    QSet<QString> targets;
    for (CMaterialLib* lib : m_MaterialLibs) {
        if (!lib || lib->m_Spec.MachineID != machineID)
            continue;
        tagMATERIALSPEC spec = lib->m_Spec;
        if (edited)
            spec.MaterialMap = MergeUserMaterials(spec.MaterialMap, *edited);
        bool staged = false;
        const QString refused = FirstRefusedUserMaterial(spec.MaterialMap);
        // A shipped library is written as a user copy of the same file name and from then on
        // points at it.
        const QString path = userFolder + QLatin1Char('/') + QFileInfo(lib->GetFilePath()).fileName();
        if (!refused.isNull()) {
            NameRefused(refused);
        } else if (!haveFolder) {
            SaveRefused();
        } else if (targets.contains(path) || (path != lib->GetFilePath() && EntryExists(path))) {
            // A user file that did not load, or another library's: never replaced.
            SaveRefused(path);
        } else {
            staged = StageMaterialProfile(save.files, path, spec);
        }
        if (!staged) {
            save.files.Fail();
            if (failed)
                failed->append(lib->GetMachineName());
            continue;
        }
        targets.insert(path);
        save.onCommit.push_back([lib, map = spec.MaterialMap, path] {
            lib->SetMaterialMap(map);
            lib->m_Spec.FilePath = path;
        });
    }
}

bool CLibraryManager::SaveMaterialLibs(QStringList* failed)
{
    PendingSave save;
    StageMaterialLibs(save, nullptr, failed);
    return Finish(save);
}

void CLibraryManager::StageTools(PendingSave& save, const CToolLibArray& tools,
                                 const QSet<QString>* names, QStringList* failed)
{
    QString userFolder;
    const bool haveFolder = UserFolder(userFolder);
    const QString folder = QDir::cleanPath(userFolder);

    std::vector<const CToolLib*> records;
    for (const CToolLib* tool : tools) {
        if (tool)
            records.push_back(tool);
    }
    // A tool loaded from "User" keeps its own file, whatever its name; the others take the file
    // of their name, unless another tool's file has it.
    std::vector<QString> targets(records.size());
    QSet<QString> claimed;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const QString own = records[i]->GetFilePath();
        if (haveFolder && !own.isEmpty() && QDir::cleanPath(QFileInfo(own).path()) == folder &&
            !claimed.contains(own)) {
            targets[i] = own;
            claimed.insert(own);
        }
    }
    QSet<QString> collided;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!targets[i].isEmpty())
            continue;
        targets[i] = userFolder + QLatin1Char('/') + UserToolFileName(records[i]->GetToolName());
        if (claimed.contains(targets[i]))
            collided.insert(targets[i]);
        claimed.insert(targets[i]);
    }

    std::vector<QString> written(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const CToolLib* tool = records[i];
        const QString name = tool->GetToolName();
        if (names && !names->contains(name))
            continue;
        const QString& path = targets[i];
        bool staged = false;
        if (!NameRefused(name)) {
            if (!haveFolder)
                SaveRefused();
            else if (collided.contains(path) || (!m_ownedToolFiles.contains(path) && EntryExists(path)))
                SaveRefused(path); // another tool's file, or a user file that did not load
            else
                staged = StageToolProfile(save.files, path, tool->m_Spec);
        }
        if (staged) {
            written[i] = path;
        } else {
            save.files.Fail();
            if (failed)
                failed->append(name);
        }
    }

    // Only files this manager loaded or wrote go, and only when no tool uses them any more: a
    // tool the dialog removed, or the old file of a renamed one.
    QSet<QString> inUse = claimed;
    for (const CToolLib* tool : records)
        inUse.insert(tool->GetFilePath());
    QStringList unused;
    for (const QString& path : std::as_const(m_ownedToolFiles)) {
        if (!inUse.contains(path))
            unused.append(path);
    }
    std::sort(unused.begin(), unused.end());
    for (const QString& path : std::as_const(unused))
        save.files.Remove(path);

    save.onCommit.push_back([this, written, unused] {
        std::size_t i = 0;
        for (CToolLib* tool : m_ToolLibs) {
            if (!tool || i >= written.size())
                continue;
            if (!written[i].isEmpty()) {
                tool->m_Spec.FilePath = written[i];
                m_ownedToolFiles.insert(written[i]);
            }
            ++i;
        }
        for (const QString& path : unused)
            m_ownedToolFiles.remove(path);
    });
}

bool CLibraryManager::SaveTools(QStringList* failed, const QSet<QString>* names)
{
    PendingSave save;
    StageTools(save, m_ToolLibs, names, failed);
    return Finish(save);
}

bool CLibraryManager::SaveToolEdits(const CToolLibArray& edited, const CUserModParamArray& renames,
                                    QStringList* failed)
{
    // A tool whose record the manager holds unchanged is not written again.
    QSet<QString> names;
    int count = 0;
    for (const CToolLib* tool : edited) {
        if (!tool)
            continue;
        ++count;
        if (!m_ToolLibs.FindFirst([tool](const CToolLib& held) { return held.m_Spec == tool->m_Spec; }))
            names.insert(tool->GetToolName());
    }
    if (names.isEmpty() && count == m_ToolLibs.GetSize())
        return true;

    PendingSave save;
    // The copies are taken now: edited may be gone or changed by the time the files are in place.
    CToolLibArray copies;
    const auto freeCopies = qScopeGuard([&copies] { copies.DeleteAll(); });
    for (const CToolLib* tool : edited) {
        if (!tool)
            continue;
        auto copy = std::make_unique<CToolLib>();
        copy->CopySpec(*tool);
        if (!copies.Add(copy.get()))
            return false;
        copy.release();
    }
    save.onCommit.push_back([this, &copies] { ReplaceTools(copies); });
    StageTools(save, copies, &names, failed);
    StageToolRenames(save, renames);
    return Finish(save);
}

bool CLibraryManager::SaveMaterialEdits(const CMaterialMap& edited, const CUserModParamArray& renames,
                                        QStringList* failed)
{
    const CMaterialLib* current = GetCurrentMaterialLib();
    if (!current || current->m_Spec.MaterialMap == edited)
        return true;
    PendingSave save;
    StageMaterialLibs(save, &edited, failed);
    StageMaterialRenames(save, renames);
    return Finish(save);
}

bool CLibraryManager::SaveMillParam(const QString& toolName, const QString& materialName,
                                    const tagMILLPARAM& param)
{
    for (const QString& name : {toolName, materialName}) {
        if (NameRefused(name))
            return false;
    }
    QString userFolder;
    if (!UserFolder(userFolder))
        return SaveRefused();

    CMillParamLib* lib = GetCurrentMillParamLib();
    // The library as it is to be written; memory takes it only once it is on disk, so a failed
    // save leaves no condition (and no library) behind that the file does not hold.
    CMillParamLib next;
    if (lib)
        next.m_Spec = lib->m_Spec;
    if (!lib || !EntryExists(lib->GetFilePath())) {
        const CMachineLib* machine = GetCurrentMachine();
        const int machineID = lib ? lib->m_Spec.MachineID : machine ? machine->m_Spec.MachineID : 0;
        const QString key = MillParamFileKey(machineID);
        if (key.isEmpty() || (!lib && !machine))
            return SaveRefused();
        const QString path = userFolder + QStringLiteral("/mpr_") + key + QStringLiteral(".xml");
        // A file there did not load (or belongs to another library): it is never overwritten.
        if (EntryExists(path))
            return SaveRefused(path);
        if (!lib) {
            next.m_Spec.LibraryVersion = kMillParamLibraryVersion;
            next.m_Spec.MachineID = machine->m_Spec.MachineID;
            next.m_Spec.MachineName = machine->GetMachineName();
        }
        next.m_Spec.FilePath = path;
    }
    next.AddParam(toolName, materialName, param);

    std::unique_ptr<CMillParamLib> created;
    if (!lib) {
        // Room in the array is made first: once the file is written the library must be kept.
        try {
            created = std::make_unique<CMillParamLib>();
        } catch (const std::bad_alloc&) {
            ReportOutOfMemory();
            return false;
        }
        if (!m_MillParamLibs.Add(created.get()))
            return false;
    }
    if (!next.Save(next.GetFilePath())) {
        if (created)
            m_MillParamLibs.RemoveAt(m_MillParamLibs.GetSize() - 1);
        return false;
    }
    if (created) {
        lib = created.release();
        m_nCurrentMillParamMachineID = next.m_Spec.MachineID;
    }
    lib->m_Spec = std::move(next.m_Spec);
    return true;
}

void CLibraryManager::UpdateUserMaterials(const CMaterialMap& edited)
{
    const CMaterialLib* current = GetCurrentMaterialLib();
    if (!current)
        return;
    const int machineID = current->m_Spec.MachineID;
    for (CMaterialLib* lib : m_MaterialLibs) {
        if (lib && lib->m_Spec.MachineID == machineID)
            lib->SetMaterialMap(MergeUserMaterials(lib->GetMaterialMap(), edited));
    }
}

void CLibraryManager::StageConditionMoves(PendingSave& save, CMillParamLib* lib,
                                          const CUserModParamArray& records)
{
    if (!lib)
        return;
    const CParamMap map = MovedConditions(lib->GetParamMap(), records);
    // Conditions that do not move are not written: their file stays as it is.
    if (map == lib->m_Spec.ParamMap)
        return;
    tagMILLPARAMSPEC spec = lib->m_Spec;
    spec.ParamMap = map;
    if (!StageMillParamProfile(save.files, lib->GetFilePath(), spec)) {
        save.files.Fail();
        return;
    }
    save.onCommit.push_back([lib, map] { lib->SetParamMap(map); });
}

bool CLibraryManager::RenameMillParamKeys(const CUserModParamArray& records)
{
    PendingSave save;
    StageConditionMoves(save, GetCurrentMillParamLib(), records);
    return Finish(save);
}

void CLibraryManager::StageToolRenames(PendingSave& save, const CUserModParamArray& toolRenames)
{
    if (toolRenames.isEmpty())
        return;
    for (CMillParamLib* lib : m_MillParamLibs) {
        if (!lib)
            continue;
        // The materials of the conditions' own machine; the current ones when it has none.
        const CMaterialLib* materials = GetMaterialLibByMachineID(lib->m_Spec.MachineID);
        if (!materials)
            materials = GetCurrentMaterialLib();
        if (!materials)
            continue;
        CUserModParamArray records;
        for (const tagUserModParam& rename : toolRenames) {
            for (const auto& [material, param] : materials->m_Spec.MaterialMap)
                records.append({rename.OldToolName, rename.NewToolName, material, material});
        }
        StageConditionMoves(save, lib, records);
    }
}

bool CLibraryManager::RenameToolsInMillParams(const CUserModParamArray& toolRenames)
{
    PendingSave save;
    StageToolRenames(save, toolRenames);
    return Finish(save);
}

void CLibraryManager::StageMaterialRenames(PendingSave& save, const CUserModParamArray& materialRenames)
{
    if (materialRenames.isEmpty())
        return;
    CUserModParamArray records;
    for (const tagUserModParam& rename : materialRenames) {
        for (const CToolLib* tool : m_ToolLibs) {
            if (tool)
                records.append({tool->GetToolName(), tool->GetToolName(), rename.OldMaterialName,
                                rename.NewMaterialName});
        }
    }
    StageConditionMoves(save, GetCurrentMillParamLib(), records);
}

bool CLibraryManager::RenameMaterialsInMillParams(const CUserModParamArray& materialRenames)
{
    PendingSave save;
    StageMaterialRenames(save, materialRenames);
    return Finish(save);
}
