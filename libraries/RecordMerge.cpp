/*
 * Merges three states of a record: as read (base), as edited here (mine) and as it is on disk now.
 * Each merge starts from the disk copy and lays the edits over it, so where both sides changed a
 * field, mine wins. For materials, NamesAtBase first traces current names back through the
 * renames, and MergedMaterials uses that map to find each one's base and disk record.
 */
#include "libraries/RecordMerge.h"

#include <QSet>

#include <vector>

namespace {

// Each field of mine that differs from base goes onto onto.
template <class Record, class... Fields>
void TakeChangedFields(Record& onto, const Record& base, const Record& mine, Fields... fields)
{
    ((mine.*fields != base.*fields ? void(onto.*fields = mine.*fields) : void()), ...);
}

void TakeCuttingValues(tagMATERIALPARAM& onto, const tagMATERIALPARAM& from)
{
    onto.RimSpeed = from.RimSpeed;
    onto.FeedPerFlute = from.FeedPerFlute;
    onto.HardnessFactor = from.HardnessFactor;
    onto.ToolCorect = from.ToolCorect;
    onto.ZCorrect = from.ZCorrect;
    onto.Gradient = from.Gradient;
    onto.DwellTime = from.DwellTime;
}

bool SameCuttingValues(const tagMATERIALPARAM& a, const tagMATERIALPARAM& b)
{
    // Name, ids and class come from b on both sides of the comparison, so only the fields
    // TakeCuttingValues copies can make a difference.
    tagMATERIALPARAM values = b;
    TakeCuttingValues(values, a);
    return values == b;
}

bool SameClass(const tagMATERIALPARAM& a, const tagMATERIALPARAM& b)
{
    return a.HardKey == b.HardKey && a.MeltKey == b.MeltKey;
}

} // namespace

QHash<QString, QString> NamesAtBase(const QStringList& baseNames, const QList<CNameChange>& renames)
{
    QHash<QString, QString> names;
    for (const QString& name : baseNames)
        names.insert(name, name);
    // Order matters: with A and B at the base, the renames A to T, B to A, T to B leave A mapped
    // to B and B mapped to A.
    for (const auto& [from, to] : renames) {
        if (from == to)
            continue;
        const auto found = names.constFind(from);
        if (found == names.constEnd()) {
            // A record made since takes the name; one deleted under it is gone.
            names.remove(to);
            continue;
        }
        // Copied before the erase, which invalidates the iterator.
        const QString atBase = *found;
        names.erase(found);
        names.insert(to, atBase);
    }
    return names;
}

tagTOOLSPEC MergedTool(const tagTOOLSPEC& onDisk, const tagTOOLSPEC& base, const tagTOOLSPEC& mine)
{
    using T = tagTOOLSPEC;
    tagTOOLSPEC merged = onDisk;
    // A field missing from this list keeps the disk value even when it was edited here.
    TakeChangedFields(merged, base, mine, &T::LibraryVersion, &T::ToolName, &T::ToolID, &T::ToolType, &T::Diameter,
                      &T::BladeLength, &T::EffectLength, &T::Flute, &T::RadiusWidth, &T::RadiusAngle, &T::ToolShow,
                      &T::DrillSpeed_Tobrin);
    merged.FilePath = mine.FilePath;
    return merged;
}

tagMILLPARAM MergedConditions(const tagMILLPARAM& onDisk, const tagMILLPARAM& base, const tagMILLPARAM& mine)
{
    using C = tagMILLCONDITION;
    tagMILLPARAM merged = onDisk;
    // Roughing and finishing merge separately, so a Spindle changed in Rough here and one changed
    // in Finish on disk both survive.
    for (auto part : {&tagMILLPARAM::Rough, &tagMILLPARAM::Finish}) {
        TakeChangedFields(merged.*part, base.*part, mine.*part, &C::Spindle, &C::XYSpeed, &C::ZSpeed, &C::XYPitch,
                          &C::ZPitch, &C::Allowance, &C::DwellTime);
    }
    return merged;
}

tagMATERIALPARAM MergedMaterial(const tagMATERIALPARAM& onDisk, const tagMATERIALPARAM& base,
                                const tagMATERIALPARAM& mine, const CMillingParamMap& classes)
{
    using M = tagMATERIALPARAM;
    tagMATERIALPARAM merged = onDisk;
    TakeChangedFields(merged, base, mine, &M::MaterialName, &M::StringID, &M::MaterialID, &M::HardKey, &M::MeltKey);
    // With HardKey and MeltKey 1 and 1 at the base, HardKey 2 in mine and MeltKey 3 on disk merge
    // to a class neither copy has, looked up as "32", meltability first. If mine changed only
    // RimSpeed while the disk went to another class, the disk's class and values stay.
    const bool mineChanged = !SameClass(mine, base) || !SameCuttingValues(mine, base);
    if (SameClass(merged, mine) && (mineChanged || !SameClass(mine, onDisk))) {
        TakeCuttingValues(merged, mine);
    } else if (!SameClass(merged, onDisk)) {
        // Hardness of one copy, meltability of the other: the values of that class, as the
        // material dialog gives them; mine where the library has no such class.
        const auto found = classes.find(QString::number(merged.MeltKey) + QString::number(merged.HardKey));
        TakeCuttingValues(merged, found != classes.end() ? found->second : mine);
    }
    return merged;
}

CMaterialMap MergedMaterials(const CMaterialMap& onDisk, const CMaterialMap& base, const CMaterialMap& mine,
                             const QHash<QString, QString>& namesAtBase, const CMillingParamMap& classes)
{
    std::vector<std::pair<QString, tagMATERIALPARAM>> written;
    QSet<QString> kept; // base names mine still has under the same name
    for (const auto& [name, material] : mine) {
        const QString atBase = namesAtBase.value(name);
        const auto old = atBase.isNull() ? base.end() : base.find(atBase);
        if (old == base.end()) {
            written.emplace_back(name, material); // new: another copy's material of that name gives way
            continue;
        }
        // Noted before the unchanged test below, or an untouched material would be erased from the
        // result.
        if (atBase == name)
            kept.insert(name);
        if (atBase == name && old->second == material)
            continue; // unchanged: the material on disk stands, or its removal does
        // The disk is searched by the base name, since it does not know this copy's renames.
        const auto current = onDisk.find(atBase);
        written.emplace_back(name, current == onDisk.end() ? material
                                                           : MergedMaterial(current->second, old->second, material, classes));
    }
    CMaterialMap merged = onDisk;
    // Erasing comes before writing: when A and B swap names, neither is in kept, so both go here
    // and return below under their new names. The other order would lose them.
    for (const auto& [name, material] : base) {
        if (!kept.contains(name))
            merged.erase(name);
    }
    for (const auto& [name, material] : written)
        merged.insert_or_assign(name, material);
    return merged;
}
