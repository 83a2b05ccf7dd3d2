#pragma once

#include "libraries/MillParamSpec.h"
#include "libraries/SaveTransaction.h"

#include <QString>

// Reads the cutting-condition library at path into spec. An entry with a missing value is
// reported (4035 with its key) and left out; the other entries still load. An entry left out (or a
// second one of a key) is kept in UnreadParams, which the writers put back as it stands. False after
// a reported failure of the file as a whole.
bool ReadMillParamProfile(const QString& path, tagMILLPARAMSPEC& spec);

// Writes spec to path, replacing the file only when the whole library could be written and reads
// back with the same keys. False without a message, and nothing written, when a key has no comma.
bool WriteMillParamProfile(const QString& path, const tagMILLPARAMSPEC& spec);
// The same as one file of a save of several (CSaveTransaction::Write); a key without a comma
// fails the save.
bool StageMillParamProfile(CSaveTransaction& files, const QString& path, const tagMILLPARAMSPEC& spec);

// The user's saved cutting conditions of one machine ("mpr_*.xml" in the user folder).
class CMillParamLib
{
public:
    virtual ~CMillParamLib() = default;

    // Reads the library and sets FilePath to path whatever the result.
    bool Load(const QString& path);
    // Writes the library to path; FilePath is not changed.
    bool Save(const QString& path) const;

    // Stores param under toolName "," materialName, replacing an entry already there. Not saved.
    void AddParam(const QString& toolName, const QString& materialName, const tagMILLPARAM& param);

    CParamMap GetParamMap() const { return m_Spec.ParamMap; }
    void SetParamMap(const CParamMap& map) { m_Spec.ParamMap = map; }
    QString GetFilePath() const { return m_Spec.FilePath; }

    tagMILLPARAMSPEC m_Spec;
};
