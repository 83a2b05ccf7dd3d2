/*
 * Reads and writes material libraries as XML. Reading fills the class table first and then builds
 * each material from the class its two keys name; writing stores the cutting values with the
 * classes and just the keys with the materials. Entries that cannot enter the material map are
 * carried along in UnreadMaterials and written back. A save is staged in a CSaveTransaction with a
 * check that reads the prepared file through the same reader, and is committed after that.
 */
#include "libraries/MaterialLib.h"

#include "common/MessageIds.h"
#include "common/Messages.h"
#include "common/ResourceModule.h"
#include "libraries/XmlAccess.h"

namespace {

const QString kRoot = QStringLiteral("MaterialProfile");
const QString kMeltKey = QStringLiteral("MeltKey");
const QString kHardKey = QStringLiteral("HardKey");

constexpr int kFirstMachineID = 11;
// MaterialProfile, a table, its entries, their values.
constexpr int kFormatDepth = 4;

// The seven reals of a material class, in file order, with their write formats.
constexpr TRealColumn<tagMATERIALPARAM> kRealColumns[] = {
    {"RimSpeed", &tagMATERIALPARAM::RimSpeed, "%4.1f"},
    {"FeedPerFlute", &tagMATERIALPARAM::FeedPerFlute, "%4.2f"},
    {"HardnessFactor", &tagMATERIALPARAM::HardnessFactor, "%4.3f"},
    {"ToolCorect", &tagMATERIALPARAM::ToolCorect, "%4.1f"},
    {"ZCorrect", &tagMATERIALPARAM::ZCorrect, "%4.1f"},
    {"Gradient", &tagMATERIALPARAM::Gradient, "%4.1f"},
    {"DwellTime", &tagMATERIALPARAM::DwellTime, "%5.1f"},
};

// One MillingParam into the class map; false when a value is missing.
bool ReadMillingParam(const QDomElement& element, CMillingParamMap& map)
{
    bool ok = true;
    tagMATERIALPARAM entry;
    const QString melt = GetChildElementText(element, kMeltKey);
    const QString hard = GetChildElementText(element, kHardKey);
    // A false result does not keep the entry out of the map; the caller gives up the whole library
    // instead.
    ok &= !melt.isEmpty() && !hard.isEmpty();
    ScanInt(melt, entry.MeltKey);
    ScanInt(hard, entry.HardKey);
    ok &= ReadRealColumns(element, kRealColumns, entry);
    // The key is made of the texts, not the scanned numbers: melt "1" and hard "3" give "13". A
    // material has to spell its keys the same way to find the class, as "01" and "3" would give
    // "013". The first class of a key stays; a second one is dropped without making the result
    // false.
    map.emplace(melt + hard, entry);
    return ok;
}

// One MaterialInfo completed from its class; false when it cannot be made.
bool ReadMaterialInfo(const QDomElement& element, const CMillingParamMap& classes,
                      tagMATERIALPARAM& material)
{
    const QString melt = GetChildElementText(element, kMeltKey);
    const QString hard = GetChildElementText(element, kHardKey);
    bool ok = !melt.isEmpty() && !hard.isEmpty();
    // The class is copied before the material's own fields are read, because the copy replaces the
    // whole struct; done later, it would overwrite MaterialID and StringID with the class's
    // values. Without a class the reading still goes on, so that the caller gets a name for the
    // entry it keeps.
    const auto found = classes.find(melt + hard);
    if (found == classes.end())
        ok = false;
    else
        material = found->second;
    ok &= ReadDecimalField(element, QStringLiteral("MaterialID"), material.MaterialID);
    ok &= ReadDecimalField(element, QStringLiteral("StringID"), material.StringID);
    // A shipped material is named in the interface language; only a user material carries its name.
    if (material.MaterialID == USER_MATERIAL_ID) {
        material.MaterialName = GetChildElementText(element, QStringLiteral("MaterialName"));
        ok &= !material.MaterialName.isEmpty();
    } else {
        material.MaterialName = CResourceModule::LoadString(material.StringID);
    }
    return ok;
}

} // namespace

bool MaterialNameInUse(const CMaterialMap& map, const QString& name)
{
    if (map.contains(name))
        return true;
    // The map is keyed by the current names, which settles user materials above. Shipped ones are
    // looked up again by StringID, since their names in the other languages are not in the map.
    for (const auto& [key, material] : map) {
        if (material.MaterialID != USER_MATERIAL_ID &&
            CResourceModule::LoadStringInEveryLanguage(material.StringID).contains(name))
            return true;
    }
    return false;
}

// Entries are added to what the maps of spec already hold, so pass an empty spec to get the
// contents of the file alone.
bool ReadMaterialProfile(const QString& path, tagMATERIALSPEC& spec,
                         const QStringList& userMachineNames)
{
    QDomDocument doc;
    if (!LoadNamedProfile(path, kRoot, kFormatDepth, MessageId::MaterialProfileUnreadable,
                          QStringLiteral("MachineName"), tagMATERIALSPEC::MACHINE_NAME_CAPACITY, doc,
                          spec.MachineName))
        return false;
    const QDomElement root = doc.documentElement();
    // Tested as soon as the name is known, so a library that is passed over raises no messages
    // about its other fields or tables.
    if (userMachineNames.contains(spec.MachineName, Qt::CaseSensitive))
        return false;

    bool ok = true;
    ok &= ReadTextField(root, QStringLiteral("LibraryVersion"), spec.LibraryVersion,
                        tagMATERIALSPEC::LIBRARY_VERSION_CAPACITY);
    ok &= ReadDecimalField(root, QStringLiteral("MachineID"), spec.MachineID);

    const QDomElement classTable = FindElement(root, QStringLiteral("MillParamTable"));
    const QDomElement materialTable = FindElement(root, QStringLiteral("MaterialTable"));
    if (classTable.isNull() || materialTable.isNull()) {
        ShowErrorMessage(MessageId::XmlReadFailed);
        return false;
    }

    for (const QDomElement& entry : ChildElements(classTable, QStringLiteral("MillingParam")))
        ok &= ReadMillingParam(entry, spec.MillingParamMap);
    // ok covers the head fields and the class table together. One bad class ends the load here,
    // before the materials that would copy from it are read.
    if (!ok) {
        ShowErrorMessage(MessageId::MaterialProfileUnreadable, InParentheses(spec.MachineName));
        return false;
    }

    // A material that cannot be made is left out, the others still load; the file is reported once.
    bool allMade = true;
    for (const QDomElement& entry : ChildElements(materialTable, QStringLiteral("MaterialInfo"))) {
        tagMATERIALPARAM material;
        const bool made = ReadMaterialInfo(entry, spec.MillingParamMap, material);
        allMade &= made;
        // The || keeps a material that could not be made away from emplace. A second entry of a
        // name fails in emplace and is kept too, but leaves allMade true and so is not reported:
        // of two entries named "Oak", the first is in MaterialMap and the second in
        // UnreadMaterials.
        if (!made || !spec.MaterialMap.emplace(material.MaterialName, material).second)
            spec.UnreadMaterials.append(KeepEntry(material.MaterialName, entry));
    }
    if (!allMade)
        ShowErrorMessage(MessageId::MaterialProfileUnreadable, InParentheses(spec.MachineName));
    return true;
}

bool WriteMaterialProfile(const QString& path, const tagMATERIALSPEC& spec)
{
    CSaveTransaction files;
    // Commit runs only when staging has succeeded.
    return StageMaterialProfile(files, path, spec) && files.Commit();
}

bool StageMaterialProfile(CSaveTransaction& files, const QString& path, const tagMATERIALSPEC& spec)
{
    CProfileWriter writer(kRoot);
    const QDomElement root = writer.Root();
    writer.CreateLibraryHead(spec.LibraryVersion, spec.MachineName, spec.MachineID);

    const QDomElement classTable = writer.CreateChildElement(root, QStringLiteral("MillParamTable"));
    for (const auto& [key, entry] : spec.MillingParamMap) {
        const QDomElement element =
            writer.CreateChildElement(classTable, QStringLiteral("MillingParam"));
        writer.CreateChildElement(element, kMeltKey, FormatProfileNumber("%d", entry.MeltKey));
        writer.CreateChildElement(element, kHardKey, FormatProfileNumber("%d", entry.HardKey));
        writer.CreateRealElements(element, kRealColumns, entry);
    }

    const QDomElement materialTable =
        writer.CreateChildElement(root, QStringLiteral("MaterialTable"));
    // The seven reals are not written here, as the reader takes them from the class. A changed
    // RimSpeed therefore has to be in MillingParamMap to be saved; a change in MaterialMap alone
    // is gone after the next load.
    for (const auto& [name, material] : spec.MaterialMap) {
        const QDomElement element =
            writer.CreateChildElement(materialTable, QStringLiteral("MaterialInfo"));
        writer.CreateChildElement(element, QStringLiteral("MaterialName"), material.MaterialName);
        writer.CreateChildElement(element, QStringLiteral("StringID"),
                                  FormatProfileNumber("%d", material.StringID, false));
        writer.CreateChildElement(element, QStringLiteral("MaterialID"),
                                  FormatProfileNumber("%d", material.MaterialID, false));
        writer.CreateChildElement(element, kMeltKey,
                                  FormatProfileNumber("%d", material.MeltKey, false));
        writer.CreateChildElement(element, kHardKey,
                                  FormatProfileNumber("%d", material.HardKey, false));
    }
    // Kept entries follow those of the map: the reader lets the first entry of a name win, so a
    // kept duplicate cannot displace the material in use.
    if (!WriteKeptEntries(materialTable, spec.UnreadMaterials)) {
        ShowErrorMessage(MessageId::XmlWriteFailed, InParentheses(path));
        files.Fail();
        return false;
    }
    // The check compares the machine name and the material names, not the values. The empty list
    // keeps the reader from turning away a user library by its own name. A shipped material's name
    // is rebuilt from its StringID, so its key in spec has to be the name in the current interface
    // language.
    return writer.Stage(files, path, [&spec](const QString& prepared) {
        tagMATERIALSPEC back;
        return ReadMaterialProfile(prepared, back, {}) && back.MachineName == spec.MachineName &&
               SameKeys(back.MaterialMap, spec.MaterialMap);
    });
}

CMaterialLib::CMaterialLib()
{
    // A library that has not been loaded carries machine 11.
    m_Spec.MachineID = kFirstMachineID;
}

bool CMaterialLib::Load(const QString& path, const QStringList& userMachineNames)
{
    const bool result = ReadMaterialProfile(path, m_Spec, userMachineNames);
    m_Spec.FilePath = path;
    return result;
}

bool CMaterialLib::Save(const QString& path) const
{
    return WriteMaterialProfile(path, m_Spec);
}

bool CMaterialLib::CopyFrom(const CMaterialLib& src)
{
    // FilePath is part of the spec, so this object also takes over the path of src.
    m_Spec = src.m_Spec;
    return true;
}
