#pragma once

#include "libraries/MachineLibArray.h"
#include "libraries/MaterialLibArray.h"
#include "libraries/MillParam.h"
#include "libraries/MillParamLibArray.h"
#include "libraries/SaveTransaction.h"
#include "libraries/ToolLibArray.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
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

    // Replaces every tool by a copy of the edited ones, in their order (the tool dialog's OK).
    void ReplaceTools(const CToolLibArray& edited);

    // Every save below is all or nothing: the files it changes are prepared beside their targets
    // and read back, then put in place together, and removals come last. When any file fails
    // (4037 naming it, or the name's own message), every file in "User" and every record stays
    // as it was, and the result is false.

    // Writes the material libraries of the current machine into "User" under their file names;
    // each then points at its user copy. failed, when given, receives the MachineName of each
    // library that could not be written.
    bool SaveMaterialLibs(QStringList* failed = nullptr);

    // Writes every tool, or with names only the tools of those names, into "User": a tool loaded
    // from "User" into its own file, any other as "tol_" ToolName ".xml", which it then points
    // at. Removes the user tool files that tools were loaded from or saved to and that no tool
    // uses any more. failed, when given, receives the names of the tools that could not be written.
    bool SaveTools(QStringList* failed = nullptr, const QSet<QString>* names = nullptr);

    // The tool dialog's OK as one save: the tools become copies of edited, those whose record
    // changed are written as SaveTools does, and the saved cutting conditions of every machine
    // follow the renames. Nothing is written when no tool changed.
    bool SaveToolEdits(const CToolLibArray& edited, const CUserModParamArray& renames,
                       QStringList* failed = nullptr);

    // The material dialog's OK as one save: UpdateUserMaterials with edited, the libraries written
    // as SaveMaterialLibs does, and the current machine's saved cutting conditions follow the
    // renames. Nothing is written when edited is the current library's map.
    bool SaveMaterialEdits(const CMaterialMap& edited, const CUserModParamArray& renames,
                           QStringList* failed = nullptr);

    // Stores param for the tool and material in the current machine's cutting conditions and
    // writes them, creating the library (and "mpr_<machine>.xml") on the first save.
    bool SaveMillParam(const QString& toolName, const QString& materialName,
                       const tagMILLPARAM& param);

    // Gives every material library of the current machine the user materials of edited: user
    // materials missing there are added, those edited no longer has are removed. Not saved.
    void UpdateUserMaterials(const CMaterialMap& edited);

    // Moves the current cutting conditions to their new keys and writes them. Conditions moved
    // onto a key that has some replace them. True when nothing had to be written or the write
    // succeeded.
    bool RenameMillParamKeys(const CUserModParamArray& records);
    // The tool dialog's renames, in the cutting conditions of every machine, each for every
    // material of that machine's material library. Tools are shared by all machines.
    bool RenameToolsInMillParams(const CUserModParamArray& toolRenames);
    // The material dialog's renames, for every tool.
    bool RenameMaterialsInMillParams(const CUserModParamArray& materialRenames);

    // The records; the dialogs read them directly.
    CMachineLibArray& MachineLibs() { return m_MachineLibs; }
    CMaterialLibArray& MaterialLibs() { return m_MaterialLibs; }
    CToolLibArray& ToolLibs() { return m_ToolLibs; }
    CMillParamLibArray& MillParamLibs() { return m_MillParamLibs; }

private:
    // The files of one save and the record changes that follow once they are all in place.
    struct PendingSave
    {
        CSaveTransaction files;
        std::vector<std::function<void()>> onCommit;
    };

    // Stages the tools (in their order, non-null ones) as SaveTools writes them; afterwards the
    // manager's tools, which are then copies of tools in the same order, point at their files.
    void StageTools(PendingSave& save, const CToolLibArray& tools, const QSet<QString>* names,
                    QStringList* failed);
    // Stages the current machine's material libraries, with the user materials of edited when
    // given.
    void StageMaterialLibs(PendingSave& save, const CMaterialMap* edited, QStringList* failed);
    // Stages lib with its conditions moved by records, when that changes it.
    void StageConditionMoves(PendingSave& save, CMillParamLib* lib, const CUserModParamArray& records);
    void StageToolRenames(PendingSave& save, const CUserModParamArray& toolRenames);
    void StageMaterialRenames(PendingSave& save, const CUserModParamArray& materialRenames);
    // Puts the files in place and then changes the records; false, with nothing changed, when the
    // files could not all be put in place.
    static bool Finish(PendingSave& save);

    bool LoadMachineLibs(const QString& dataFolder);
    bool LoadMaterialLibs(const QString& dataFolder);
    bool LoadToolLibs(const QString& dataFolder);
    bool LoadMillParamLibs(const QString& dataFolder);
    void DeleteAllRecords();

    // The user folder, created when missing; false when no data folder is known.
    bool UserFolder(QString& folder) const;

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
    // User tool files that a tool was loaded from or saved to: the only files the clean-up of
    // SaveTools may remove.
    QSet<QString> m_ownedToolFiles;

    static std::unique_ptr<CLibraryManager> s_instance;
};
