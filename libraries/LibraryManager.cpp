#include "libraries/LibraryManager.h"

#include "common/Constants.h"
#include "common/MessageIds.h"
#include "common/MessageService.h"
#include "common/Messages.h"
#include "common/ResourceModule.h"
#include "libraries/ConditionKeys.h"
#include "libraries/FileSearch.h"
#include "libraries/KeptEntries.h"
#include "libraries/PrinterList.h"
#include "libraries/ProfileCache.h"
#include "libraries/ProfileName.h"
#include "libraries/ReadFailures.h"
#include "libraries/RecordMerge.h"
#include "libraries/XmlAccess.h"
#include "platform/FolderCase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <new>
#include <utility>
#include <vector>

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

bool LoadMaterialLib(CProfileCache& files, CMaterialLib& lib, const QString& path, const QStringList& userMachineNames)
{
    const bool read = files.ReadMaterials(path, lib.m_Spec, userMachineNames);
    lib.m_Spec.FilePath = path;
    if (!read)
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

bool LoadToolLib(CProfileCache& files, CToolLib& tool, const QString& path, const QStringList& userToolNames)
{
    const bool read = files.ReadTool(path, tool.m_Spec, userToolNames);
    tool.m_Spec.FilePath = path;
    if (!read)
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

// Something other than the profile saved stands at path (another profile's file, a folder, a link),
// or in place of its folder: the save leaves it as it is.
bool InTheWayRefused(const QString& path)
{
    ShowErrorMessageWith(MessageId::SaveInTheWay, path);
    return false;
}

// Two tools of one save whose names would take one file.
bool NamesShareAFileRefused(const QString& a, const QString& b)
{
    ShowErrorMessageWith(MessageId::ToolNamesShareAFile, a, b);
    return false;
}

std::string Encoded(const QString& path)
{
    return QFile::encodeName(path).toStdString();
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

// map with the conditions of each record's old pair moved to its new pair, in record order. A pair
// is found under every name of its material in materials (the conditions' machine's). A tool
// rename keeps the material name each entry has; a material rename moves them all to the new name,
// the one under the name shown now last, so it wins. The latest intent wins over conditions left
// under the new pair by an older tool or material of that name.
CParamMap MovedConditions(CParamMap map, const CUserModParamArray& records, const CMaterialMap& materials)
{
    for (const tagUserModParam& record : records) {
        const bool sameMaterial = record.NewMaterialName == record.OldMaterialName;
        if (sameMaterial && record.NewToolName == record.OldToolName)
            continue;
        QStringList oldKeys = SavedConditionKeys(map, record.OldToolName, materials, record.OldMaterialName);
        if (oldKeys.isEmpty())
            continue;
        std::reverse(oldKeys.begin(), oldKeys.end());
        std::vector<std::pair<QString, tagMILLPARAM>> moved;
        for (const QString& oldKey : std::as_const(oldKeys)) {
            const QString material = sameMaterial ? oldKey.mid(record.OldToolName.size() + 1) : record.NewMaterialName;
            moved.emplace_back(MillParamKey(record.NewToolName, material), map.at(oldKey));
            map.erase(oldKey);
        }
        for (const QString& key : SavedConditionKeys(map, record.NewToolName, materials, record.NewMaterialName))
            map.erase(key);
        for (const auto& [key, param] : moved)
            map.insert_or_assign(key, param);
    }
    return map;
}

// Deletes the records of its array when it goes.
template <class Array>
struct TOwnedRecords
{
    Array array;
    ~TOwnedRecords() { array.DeleteAll(); }
};

// True when path names a file directly inside folder.
bool InFolder(const QString& path, const QString& folder)
{
    return !path.isEmpty() && !folder.isEmpty() && QDir::cleanPath(QFileInfo(path).path()) == QDir::cleanPath(folder);
}

// What a save finds at a file of "User" it is about to merge into.
enum class OnDisk
{
    Nothing,    // no file there (or no folder to hold one)
    Read,       // a file the reader took
    Unreadable, // a regular file the reader refused, or one the system does not let be read
    NotRegular, // a link, folder or other kind of file, which a save never writes through
};

// Reads the file at path with read(path, spec), without the reader's messages. error, when given,
// receives for Unreadable the errno of the call that failed when the system did not let the file
// be looked at or read, and 0 when the reader refused what it read.
template <class Spec, class Read>
OnDisk ReadOnDisk(const QString& path, Spec& spec, Read read, int* error)
{
    if (error)
        *error = 0;
    struct stat st{};
    if (path.isEmpty())
        return OnDisk::Nothing;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        // No file, or no folder to hold one (a file in its place shows when the save writes).
        if (errno == ENOENT || errno == ENOTDIR)
            return OnDisk::Nothing;
        if (error)
            *error = errno;
        return OnDisk::Unreadable;
    }
    if (!S_ISREG(st.st_mode))
        return OnDisk::NotRegular;
    const CSilencedMessages silence;
    const CReadFailures failures;
    if (read(path, spec))
        return OnDisk::Read;
    if (error && failures.First())
        *error = failures.First()->error;
    return OnDisk::Unreadable;
}

OnDisk ReadToolOnDisk(const QString& path, tagTOOLSPEC& spec, int* error = nullptr)
{
    return ReadOnDisk(path, spec, [](const QString& p, tagTOOLSPEC& s) { return ReadToolProfile(p, s, {}); }, error);
}

OnDisk ReadMaterialsOnDisk(const QString& path, tagMATERIALSPEC& spec, int* error = nullptr)
{
    return ReadOnDisk(path, spec, [](const QString& p, tagMATERIALSPEC& s) { return ReadMaterialProfile(p, s, {}); },
                      error);
}

OnDisk ReadConditionsOnDisk(const QString& path, tagMILLPARAMSPEC& spec, int* error = nullptr)
{
    return ReadOnDisk(path, spec, ReadMillParamProfile, error);
}

// A save that must read a file and cannot stops: the user is told which file and how to let the
// save go on. error: the system's reason (ReadOnDisk), or 0 for a file its reader refused.
bool UnreadableRefused(const QString& path, int error = 0)
{
    if (error != 0)
        CSaveTransaction::SayError(path, error);
    else
        ShowErrorMessageWith(MessageId::SaveBlockedByUnreadableFile, path);
    return false;
}

// onto with this session's changes from base to mine: entries mine dropped are removed, entries
// mine added or changed take mine's value; every other entry of onto stays as it is.
template <class Map>
Map ApplyChanges(Map onto, const Map& base, const Map& mine)
{
    for (const auto& [key, value] : base) {
        if (!mine.contains(key))
            onto.erase(key);
    }
    for (const auto& [key, value] : mine) {
        const auto old = base.find(key);
        if (old == base.end() || !(old->second == value))
            onto.insert_or_assign(key, value);
    }
    return onto;
}

// The renames of tools, or of materials, as old and new names.
QList<CNameChange> NameChanges(const CUserModParamArray& renames, QString tagUserModParam::*oldName,
                               QString tagUserModParam::*newName)
{
    QList<CNameChange> changes;
    for (const tagUserModParam& rename : renames) {
        if (!(rename.*oldName).isEmpty() || !(rename.*newName).isEmpty())
            changes.append({rename.*oldName, rename.*newName});
    }
    return changes;
}

// The tools of a data folder as a start reads them: a user tool replaces the shipped tool of its
// ToolName; sorted by ToolID. Files read before and unchanged since are not read again.
bool ReadToolLibs(const QString& dataFolder, CToolLibArray& tools, CProfileCache& files)
{
    files.BeginRound();
    QStringList userFiles;
    const auto load = [&files](CToolLib& tool, const QString& path, const QStringList& userToolNames) {
        return LoadToolLib(files, tool, path, userToolNames);
    };
    if (!LoadUserThenShipped(dataFolder, QStringLiteral("tol_*.xml"), QStringLiteral("tol_*.xml"), tools, load,
                             &CToolLib::GetToolName, userFiles))
        return false;
    tools.SortByToolID();
    return true;
}

// A user library replaces the shipped one of its MachineName.
bool ReadMaterialLibs(const QString& dataFolder, CMaterialLibArray& libs, CProfileCache& files)
{
    files.BeginRound();
    QStringList userFiles;
    const auto load = [&files](CMaterialLib& lib, const QString& path, const QStringList& userMachineNames) {
        return LoadMaterialLib(files, lib, path, userMachineNames);
    };
    return LoadUserThenShipped(dataFolder, QStringLiteral("mtl*.xml"), QStringLiteral("mtl_*.xml"), libs, load,
                               &CMaterialLib::GetMachineName, userFiles);
}

bool ReadMillParamLibs(const QString& dataFolder, CMillParamLibArray& libs, CProfileCache& files)
{
    files.BeginRound();
    const QStringList paths = FindFiles(Subfolder(dataFolder, kUserFolderString), QStringLiteral("mpr_*.xml"));
    return LoadRecords(paths, libs, [&files](CMillParamLib& lib, const QString& path) {
        const bool read = files.ReadConditions(path, lib.m_Spec);
        lib.m_Spec.FilePath = path;
        return read;
    });
}

// Gives each held record the contents of the fresh record it stands for, so pointers to it stay
// good: fresh records are matched by each rule in turn, in order; a fresh record no held one
// stands for joins held. Returns the records now holding fresh contents; fresh ends empty.
// A held record for which keep(held, fresh) is true stays as it is.
template <class Lib>
std::vector<Lib*> TakeFresh(TLibArray<Lib>& held, TLibArray<Lib>& fresh,
                            std::initializer_list<std::function<bool(const Lib&, const Lib&)>> rules,
                            const std::function<bool(const Lib&, const Lib&)>& keep = {})
{
    std::vector<Lib*> target(static_cast<std::size_t>(fresh.GetSize()), nullptr);
    QSet<const Lib*> taken;
    for (const auto& same : rules) {
        for (int i = 0; i < fresh.GetSize(); ++i) {
            if (target[static_cast<std::size_t>(i)] || !fresh[i])
                continue;
            Lib* match = held.FindFirst([&](const Lib& h) { return !taken.contains(&h) && same(h, *fresh[i]); });
            if (match) {
                target[static_cast<std::size_t>(i)] = match;
                taken.insert(match);
            }
        }
    }
    std::vector<Lib*> updated;
    for (int i = 0; i < fresh.GetSize(); ++i) {
        Lib* record = fresh[i];
        if (!record)
            continue;
        if (Lib* old = target[static_cast<std::size_t>(i)]) {
            if (keep && keep(*old, *record))
                continue;
            old->m_Spec = record->m_Spec;
            updated.push_back(old);
        } else if (held.Add(record)) {
            fresh.SetAt(i, nullptr);
            updated.push_back(record);
        }
    }
    fresh.DeleteAll();
    return updated;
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
    m_toolBase.clear();
    m_materialBase.clear();
    m_millParamBase.clear();
    m_savedConditions.clear();
    m_files.Clear();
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
    m_strDataFolder = dataFolder.isEmpty() ? QString() : QDir::cleanPath(dataFolder);
    // A save cut off by a kill is undone before any profile is read, and no other copy of the
    // program saves while they are read; one that cannot be undone is said once, here.
    const std::unique_ptr<CFolderLock> saves = CSaveTransaction::Recover(
        Subfolder(m_strDataFolder, kUserFolderString), CFolderLock::UsualWaitMs(), CSaveTransaction::Notice::Tell);
    const CReadFailures reads;
    const bool loaded = LoadMachineLibs(m_strDataFolder) && LoadMaterialLibs(m_strDataFolder) &&
                        LoadToolLibs(m_strDataFolder) && LoadMillParamLibs(m_strDataFolder);
    // A folder that could not be listed whole is said once: what the lists lack may still be there,
    // and the user should not make it again.
    if (const CReadFailures::Failure* failure = reads.FirstListing())
        ShowErrorMessageWith(MessageId::FolderNotListed, failure->path);
    for (const CToolLib* tool : m_ToolLibs)
        m_toolBase.push_back(tool->m_Spec);
    for (const CMaterialLib* lib : m_MaterialLibs)
        m_materialBase[lib] = lib->m_Spec;
    for (const CMillParamLib* lib : m_MillParamLibs)
        m_millParamBase[lib] = lib->m_Spec;
    return loaded;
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
    if (!ReadMaterialLibs(dataFolder, m_MaterialLibs, m_files))
        return false;
    if (!m_MaterialLibs.FindByMachineID(m_nCurrentMaterialMachineID))
        return RequiredFileMissing();
    return true;
}

bool CLibraryManager::LoadToolLibs(const QString& dataFolder)
{
    if (!ReadToolLibs(dataFolder, m_ToolLibs, m_files))
        return false;
    if (m_ToolLibs.IsEmpty())
        return RequiredFileMissing();
    // Without the current tool (the first start has id 11) the first tool in id order is current.
    if (!GetCurrentTool())
        SetCurrentTool(m_ToolLibs[0]->m_Spec.ToolID, m_ToolLibs[0]->GetToolName());
    return true;
}

bool CLibraryManager::LoadMillParamLibs(const QString& dataFolder)
{
    return ReadMillParamLibs(dataFolder, m_MillParamLibs, m_files);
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

bool CLibraryManager::ToolNamesShareAFile(const QString& a, const QString& b) const
{
    QString userFolder;
    return DifferInCaseAlone(Encoded(a), Encoded(b)) && UserFolder(userFolder) && FolderIgnoresCase(Encoded(userFolder));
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

std::unique_ptr<CFolderLock> CLibraryManager::LockForSave(bool& mayProceed) const
{
    mayProceed = true;
    QString userFolder;
    if (!UserFolder(userFolder))
        return nullptr;
    // A save cut off before in this folder is undone first, as a load would.
    auto lock = CSaveTransaction::Recover(userFolder);
    // Another copy that holds it for longer than any save takes is stopped or stuck: nothing is
    // written beside it, and the user is told which copy it is. A folder that cannot be locked at
    // all (no folder, no lock file) shows in the writes.
    if (lock && lock->State() == FolderLockState::TimedOut) {
        mayProceed = false;
        CSaveTransaction::SayFolderInUse(*lock);
    }
    return lock;
}

bool CLibraryManager::Finish(PendingSave& save)
{
    // A file or folder the save had to read and could not fails it: what it did not see would be
    // left half renamed or brought back.
    if (const CReadFailures::Failure* failure = save.reads.First(); failure && !save.files.Failed()) {
        UnreadableRefused(failure->path, failure->error);
        save.files.Fail();
    }
    if (!save.files.Commit())
        return false;
    Refresh(save.tools, save.materials, save.conditions);
    return true;
}

void CLibraryManager::Refresh(bool toolsSaved, bool materialsSaved, bool conditionsSaved)
{
    // Every record follows the files, other copies' saves included, except records this session
    // changed without saving them yet.
    const bool toolsAsRead = std::equal(m_ToolLibs.begin(), m_ToolLibs.end(), m_toolBase.begin(), m_toolBase.end(),
                                        [](const CToolLib* tool, const tagTOOLSPEC& base) { return tool && tool->m_Spec == base; });
    if (toolsSaved || toolsAsRead)
        RefreshTools();
    RefreshMaterialLibs(materialsSaved);
    RefreshMillParamLibs(conditionsSaved);
}

void CLibraryManager::RefreshSaved()
{
    QString userFolder;
    if (!UserFolder(userFolder))
        return;
    // A save cut off is undone first, as a load does. While another copy holds the folder (it may
    // be saving) the dialog opens at once with what is held, and says nothing: a save applies its
    // changes onto the files as they are then anyway. Where "User" cannot be locked (it is no
    // folder, say), nothing is read in place of what is held either.
    const auto lock = CSaveTransaction::Recover(userFolder, 0);
    if (!lock || !lock->MayProceed())
        return;
    Refresh(false, false, false);
    m_savedConditions.clear();
}

void CLibraryManager::RefreshTools()
{
    const CSilencedMessages silence;
    const CReadFailures reads;
    CToolLibArray fresh;
    // A data folder that lost every tool keeps the tools held: the program never runs without one.
    // Nor are tools dropped that a folder listed in part only did not show; what is held was saved.
    if (!ReadToolLibs(m_strDataFolder, fresh, m_files) || fresh.IsEmpty() || reads.FirstListing()) {
        fresh.DeleteAll();
        if (reads.FirstListing()) {
            m_toolBase.clear();
            for (const CToolLib* tool : m_ToolLibs)
                m_toolBase.push_back(tool->m_Spec);
        }
        return;
    }
    // A user tool whose file stands but could not be read now is kept as it was held, also where
    // the shipped tool of its name was read in its place.
    QString userFolder;
    UserFolder(userFolder);
    bool kept = false;
    QSet<QString> freshFiles; // the files of the tools in fresh
    for (const CToolLib* tool : fresh) {
        if (tool)
            freshFiles.insert(tool->m_Spec.FilePath);
    }
    for (const CToolLib* tool : m_ToolLibs) {
        if (!tool || freshFiles.contains(tool->m_Spec.FilePath) || !InFolder(tool->m_Spec.FilePath, userFolder) ||
            !EntryExists(tool->m_Spec.FilePath))
            continue;
        kept = true;
        freshFiles.insert(tool->m_Spec.FilePath);
        if (CToolLib* stand = fresh.FindFirst([tool](const CToolLib& t) { return t.GetToolName() == tool->GetToolName(); })) {
            freshFiles.remove(stand->m_Spec.FilePath);
            stand->CopySpec(*tool);
            continue;
        }
        auto copy = std::make_unique<CToolLib>();
        copy->CopySpec(*tool);
        if (fresh.Add(copy.get()))
            copy.release();
    }
    if (kept)
        fresh.SortByToolID();
    m_ToolLibs.DeleteAll();
    std::swap(m_ToolLibs.Items(), fresh.Items());
    m_toolBase.clear();
    for (const CToolLib* tool : m_ToolLibs)
        m_toolBase.push_back(tool->m_Spec);
}

void CLibraryManager::RefreshMaterialLibs(bool saved)
{
    const CSilencedMessages silence;
    const CReadFailures reads;
    CMaterialLibArray fresh;
    if (!ReadMaterialLibs(m_strDataFolder, fresh, m_files) || reads.FirstListing()) {
        fresh.DeleteAll();
        // What is held was saved; a folder listed in part only would drop libraries it did not show.
        if (saved && reads.FirstListing()) {
            for (const CMaterialLib* lib : m_MaterialLibs)
                m_materialBase[lib] = lib->m_Spec;
        }
        return;
    }
    const auto sameName = [](const CMaterialLib& a, const CMaterialLib& b) {
        return a.GetMachineName() == b.GetMachineName();
    };
    // A library changed here and not saved keeps its changes; one whose user file stands but could
    // not be read now (a shipped one was read in its place) keeps what it held.
    QString userFolder;
    UserFolder(userFolder);
    const auto keep = [&](const CMaterialLib& held, const CMaterialLib& read) {
        return (!saved && held.m_Spec != MaterialBase(&held)) ||
               (InFolder(held.GetFilePath(), userFolder) && held.GetFilePath() != read.GetFilePath() &&
                EntryExists(held.GetFilePath()));
    };
    for (const CMaterialLib* lib : TakeFresh<CMaterialLib>(m_MaterialLibs, fresh, {sameName}, keep))
        m_materialBase[lib] = lib->m_Spec;
}

void CLibraryManager::RefreshMillParamLibs(bool saved)
{
    const CSilencedMessages silence;
    const CReadFailures reads;
    CMillParamLibArray fresh;
    if (!ReadMillParamLibs(m_strDataFolder, fresh, m_files) || reads.FirstListing()) {
        fresh.DeleteAll();
        return;
    }
    const auto sameFile = [](const CMillParamLib& a, const CMillParamLib& b) {
        return a.GetFilePath() == b.GetFilePath();
    };
    const auto sameMachine = [](const CMillParamLib& a, const CMillParamLib& b) {
        return a.m_Spec.MachineID == b.m_Spec.MachineID;
    };
    // Conditions changed here and not saved keep their changes.
    const auto keep = [&](const CMillParamLib& held, const CMillParamLib&) {
        const auto base = m_millParamBase.find(&held);
        return !saved && (base == m_millParamBase.end() || held.m_Spec != base->second);
    };
    for (const CMillParamLib* lib : TakeFresh<CMillParamLib>(m_MillParamLibs, fresh, {sameFile, sameMachine}, keep))
        m_millParamBase[lib] = lib->m_Spec;
}

const tagMATERIALSPEC& CLibraryManager::MaterialBase(const CMaterialLib* lib) const
{
    static const tagMATERIALSPEC never;
    const auto found = m_materialBase.find(lib);
    return found == m_materialBase.end() ? never : found->second;
}

bool CLibraryManager::StageMaterialLibs(PendingSave& save, const CMaterialMap* edited,
                                        QStringList* failed, const CUserModParamArray& renames)
{
    save.materials = true;
    const CMaterialLib* current = GetCurrentMaterialLib();
    if (!current)
        return true;
    const int machineID = current->m_Spec.MachineID;
    QString userFolder;
    const bool haveFolder = UserFolder(userFolder);

    QSet<QString> targets;
    for (CMaterialLib* lib : m_MaterialLibs) {
        if (!lib || lib->m_Spec.MachineID != machineID)
            continue;
        // This session's library; what it changed since the library was read goes onto the file.
        tagMATERIALSPEC mine = lib->m_Spec;
        if (edited)
            mine.MaterialMap = MergeUserMaterials(mine.MaterialMap, *edited);
        const tagMATERIALSPEC& base = MaterialBase(lib);
        QStringList baseNames;
        for (const auto& [name, material] : base.MaterialMap)
            baseNames.append(name);
        const QHash<QString, QString> namesAtBase =
            NamesAtBase(baseNames, NameChanges(renames, &tagUserModParam::OldMaterialName, &tagUserModParam::NewMaterialName));
        bool staged = false;
        const QString refused = FirstRefusedUserMaterial(mine.MaterialMap);
        // A shipped library is written as a user copy of the same file name.
        const QString path = userFolder + QLatin1Char('/') + QFileInfo(lib->GetFilePath()).fileName();
        tagMATERIALSPEC disk;
        int error = 0;
        const OnDisk state = haveFolder ? ReadMaterialsOnDisk(path, disk, &error) : OnDisk::Nothing;
        if (!refused.isNull()) {
            NameRefused(refused);
        } else if (!haveFolder) {
            SaveRefused();
        } else if (state == OnDisk::Unreadable) {
            UnreadableRefused(path, error);
            save.files.Fail();
            if (failed)
                failed->append(lib->GetMachineName());
            return false;
        } else if (targets.contains(path) || state == OnDisk::NotRegular ||
                   (state == OnDisk::Read && disk.MachineName != mine.MachineName)) {
            // Another library's file, or something a save never writes through.
            InTheWayRefused(path);
        } else {
            // The file as it is now (another copy may have written it since), else the library as
            // this session read it.
            const tagMATERIALSPEC& onto = state == OnDisk::Read ? disk : base;
            tagMATERIALSPEC merged = state == OnDisk::Read ? disk : mine;
            merged.MillingParamMap = ApplyChanges(onto.MillingParamMap, base.MillingParamMap, mine.MillingParamMap);
            merged.MaterialMap = MergedMaterials(onto.MaterialMap, base.MaterialMap, mine.MaterialMap, namesAtBase,
                                                 merged.MillingParamMap);
            DropKeptEntriesOfChangedKeys(merged.UnreadMaterials, onto.MaterialMap, merged.MaterialMap);
            staged = StageMaterialProfile(save.files, path, merged);
        }
        if (!staged) {
            save.files.Fail();
            if (failed)
                failed->append(lib->GetMachineName());
            continue;
        }
        targets.insert(path);
    }
    return true;
}

bool CLibraryManager::SaveMaterialLibs(QStringList* failed)
{
    bool mayProceed = false;
    const auto lock = LockForSave(mayProceed);
    if (!mayProceed)
        return false;
    PendingSave save;
    return StageMaterialLibs(save, nullptr, failed) && Finish(save);
}

bool CLibraryManager::StageTools(PendingSave& save, const CToolLibArray& tools,
                                 const QSet<QString>* names, QStringList* failed, const CUserModParamArray& renames)
{
    save.tools = true;
    QString userFolder;
    const bool haveFolder = UserFolder(userFolder);
    const auto inUserFolder = [&](const QString& path) { return haveFolder && InFolder(path, userFolder); };
    // Each tool as this copy read it last, by the name the renames gave it since.
    QHash<QString, const tagTOOLSPEC*> baseByName;
    for (const tagTOOLSPEC& base : m_toolBase)
        baseByName.insert(base.ToolName, &base);
    const QHash<QString, QString> namesAtBase =
        NamesAtBase(baseByName.keys(), NameChanges(renames, &tagUserModParam::OldToolName, &tagUserModParam::NewToolName));
    const auto baseOf = [&](const QString& name) -> const tagTOOLSPEC* {
        const QString atBase = namesAtBase.value(name);
        return atBase.isNull() ? nullptr : baseByName.value(atBase);
    };
    // Compares what a file holds with a record, whatever file the record names.
    const auto holds = [](tagTOOLSPEC onDisk, const tagTOOLSPEC& record) {
        onDisk.FilePath = record.FilePath;
        return onDisk == record;
    };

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
        if (inUserFolder(own) && !claimed.contains(own)) {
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
    // In a folder that ignores case, files whose names differ in case alone are one file: the
    // tool whose target is the same file by another spelling.
    const bool ignoresCase = haveFolder && FolderIgnoresCase(Encoded(userFolder));
    std::vector<const CToolLib*> caseTwin(records.size(), nullptr);
    if (ignoresCase) {
        std::map<std::string, std::size_t> byFile;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const auto [found, first] = byFile.try_emplace(FoldedName(Encoded(targets[i])), i);
            if (!first && targets[found->second] != targets[i]) {
                caseTwin[i] = records[found->second];
                caseTwin[found->second] = records[i];
            }
        }
    }
    // The file at path holds, as it was read, a tool this save renames or removes: a rename
    // writes its new name there in place (in a folder that ignores case "tol_Mill.xml" is the
    // file "tol_mill.xml"; anywhere a user tool may already have the file of its new name).
    const auto takesOver = [&](const QString& path, const tagTOOLSPEC& disk) {
        const bool stays = std::any_of(records.begin(), records.end(),
                                       [&](const CToolLib* tool) { return tool->GetToolName() == disk.ToolName; });
        return !stays && std::any_of(m_toolBase.begin(), m_toolBase.end(), [&](const tagTOOLSPEC& base) {
            return inUserFolder(base.FilePath) && holds(disk, base) &&
                   NameOneFile(Encoded(userFolder), Encoded(QFileInfo(base.FilePath).fileName()),
                               Encoded(QFileInfo(path).fileName()));
        });
    };

    QSet<QString> mergedFrom; // old files of renamed tools whose content the save took
    for (std::size_t i = 0; i < records.size(); ++i) {
        const CToolLib* tool = records[i];
        const QString name = tool->GetToolName();
        if (names && !names->contains(name))
            continue;
        const QString& path = targets[i];
        const tagTOOLSPEC* base = baseOf(name);
        const bool changed = !base || !(*base == tool->m_Spec);
        bool staged = false;
        if (!NameRefused(name)) {
            tagTOOLSPEC disk;
            int error = 0;
            const OnDisk state = haveFolder ? ReadToolOnDisk(path, disk, &error) : OnDisk::Nothing;
            const bool otherName = state == OnDisk::Read && disk.ToolName != name;
            // The file holds this very tool under the name it had (a rename in place).
            const bool ownFile = state == OnDisk::Read && base && disk.ToolName == base->ToolName;
            const bool anotherTool = otherName && !ownFile && !takesOver(path, disk);
            if (!haveFolder) {
                SaveRefused();
            } else if (state == OnDisk::Unreadable) {
                UnreadableRefused(path, error);
                save.files.Fail();
                if (failed)
                    failed->append(name);
                return false;
            } else if (caseTwin[i]) {
                NamesShareAFileRefused(name, caseTwin[i]->GetToolName());
            } else if (ignoresCase && anotherTool && DifferInCaseAlone(Encoded(disk.ToolName), Encoded(name))) {
                NamesShareAFileRefused(name, disk.ToolName); // another copy's tool, or one this save keeps
            } else if (collided.contains(path) || state == OnDisk::NotRegular || anotherTool) {
                InTheWayRefused(path); // another tool's file, or something a save never writes through
            } else if (!changed && ((state == OnDisk::Read && !otherName && !holds(disk, tool->m_Spec)) ||
                                    (state == OnDisk::Nothing && inUserFolder(tool->GetFilePath())))) {
                // Unchanged here and changed or removed by another copy since: that save stands.
                staged = true;
            } else {
                // The fields this copy changed go onto the tool as it is on disk now: in the file
                // of its name, else, renamed, in its old file. One another copy removed is saved
                // again as this copy has it.
                tagTOOLSPEC current = base ? *base : tool->m_Spec;
                if (changed && ownFile) {
                    current = disk;
                } else if (changed && base && inUserFolder(base->FilePath) && base->FilePath != path) {
                    tagTOOLSPEC old;
                    int oldError = 0;
                    const OnDisk oldState = ReadToolOnDisk(base->FilePath, old, &oldError);
                    if (oldState == OnDisk::Unreadable) {
                        UnreadableRefused(base->FilePath, oldError);
                        save.files.Fail();
                        if (failed)
                            failed->append(name);
                        return false;
                    }
                    if (oldState == OnDisk::Read && old.ToolName == base->ToolName) {
                        current = old;
                        mergedFrom.insert(base->FilePath);
                    }
                }
                staged = StageToolProfile(save.files, path, base ? MergedTool(current, *base, tool->m_Spec) : tool->m_Spec);
            }
        }
        if (!staged) {
            save.files.Fail();
            if (failed)
                failed->append(name);
        }
    }

    // The files of tools read from "User" that no tool uses any more (a tool the dialog removed,
    // or the old file of a renamed one) go, but only while they hold the tool as it was read, or
    // as a rename took it over: another copy's file, or its change of a removed tool, stays.
    QSet<QString> inUse = claimed;
    for (const CToolLib* tool : records)
        inUse.insert(tool->GetFilePath());
    std::vector<const tagTOOLSPEC*> gone;
    for (const tagTOOLSPEC& base : m_toolBase) {
        if (inUserFolder(base.FilePath) && !inUse.contains(base.FilePath))
            gone.push_back(&base);
    }
    std::sort(gone.begin(), gone.end(), [](const tagTOOLSPEC* a, const tagTOOLSPEC* b) { return a->FilePath < b->FilePath; });
    for (const tagTOOLSPEC* base : gone) {
        tagTOOLSPEC disk;
        int error = 0;
        const OnDisk state = ReadToolOnDisk(base->FilePath, disk, &error);
        // A file that cannot be read may still hold the tool: left, it would come back at the next
        // start beside the renamed one, or after its removal.
        if (state == OnDisk::Unreadable) {
            UnreadableRefused(base->FilePath, error);
            save.files.Fail();
            if (failed)
                failed->append(base->ToolName);
            return false;
        }
        // Something a save never removes is refused by the removal itself.
        if (state == OnDisk::NotRegular ||
            (state == OnDisk::Read && (holds(disk, *base) || mergedFrom.contains(base->FilePath))))
            save.files.Remove(base->FilePath);
    }
    return true;
}

bool CLibraryManager::SaveTools(QStringList* failed, const QSet<QString>* names)
{
    bool mayProceed = false;
    const auto lock = LockForSave(mayProceed);
    if (!mayProceed)
        return false;
    PendingSave save;
    return StageTools(save, m_ToolLibs, names, failed) && Finish(save);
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

    bool mayProceed = false;
    const auto lock = LockForSave(mayProceed);
    if (!mayProceed)
        return false;
    PendingSave save;
    return StageTools(save, edited, &names, failed, renames) && StageToolRenames(save, renames) && Finish(save);
}

bool CLibraryManager::SaveMaterialEdits(const CMaterialMap& edited, const CUserModParamArray& renames,
                                        QStringList* failed)
{
    const CMaterialLib* current = GetCurrentMaterialLib();
    if (!current || current->m_Spec.MaterialMap == edited)
        return true;
    bool mayProceed = false;
    const auto lock = LockForSave(mayProceed);
    if (!mayProceed)
        return false;
    PendingSave save;
    return StageMaterialLibs(save, &edited, failed, renames) && StageMaterialRenames(save, renames) && Finish(save);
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
    bool mayProceed = false;
    const auto lock = LockForSave(mayProceed);
    if (!mayProceed)
        return false;
    PendingSave save;
    save.conditions = true;

    const CMillParamLib* lib = GetCurrentMillParamLib();
    const CMachineLib* machine = GetCurrentMachine();
    const int machineID = lib ? lib->m_Spec.MachineID : machine ? machine->m_Spec.MachineID : 0;
    // The library's own file while it is there, else the machine's "mpr_<key>.xml", which another
    // copy may have made meanwhile.
    QString path = lib ? lib->GetFilePath() : QString();
    if (!EntryExists(path)) {
        const QString key = MillParamFileKey(machineID);
        if (key.isEmpty() || (!lib && !machine))
            return SaveRefused();
        path = userFolder + QStringLiteral("/mpr_") + key + QStringLiteral(".xml");
    }
    tagMILLPARAMSPEC next;
    int error = 0;
    switch (ReadConditionsOnDisk(path, next, &error)) {
    case OnDisk::Unreadable:
        return UnreadableRefused(path, error);
    case OnDisk::NotRegular:
        return InTheWayRefused(path);
    case OnDisk::Read:
        // Another machine's conditions are never mixed in.
        if (next.MachineID != machineID)
            return InTheWayRefused(path);
        break;
    case OnDisk::Nothing:
        if (lib) {
            next = lib->m_Spec;
        } else {
            next.LibraryVersion = kMillParamLibraryVersion;
            next.MachineID = machine->m_Spec.MachineID;
            next.MachineName = machine->GetMachineName();
        }
        break;
    }
    const CMaterialLib* materials = GetCurrentMaterialLib();
    const CMaterialMap materialMap = materials ? materials->m_Spec.MaterialMap : CMaterialMap();
    // The values this copy changed since it read or saved these conditions go onto them as they
    // are on disk now; where this copy holds none, or the file has none, all of them.
    const auto saved = m_savedConditions.find({machineID, MillParamKey(toolName, materialName)});
    const tagMILLPARAM* base = saved != m_savedConditions.end() ? &saved->second : nullptr;
    if (!base && lib) {
        const QStringList keys = SavedConditionKeys(lib->m_Spec.ParamMap, toolName, materialMap, materialName);
        if (!keys.isEmpty())
            base = &lib->m_Spec.ParamMap.at(keys.first());
    }
    const QStringList onDisk = SavedConditionKeys(next.ParamMap, toolName, materialMap, materialName);
    const tagMILLPARAM merged =
        base && !onDisk.isEmpty() ? MergedConditions(next.ParamMap.at(onDisk.first()), *base, param) : param;
    const CParamMap before = next.ParamMap;
    StoreConditions(next.ParamMap, toolName, materialMap, materialName, merged);
    DropKeptEntriesOfChangedKeys(next.UnreadParams, before, next.ParamMap);

    if (!StageMillParamProfile(save.files, path, next) || !Finish(save))
        return false;
    m_savedConditions.insert_or_assign({machineID, MillParamKey(toolName, materialName)}, param);
    // The machine's conditions are current, also when their library was read just now.
    if (!GetCurrentMillParamLib() && m_MillParamLibs.FindFirst([machineID](const CMillParamLib& l) {
            return l.m_Spec.MachineID == machineID;
        }))
        m_nCurrentMillParamMachineID = machineID;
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

bool CLibraryManager::StageConditionMoves(PendingSave& save, int machineID, const ConditionMoves& movesFor)
{
    save.conditions = true;
    QString userFolder;
    if (!UserFolder(userFolder))
        return true;
    // The moves apply to every conditions file as it is now, so conditions another copy saved
    // under an old name move as well, also in a file it made after this copy read the folder.
    QStringList paths = FindFiles(userFolder, QStringLiteral("mpr_*.xml"));
    for (const CMillParamLib* lib : m_MillParamLibs) {
        if (lib && InFolder(lib->GetFilePath(), userFolder) && !paths.contains(lib->GetFilePath()))
            paths.append(lib->GetFilePath());
    }
    TOwnedRecords<CMaterialLibArray> materialsOnDisk;
    {
        const CSilencedMessages silence;
        ReadMaterialLibs(m_strDataFolder, materialsOnDisk.array, m_files);
    }
    for (const QString& path : std::as_const(paths)) {
        const CMillParamLib* held =
            m_MillParamLibs.FindFirst([&path](const CMillParamLib& lib) { return lib.GetFilePath() == path; });
        tagMILLPARAMSPEC spec;
        int error = 0;
        const OnDisk state = ReadConditionsOnDisk(path, spec, &error);
        const int machine = state == OnDisk::Read ? spec.MachineID : held ? held->m_Spec.MachineID : 0;
        if (machineID != kEveryMachine && machine != machineID)
            continue;
        const CMaterialMap materials = MaterialsOfMachine(machine, materialsOnDisk.array);
        const CUserModParamArray records = movesFor(materials);
        const bool movesHeld = held && MovedConditions(held->GetParamMap(), records, materials) != held->m_Spec.ParamMap;
        switch (state) {
        case OnDisk::Nothing:
            continue;
        case OnDisk::Unreadable:
            // A file its reader refuses was said at the start and holds nothing the program knows;
            // one the system does not let be read may hold conditions that must move.
            if (!movesHeld && error == 0)
                continue;
            UnreadableRefused(path, error);
            save.files.Fail();
            return false;
        case OnDisk::NotRegular:
            if (movesHeld) {
                InTheWayRefused(path);
                save.files.Fail();
            }
            continue;
        case OnDisk::Read:
            break;
        }
        const CParamMap moved = MovedConditions(spec.ParamMap, records, materials);
        // Conditions that do not move are not written: their file stays as it is.
        if (moved == spec.ParamMap)
            continue;
        DropKeptEntriesOfChangedKeys(spec.UnreadParams, spec.ParamMap, moved);
        spec.ParamMap = moved;
        if (!StageMillParamProfile(save.files, path, spec))
            save.files.Fail();
    }
    return true;
}

CMaterialMap CLibraryManager::MaterialsOfMachine(int machineID, const CMaterialLibArray& onDisk) const
{
    const CMaterialLib* held = GetMaterialLibByMachineID(machineID);
    const CMaterialLib* read = onDisk.FindByMachineID(machineID);
    if (!held && !read)
        held = GetCurrentMaterialLib();
    CMaterialMap materials = held ? held->m_Spec.MaterialMap : CMaterialMap();
    // What is held wins; materials another copy added since join.
    if (read)
        materials.insert(read->m_Spec.MaterialMap.begin(), read->m_Spec.MaterialMap.end());
    return materials;
}

bool CLibraryManager::RenameMillParamKeys(const CUserModParamArray& records)
{
    bool mayProceed = false;
    const auto lock = LockForSave(mayProceed);
    if (!mayProceed)
        return false;
    PendingSave save;
    return StageConditionMoves(save, m_nCurrentMillParamMachineID, [&records](const CMaterialMap&) { return records; }) &&
           Finish(save);
}

bool CLibraryManager::StageToolRenames(PendingSave& save, const CUserModParamArray& toolRenames)
{
    if (toolRenames.isEmpty())
        return true;
    return StageConditionMoves(save, kEveryMachine, [&toolRenames](const CMaterialMap& materials) {
        CUserModParamArray records;
        for (const tagUserModParam& rename : toolRenames) {
            for (const auto& [material, param] : materials)
                records.append({rename.OldToolName, rename.NewToolName, material, material});
        }
        return records;
    });
}

bool CLibraryManager::RenameToolsInMillParams(const CUserModParamArray& toolRenames)
{
    bool mayProceed = false;
    const auto lock = LockForSave(mayProceed);
    if (!mayProceed)
        return false;
    PendingSave save;
    return StageToolRenames(save, toolRenames) && Finish(save);
}

bool CLibraryManager::StageMaterialRenames(PendingSave& save, const CUserModParamArray& materialRenames)
{
    if (materialRenames.isEmpty())
        return true;
    // The tools held, with those another copy saved since.
    QStringList tools;
    TOwnedRecords<CToolLibArray> toolsOnDisk;
    {
        const CSilencedMessages silence;
        ReadToolLibs(m_strDataFolder, toolsOnDisk.array, m_files);
    }
    for (const CToolLibArray* array : {&m_ToolLibs, &toolsOnDisk.array}) {
        for (const CToolLib* tool : *array) {
            if (tool && !tools.contains(tool->GetToolName()))
                tools.append(tool->GetToolName());
        }
    }
    CUserModParamArray records;
    for (const tagUserModParam& rename : materialRenames) {
        for (const QString& tool : std::as_const(tools))
            records.append({tool, tool, rename.OldMaterialName, rename.NewMaterialName});
    }
    return StageConditionMoves(save, m_nCurrentMillParamMachineID,
                               [&records](const CMaterialMap&) { return records; });
}

bool CLibraryManager::RenameMaterialsInMillParams(const CUserModParamArray& materialRenames)
{
    bool mayProceed = false;
    const auto lock = LockForSave(mayProceed);
    if (!mayProceed)
        return false;
    PendingSave save;
    return StageMaterialRenames(save, materialRenames) && Finish(save);
}
