#pragma once

#include "libraries/MachineSpec.h"

#include <QString>

// Reads the machine profile at path into spec; true when every value was present. Failures are
// reported to the user (4032, with the machine name when the file itself was readable).
bool ReadMachineProfile(const QString& path, tagMACHINESPEC& spec);

// One machine profile ("mcn_*.xml"); read only.
class CMachineLib
{
public:
    virtual ~CMachineLib() = default;

    // Reads the profile and remembers path whatever the result.
    bool Load(const QString& path);

    QString GetMachineName() const { return m_Spec.MachineName; }
    QString GetFilePath() const { return m_strFilePath; }

    tagMACHINESPEC m_Spec;

private:
    QString m_strFilePath;
};
