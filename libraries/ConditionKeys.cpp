/*
 * Expands one material name into the names it has in the language bundles and probes the
 * conditions map with the key each of them makes. The order set by ConditionMaterialNames carries
 * through SavedConditionKeys, and StoreConditions relies on it to choose which entry survives.
 */
#include "libraries/ConditionKeys.h"

#include "common/ResourceModule.h"

QStringList ConditionMaterialNames(const CMaterialMap& materials, const QString& name)
{
    QStringList names{name};
    const auto found = materials.find(name);
    // Only a shipped material has a string to look up in other languages.
    if (found == materials.end() || found->second.MaterialID == USER_MATERIAL_ID)
        return names;
    for (const QString& other : CResourceModule::LoadStringInEveryLanguage(found->second.StringID)) {
        // A name another material goes by now keys that material's conditions.
        if (!names.contains(other) && !materials.contains(other))
            names.append(other);
    }
    return names;
}

QStringList SavedConditionKeys(const CParamMap& map, const QString& toolName,
                               const CMaterialMap& materials, const QString& name)
{
    QStringList keys;
    for (const QString& material : ConditionMaterialNames(materials, name)) {
        const QString key = MillParamKey(toolName, material);
        if (map.contains(key))
            keys.append(key);
    }
    return keys;
}

void StoreConditions(CParamMap& map, const QString& toolName, const CMaterialMap& materials,
                     const QString& name, const tagMILLPARAM& param)
{
    QStringList keys = SavedConditionKeys(map, toolName, materials, name);
    // takeFirst also removes the key from the list, so the loop below erases the others alone:
    // with keys A, B and C, A is overwritten and B and C go.
    const QString key = keys.isEmpty() ? MillParamKey(toolName, name) : keys.takeFirst();
    for (const QString& other : std::as_const(keys))
        map.erase(other);
    map.insert_or_assign(key, param);
}

QString MaterialShownAs(const CMaterialMap& materials, const QString& name)
{
    if (name.isEmpty() || materials.contains(name))
        return name;
    // The first match in map order wins. User materials are passed over, since their names do not
    // change with the language.
    for (const auto& [shown, material] : materials) {
        if (material.MaterialID != USER_MATERIAL_ID &&
            CResourceModule::LoadStringInEveryLanguage(material.StringID).contains(name))
            return shown;
    }
    return QString();
}
