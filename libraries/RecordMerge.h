#pragma once

#include "libraries/MaterialSpec.h"
#include "libraries/MillParam.h"
#include "libraries/ToolSpec.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// A save applies what its user changed onto the records as they are on disk, field by field: a
// field this copy changed since it read the record (its base) takes this copy's value, every other
// field keeps the value on disk, which another copy may have saved meanwhile.

// One rename of an editor: old name, new name.
using CNameChange = std::pair<QString, QString>;

// The name each record had at the base, by the name it has now, after renames (in the order they
// were made) of records named baseNames: a record renamed away leaves its old name free, and a name
// taken by a record that had none at the base (one made as a copy) has no entry.
QHash<QString, QString> NamesAtBase(const QStringList& baseNames, const QList<CNameChange>& renames);

// onDisk with every field of mine that differs from base; FilePath is mine's.
tagTOOLSPEC MergedTool(const tagTOOLSPEC& onDisk, const tagTOOLSPEC& base, const tagTOOLSPEC& mine);

// onDisk with each value of mine that differs from base.
tagMILLPARAM MergedConditions(const tagMILLPARAM& onDisk, const tagMILLPARAM& base, const tagMILLPARAM& mine);

// onDisk with the name, ids, hardness and meltability of mine where they differ from base. The
// cutting values belong to the class (hardness and meltability) and come with it: from mine when
// the class is mine and this copy changed it, from onDisk when it is the one on disk, and from
// classes when the class mixes one copy's hardness with the other's meltability.
tagMATERIALPARAM MergedMaterial(const tagMATERIALPARAM& onDisk, const tagMATERIALPARAM& base,
                                const tagMATERIALPARAM& mine, const CMillingParamMap& classes);

// onDisk with this copy's changes of materials from base to mine, material by material (MergedMaterial):
// materials mine no longer has under their base name (removed or renamed) go, new ones are added, a
// renamed or changed one is merged onto the material on disk under its base name, or saved as mine
// has it when that is gone. A material this copy did not change stays as it is on disk.
CMaterialMap MergedMaterials(const CMaterialMap& onDisk, const CMaterialMap& base, const CMaterialMap& mine,
                             const QHash<QString, QString>& namesAtBase, const CMillingParamMap& classes);
