#pragma once

#include "libraries/SaveTransaction.h"
#include "libraries/ToolSpec.h"

#include <QString>
#include <QStringList>

// Reads the tool profile at path into spec. False without a message when its ToolName is one of
// skipNames (exact comparison); false after a reported failure (4034); true otherwise.
bool ReadToolProfile(const QString& path, tagTOOLSPEC& spec, const QStringList& skipNames);

// Writes spec to path, replacing the file only when the whole profile could be written and reads
// back as this tool.
bool WriteToolProfile(const QString& path, const tagTOOLSPEC& spec);
// The same as one file of a save of several (CSaveTransaction::Write).
bool StageToolProfile(CSaveTransaction& files, const QString& path, const tagTOOLSPEC& spec);

// One tool ("tol_*.xml").
class CToolLib
{
public:
    virtual ~CToolLib() = default;

    // Reads the profile and sets FilePath to path whatever the result.
    bool Load(const QString& path, const QStringList& skipNames);
    // Writes the profile to path; FilePath is not changed.
    bool Save(const QString& path) const;

    QString GetToolName() const { return m_Spec.ToolName; }
    QString GetFilePath() const { return m_Spec.FilePath; }
    bool IsUserTool() const { return m_Spec.ToolID == USER_TOOL_ID; }

    // Copies the whole record of src, FilePath included.
    bool CopySpec(const CToolLib& src);

    tagTOOLSPEC m_Spec;
};
