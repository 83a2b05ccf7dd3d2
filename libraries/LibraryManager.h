#pragma once

#include "libraries/MachineLibArray.h"
#include "libraries/MaterialLibArray.h"
#include "libraries/MillParam.h"
#include "libraries/MillParamLibArray.h"
#include "libraries/ProfileCache.h"
#include "libraries/ReadFailures.h"
#include "libraries/SaveTransaction.h"
#include "libraries/ToolLibArray.h"
#include "platform/FolderLock.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

// One rename made in the tool dialog (tool names filled) or the material dialog (material names
// filled); the saved cutting conditions follow it.
struct tagUserModParam
{
    QString OldToolName;
    QString NewToolName;
    QString OldMaterialName;
    QString NewMaterialName;
};

// The renames of one dialog, in the order they were made.
using CUserModParamArray = QList<tagUserModParam>;

// Owner of every profile record of the program: loads the data folder ("User" before "Lib", so the
// user's copies replace the shipped ones), keeps the current machine, material library,
// cutting-condition library and tool, and writes the user's profiles into "User". Shipped files
// are never written.
class CLibraryManager
{
public:
    static constexpr int FIRST_MACHINE_ID = 11;
    static constexpr int FIRST_TOOL_ID = 11;

    // The process-wide instance, made on first use.
    static CLibraryManager* GetInstance();
    // Drops the process-wide instance with its records; the next GetInstance makes a fresh one.
    static void ResetInstance();

    CLibraryManager() = default;
    CLibraryManager(const CLibraryManager&) = delete;
    CLibraryManager& operator=(const CLibraryManager&) = delete;
    virtual ~CLibraryManager();

    // The machine id of a printer driver: 11 for any driver but the four models.
    static int MachineIDForDriver(const QString& driverName);

    // Makes the machine of the printer's driver current for the machine, the materials and the
    // cutting conditions (11 for a printer that is not installed). The current tool stays.
    void SelectMachineByPrinter(const QString& printerName);
    // The same for a known driver name.
    void SelectMachineByDriver(const QString& driverName);

    // Loads every profile of dataFolder, replacing what was loaded before. False, after message
    // 1305, when no machine profile, material library or tool usable for the current machine was
    // loaded, or "Lib" holds no material or no tool file at all.
    bool LoadLibraries(const QString& dataFolder);

    CMachineLib* GetCurrentMachine() const;
    CMaterialLib* GetCurrentMaterialLib() const;
    CMaterialLib* GetMaterialLibByMachineID(int machineID) const;
    // Null until conditions were saved for the current machine.
    CMillParamLib* GetCurrentMillParamLib() const;
    // The tool with the current id; among user tools the one with the current name as well.
    CToolLib* GetCurrentTool() const;
    // The ToolID of the first tool named toolName (exact); 0 when none.
    int FindToolIDByName(const QString& toolName) const;
    void SetCurrentTool(int toolID, const QString& toolName);
    QString GetCurrentToolName() const { return m_strCurrentToolName; }
    int GetCurrentMachineID() const { return m_nCurrentMachineID; }
    int GetCurrentToolID() const { return m_nCurrentToolID; }
    // Leaves the tools sorted by ToolID.
    double GetLargestToolDiameter();

    // True when tools named a and b would be saved in one file of "User": names that differ in
    // case alone, in a "User" that does not tell upper from lower case (exFAT, FAT).
    bool ToolNamesShareAFile(const QString& a, const QString& b) const;

    // Replaces every tool by a copy of the edited ones, in their order (the tool dialog's OK).
    void ReplaceTools(const CToolLibArray& edited);

    // Reads again what other copies of the program saved since the records were read, under the
    // folder's lock, as an editor shows it when it opens; records this session changed and did
    // not save keep their changes. Only the files that changed since this copy read them are read.
    // While another copy holds the folder nothing is read or said, and what is held stays: the
    // editor opens at once.
    void RefreshSaved();

    // Every save below is all or nothing: the files it changes are prepared beside their targets
    // and read back, then put in place together, and removals come last. When any file fails
    // (with the message of CSaveTransaction::MessageForError naming it, or the name's own message),
    // every file in "User" and every record stays as it was, and the result is false.
    //
    // Another running copy of the program may save into the same "User": each save holds the
    // folder's lock while it reads the files there, merges and writes them, and it applies only
    // this session's changes onto each file as it is on disk now, field by field: the fields of
    // each entry that this copy changed since it last read or saved it (a tool's name, diameter,
    // ...; a material's name, hardness and meltability; each value of saved conditions), and the
    // entries it added, removed or renamed. A field both copies changed takes the later save's
    // value; whatever else another copy saved stays. An entry another copy removed and this copy
    // changed is saved again, as this copy has it. A file the merge needs that its reader refuses
    // stops the save with 4044 naming it; one (or a folder) the system does not let be read stops
    // it with the message of its error. Once saved, the records of what the save touched
    // are read again from the files, as the next start would read them. Entries of a file that its
    // reader left out stay in it as they stand, unless the save writes an entry under their key.

    // Writes the material libraries of the current machine into "User" under their file names;
    // each then points at its user copy. failed, when given, receives the MachineName of each
    // library that could not be written.
    bool SaveMaterialLibs(QStringList* failed = nullptr);

    // Writes every tool, or with names only the tools of those names, into "User": a tool loaded
    // from "User" into its own file, any other as "tol_" ToolName ".xml", which it then points
    // at. A tool this session did not change is not written over another copy's change of it,
    // nor brought back when another copy removed it. Removes the user tool files of tools that
    // are gone or renamed, only while such a file still holds the tool as it was read. failed,
    // when given, receives the names of the tools that could not be written.
    bool SaveTools(QStringList* failed = nullptr, const QSet<QString>* names = nullptr);

    // The tool dialog's OK as one save: the tools whose record changed are written as SaveTools
    // does, the files of removed or renamed tools go, and the saved cutting conditions of every
    // machine follow the renames. Nothing is written when no tool changed. The renames tell which
    // tool each edited one was when the records were read.
    bool SaveToolEdits(const CToolLibArray& edited, const CUserModParamArray& renames,
                       QStringList* failed = nullptr);

    // The material dialog's OK as one save: the user materials of edited reach every library of
    // the current machine, and the current machine's saved cutting conditions follow the renames.
    // Nothing is written when edited is the current library's map.
    bool SaveMaterialEdits(const CMaterialMap& edited, const CUserModParamArray& renames,
                           QStringList* failed = nullptr);

    // Stores param for the tool and material in the current machine's cutting conditions and
    // writes them, creating the library (and "mpr_<machine>.xml") on the first save.
    bool SaveMillParam(const QString& toolName, const QString& materialName,
                       const tagMILLPARAM& param);

    // Gives every material library of the current machine the user materials of edited: user
    // materials missing there are added, those edited no longer has are removed. Not saved.
    void UpdateUserMaterials(const CMaterialMap& edited);

    // Renames reach every cutting-condition file of "User" as it is on disk under the lock, also
    // one another copy made or changed after this copy read the folder.
    //
    // Moves the current machine's cutting conditions to their new keys and writes them. Conditions
    // moved onto a key that has some replace them. True when nothing had to be written or the
    // write succeeded.
    bool RenameMillParamKeys(const CUserModParamArray& records);
    // The tool dialog's renames, in the cutting conditions of every machine, each for every
    // material of that machine's material library (with those another copy saved since). Tools
    // are shared by all machines.
    bool RenameToolsInMillParams(const CUserModParamArray& toolRenames);
    // The material dialog's renames, in the current machine's conditions, for every tool (with
    // those another copy saved since).
    bool RenameMaterialsInMillParams(const CUserModParamArray& materialRenames);

    // The records; the dialogs read them directly.
    CMachineLibArray& MachineLibs() { return m_MachineLibs; }
    CMaterialLibArray& MaterialLibs() { return m_MaterialLibs; }
    CToolLibArray& ToolLibs() { return m_ToolLibs; }
    CMillParamLibArray& MillParamLibs() { return m_MillParamLibs; }

private:
    // The files of one save and the records read again once they are all in place.
    struct PendingSave
    {
        // What the save could not read for a reason of the system; any fails it.
        CReadFailures reads;
        CSaveTransaction files;
        bool tools = false;
        bool materials = false;
        bool conditions = false;
    };

    // Stages the tools (in their order, non-null ones) as SaveTools writes them; false when a file
    // that must be merged could not be read (reported).
    bool StageTools(PendingSave& save, const CToolLibArray& tools, const QSet<QString>* names,
                    QStringList* failed, const CUserModParamArray& renames = {});
    // Stages the current machine's material libraries, with the user materials of edited (whose
    // materials renames renamed) when given.
    bool StageMaterialLibs(PendingSave& save, const CMaterialMap* edited, QStringList* failed,
                           const CUserModParamArray& renames = {});
    // The moves of one conditions file, made from the materials of its machine.
    using ConditionMoves = std::function<CUserModParamArray(const CMaterialMap& materials)>;
    static constexpr int kEveryMachine = 0;
    // Stages every conditions file of "User" as it is on disk now (another copy's new files
    // included) whose machine is machineID (or any, with kEveryMachine), with its conditions moved
    // by the records movesFor makes, when that changes it.
    bool StageConditionMoves(PendingSave& save, int machineID, const ConditionMoves& movesFor);
    // The materials of machineID as held, with those another copy saved since; the current
    // machine's when there are none.
    CMaterialMap MaterialsOfMachine(int machineID, const CMaterialLibArray& onDisk) const;
    bool StageToolRenames(PendingSave& save, const CUserModParamArray& toolRenames);
    bool StageMaterialRenames(PendingSave& save, const CUserModParamArray& materialRenames);
    // Puts the files in place and then reads the records again; false, with nothing changed, when
    // the files could not all be put in place.
    bool Finish(PendingSave& save);
    // Reads the records again from the files, except records this session changed and did not
    // save (unless toolsSaved, materialsSaved, conditionsSaved).
    void Refresh(bool toolsSaved, bool materialsSaved, bool conditionsSaved);

    // The records read again from the data folder, as LoadLibraries reads them but without a
    // message. Material and condition libraries stay the same objects where their file or
    // machine is the same; the tools are made anew. Unless saved, a material or condition library
    // changed since it was read keeps its changes.
    void RefreshTools();
    void RefreshMaterialLibs(bool saved);
    void RefreshMillParamLibs(bool saved);
    // The library as it was read last; an empty one for a library never read.
    const tagMATERIALSPEC& MaterialBase(const CMaterialLib* lib) const;

    bool LoadMachineLibs(const QString& dataFolder);
    bool LoadMaterialLibs(const QString& dataFolder);
    bool LoadToolLibs(const QString& dataFolder);
    bool LoadMillParamLibs(const QString& dataFolder);
    void DeleteAllRecords();

    // The user folder, created when missing; false when no data folder is known.
    bool UserFolder(QString& folder) const;
    // Takes the lock of "User" for a save; mayProceed false, after 4037, when another copy held it
    // for longer than any save takes.
    std::unique_ptr<CFolderLock> LockForSave(bool& mayProceed) const;

    int m_nCurrentMachineID = FIRST_MACHINE_ID;
    int m_nCurrentMaterialMachineID = FIRST_MACHINE_ID;
    int m_nCurrentToolID = FIRST_TOOL_ID;
    QString m_strCurrentToolName;
    int m_nCurrentMillParamMachineID = FIRST_MACHINE_ID;
    CMachineLibArray m_MachineLibs;
    CMaterialLibArray m_MaterialLibs;
    CToolLibArray m_ToolLibs;
    CMillParamLibArray m_MillParamLibs;

    // The data folder the profiles came from; the saves write into its "User".
    QString m_strDataFolder;
    // The records as they were read last from their files: what this session changed since is
    // what a save applies onto the files as they are on disk then.
    std::vector<tagTOOLSPEC> m_toolBase;
    std::map<const CMaterialLib*, tagMATERIALSPEC> m_materialBase;
    std::map<const CMillParamLib*, tagMILLPARAMSPEC> m_millParamBase;
    // What each profile file gave when it was read last: reading the folder again reads only the
    // files changed since.
    CProfileCache m_files;
    // Conditions this copy saved since it last read the folder (by machine, then tool and material
    // as saved): an open cut dialog goes on from what it saved, not from what the files hold since.
    std::map<std::pair<int, QString>, tagMILLPARAM> m_savedConditions;

    static std::unique_ptr<CLibraryManager> s_instance;
};
