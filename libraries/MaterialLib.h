#pragma once

#include "libraries/MaterialSpec.h"
#include "libraries/SaveTransaction.h"

#include <QString>
#include <QStringList>

// Reads the material library at path into spec. False without a message when its MachineName is
// one of userMachineNames (exact comparison); false after a reported failure; true otherwise, also
// when single materials were reported and left out. A material left out (or a second one of a
// name) is kept in UnreadMaterials, which the writers put back as it stands.
bool ReadMaterialProfile(const QString& path, tagMATERIALSPEC& spec,
                         const QStringList& userMachineNames);

// Writes spec to path, replacing the file only when the whole library could be written and reads
// back with the same materials.
bool WriteMaterialProfile(const QString& path, const tagMATERIALSPEC& spec);
// The same as one file of a save of several (CSaveTransaction::Write).
bool StageMaterialProfile(CSaveTransaction& files, const QString& path, const tagMATERIALSPEC& spec);

// True when a material of map goes by name: its name now, or for a shipped material, whose name
// follows the interface language, its name in any language bundle there is. A user material of
// such a name would take a shipped material's place when the language changes.
bool MaterialNameInUse(const CMaterialMap& map, const QString& name);

// One material library ("mtl_*.xml" shipped, "mtl*.xml" of the user) and the material selected in
// it.
class CMaterialLib
{
public:
    CMaterialLib();
    virtual ~CMaterialLib() = default;

    // Reads the library and sets FilePath to path whatever the result.
    bool Load(const QString& path, const QStringList& userMachineNames);
    // Writes the library to path; FilePath is not changed.
    bool Save(const QString& path) const;

    QString GetMachineName() const { return m_Spec.MachineName; }
    QString GetFilePath() const { return m_Spec.FilePath; }
    tagMATERIALSPEC GetSpec() const { return m_Spec; }
    CMaterialMap GetMaterialMap() const { return m_Spec.MaterialMap; }
    void SetMaterialMap(const CMaterialMap& map) { m_Spec.MaterialMap = map; }
    CMillingParamMap GetMillingParamMap() const { return m_Spec.MillingParamMap; }

    void SetSelectedMaterial(const QString& name) { m_strSelectedMaterial = name; }
    QString GetSelectedMaterial() const { return m_strSelectedMaterial; }

    // Takes the whole library of src; the selected material stays this object's own.
    bool CopyFrom(const CMaterialLib& src);

    tagMATERIALSPEC m_Spec;

private:
    QString m_strSelectedMaterial;
};
