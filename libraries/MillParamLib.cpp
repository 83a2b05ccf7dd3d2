/*
 * Reads and writes the saved cutting conditions, one entry per pair of tool and material. In
 * memory a pair is a single map key, the two names joined by a comma; the reader and AddParam
 * build that key and the writer splits it again. Entries that are incomplete or repeated go to
 * UnreadParams and are written back after the others. Saving stages the file in a
 * CSaveTransaction, with a read-back through ReadMillParamProfile as its check, and then commits
 * it.
 */
#include "libraries/MillParamLib.h"

#include "common/MessageIds.h"
#include "common/Messages.h"
#include "libraries/XmlAccess.h"

namespace {

const QString kRoot = QStringLiteral("MillParamProfile");
const QString kEntry = QStringLiteral("MillParamInfo");
const QString kToolName = QStringLiteral("ToolName");
const QString kMaterialName = QStringLiteral("MaterialName");
const QString kRough = QStringLiteral("Rough");
const QString kFinish = QStringLiteral("Finish");
// MillParamProfile, an entry, its Rough or Finish block, their values.
constexpr int kFormatDepth = 4;

// The reals of a condition block after Spindle, in file order, with their write formats.
constexpr TRealColumn<tagMILLCONDITION> kRealColumns[] = {
    {"XYSpeed", &tagMILLCONDITION::XYSpeed, "%7.2f"},
    {"ZSpeed", &tagMILLCONDITION::ZSpeed, "%7.2f"},
    {"XYPitch", &tagMILLCONDITION::XYPitch, "%7.2f"},
    {"ZPitch", &tagMILLCONDITION::ZPitch, "%7.2f"},
    {"Allowance", &tagMILLCONDITION::Allowance, "%7.2f"},
    {"DwellTime", &tagMILLCONDITION::DwellTime, "%4.1f"},
};

// A Rough or Finish block; a missing block counts as missing values.
bool ReadCondition(const QDomElement& entry, const QString& blockName, tagMILLCONDITION& condition)
{
    const QDomElement block = FindElement(entry, blockName);
    if (block.isNull())
        return false;
    // Read ahead of the && below, so that Spindle is filled in even when one of the reals is
    // missing.
    const bool spindle = ReadIntField(block, QStringLiteral("Spindle"), condition.Spindle);
    return ReadRealColumns(block, kRealColumns, condition) && spindle;
}

void WriteCondition(CProfileWriter& writer, const QDomElement& entry, const QString& blockName,
                    const tagMILLCONDITION& condition)
{
    const QDomElement block = writer.CreateChildElement(entry, blockName);
    writer.CreateChildElement(block, QStringLiteral("Spindle"),
                              FormatProfileNumber("%d", condition.Spindle, false));
    // The reader uses the same column table, so a real added there is both written and required on
    // reading.
    writer.CreateRealElements(block, kRealColumns, condition);
}

} // namespace

bool ReadMillParamProfile(const QString& path, tagMILLPARAMSPEC& spec)
{
    QDomDocument doc;
    if (!LoadNamedProfile(path, kRoot, kFormatDepth, MessageId::MillParamProfileUnreadable,
                          QStringLiteral("MachineName"), tagMILLPARAMSPEC::MACHINE_NAME_CAPACITY,
                          doc, spec.MachineName))
        return false;
    const QDomElement root = doc.documentElement();

    bool ok = ReadTextField(root, QStringLiteral("LibraryVersion"), spec.LibraryVersion,
                            tagMILLPARAMSPEC::LIBRARY_VERSION_CAPACITY);
    ok &= ReadDecimalField(root, QStringLiteral("MachineID"), spec.MachineID);
    // A fault in the head gives up the whole file, unlike a fault in a single entry below.
    if (!ok) {
        ShowErrorMessage(MessageId::MillParamProfileUnreadable, InParentheses(spec.MachineName));
        return false;
    }

    // Each entry stands alone: an incomplete one is left out, and the file is reported once with the
    // first keys of such entries.
    QStringList incompleteKeys;
    for (const QDomElement& entry : ChildElements(root, kEntry)) {
        const QString toolName = GetChildElementText(entry, kToolName);
        const QString materialName = GetChildElementText(entry, kMaterialName);
        // Tool "T1" and material "Oak" give "T1,Oak". Without a material the key is just "T1",
        // which serves for the message and the kept entry but does not reach ParamMap.
        QString key = toolName;
        if (!materialName.isEmpty())
            key += QLatin1Char(',') + materialName;

        tagMILLPARAM param;
        bool complete = !toolName.isEmpty() && !materialName.isEmpty();
        // Both blocks are read even if a name or the first block is missing, since &= does not
        // short-circuit.
        complete &= ReadCondition(entry, kRough, param.Rough);
        complete &= ReadCondition(entry, kFinish, param.Finish);
        if (!complete)
            incompleteKeys.append(key);
        // An incomplete entry is not offered to the map. A complete second "T1,Oak" is refused by
        // emplace and kept as well, but it is not in incompleteKeys and so goes unreported.
        if (!complete || !spec.ParamMap.emplace(key, param).second)
            spec.UnreadParams.append(KeepEntry(key, entry));
    }
    if (!incompleteKeys.isEmpty())
        ShowErrorMessage(MessageId::MillParamProfileUnreadable, KeysSuffix(incompleteKeys));
    return true;
}

bool WriteMillParamProfile(const QString& path, const tagMILLPARAMSPEC& spec)
{
    CSaveTransaction files;
    // A failed staging skips Commit.
    return StageMillParamProfile(files, path, spec) && files.Commit();
}

bool StageMillParamProfile(CSaveTransaction& files, const QString& path, const tagMILLPARAMSPEC& spec)
{
    CProfileWriter writer(kRoot);
    const QDomElement root = writer.Root();
    writer.CreateLibraryHead(spec.LibraryVersion, spec.MachineName, spec.MachineID);

    for (const auto& [key, param] : spec.ParamMap) {
        // The first comma divides the key: "T1,Oak,dry" becomes tool "T1" and material "Oak,dry".
        // A material name may thus contain commas, a tool name must not.
        const qsizetype comma = key.indexOf(QLatin1Char(','));
        if (comma < 0) {
            files.Fail();
            return false;
        }
        const QDomElement entry = writer.CreateChildElement(root, kEntry);
        writer.CreateChildElement(entry, kToolName, key.left(comma));
        writer.CreateChildElement(entry, kMaterialName, key.mid(comma + 1));
        WriteCondition(writer, entry, kRough, param.Rough);
        WriteCondition(writer, entry, kFinish, param.Finish);
    }
    // Placed after the map's entries because the reader keeps the first entry of a key; a kept
    // duplicate then stays the second one on the next load.
    if (!WriteKeptEntries(root, spec.UnreadParams)) {
        ShowErrorMessage(MessageId::XmlWriteFailed, InParentheses(path));
        files.Fail();
        return false;
    }
    // The prepared file passes when it reads back with the same machine name and the same keys;
    // the conditions themselves are not compared.
    return writer.Stage(files, path, [&spec](const QString& prepared) {
        tagMILLPARAMSPEC back;
        return ReadMillParamProfile(prepared, back) && back.MachineName == spec.MachineName &&
               SameKeys(back.ParamMap, spec.ParamMap);
    });
}

bool CMillParamLib::Load(const QString& path)
{
    const bool result = ReadMillParamProfile(path, m_Spec);
    m_Spec.FilePath = path;
    return result;
}

bool CMillParamLib::Save(const QString& path) const
{
    return WriteMillParamProfile(path, m_Spec);
}

void CMillParamLib::AddParam(const QString& toolName, const QString& materialName,
                             const tagMILLPARAM& param)
{
    // Replaces an existing entry, where the reader would keep the first. The key has to have the
    // reader's comma form, or the writer fails the save.
    m_Spec.ParamMap.insert_or_assign(MillParamKey(toolName, materialName), param);
}
