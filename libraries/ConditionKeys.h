#pragma once

#include "libraries/MaterialSpec.h"
#include "libraries/MillParamSpec.h"

#include <QString>
#include <QStringList>

// Saved cutting conditions are keyed by the material's name as the interface showed it when they
// were saved. A shipped material's name follows the interface language, so its conditions may
// stand under its name in any language bundle; these functions find them under every such name.

// The names under which conditions for material `name` of materials may be saved, `name` first.
// A shipped material adds its name in every other language bundle, except a name that another
// material of materials goes by now. Any other material (or a name materials lacks) has its name
// alone.
QStringList ConditionMaterialNames(const CMaterialMap& materials, const QString& name);

// The keys of map that hold conditions of toolName on material `name` of materials, in the order
// of ConditionMaterialNames: the one under the name shown now first.
QStringList SavedConditionKeys(const CParamMap& map, const QString& toolName,
                               const CMaterialMap& materials, const QString& name);

// Stores param as the conditions of toolName on material `name`: over the entry saved under any of
// its names, which keeps its key, and the same pair's entries under its other names go, so the
// pair has one entry. A new entry takes the name shown now.
void StoreConditions(CParamMap& map, const QString& toolName, const CMaterialMap& materials,
                     const QString& name, const tagMILLPARAM& param);

// The name materials gives now to the material kept as name (the last one used, say): name itself
// when materials has it, else the shipped material that goes by name in another language bundle;
// empty when there is none.
QString MaterialShownAs(const CMaterialMap& materials, const QString& name);
