/*
 * Turns one tagTOOLSPEC into an XML profile and back. A read fills the name first, because the
 * skip list and the closing error message both depend on it, then copies the remaining elements
 * into the caller's record. A write formats the record into a document in memory and stages it,
 * with a check that runs the same reader over the result; only a successful stage is committed.
 * CToolLib applies these functions to its own m_Spec.
 */
#include "libraries/ToolLib.h"

#include "common/MessageIds.h"
#include "common/Messages.h"
#include "libraries/XmlAccess.h"

namespace {

const QString kRoot = QStringLiteral("ToolProfile");
const QString kToolName = QStringLiteral("ToolName");
const QString kDrillSpeed = QStringLiteral("DrillSpeed_Tobrin");
// ToolProfile and its values.
constexpr int kFormatDepth = 2;

} // namespace

bool ReadToolProfile(const QString& path, tagTOOLSPEC& spec, const QStringList& skipNames)
{
    QDomDocument doc;
    // On failure the message has already been shown inside this call, so the return adds none.
    if (!LoadNamedProfile(path, kRoot, kFormatDepth, MessageId::ToolProfileUnreadable, kToolName,
                          tagTOOLSPEC::TOOL_NAME_CAPACITY, doc, spec.ToolName))
        return false;
    const QDomElement root = doc.documentElement();
    // By now spec.ToolName holds the name from the file, even though a skipped tool returns false.
    if (skipNames.contains(spec.ToolName, Qt::CaseSensitive))
        return false;

    // The &= operator does not short-circuit, so every field is attempted after one fails, and a
    // bad profile gives a single message at the end.
    bool ok = true;
    ok &= ReadTextField(root, QStringLiteral("LibraryVersion"), spec.LibraryVersion,
                        tagTOOLSPEC::LIBRARY_VERSION_CAPACITY);
    ok &= ReadDecimalField(root, QStringLiteral("ToolID"), spec.ToolID);
    ok &= ReadDecimalField(root, QStringLiteral("ToolType"), spec.ToolType);
    ok &= ReadRealField(root, QStringLiteral("Diameter"), spec.Diameter);
    ok &= ReadRealField(root, QStringLiteral("BladeLength"), spec.BladeLength);
    ok &= ReadRealField(root, QStringLiteral("EffectLength"), spec.EffectLength);
    ok &= ReadIntField(root, QStringLiteral("Flute"), spec.Flute);
    ok &= ReadRealField(root, QStringLiteral("RadiusWidth"), spec.RadiusWidth);
    ok &= ReadRealField(root, QStringLiteral("RadiusAngle"), spec.RadiusAngle);
    ok &= ReadIntField(root, QStringLiteral("ToolShow"), spec.ToolShow);

    // Older tool files have no drill feed: it reads as 0. A present but empty one is not an error.
    if (FindElement(root, kDrillSpeed).isNull())
        ScanDouble(QStringLiteral("0.0"), spec.DrillSpeed_Tobrin);
    else
        ReadRealField(root, kDrillSpeed, spec.DrillSpeed_Tobrin);

    if (!ok) {
        ShowErrorMessage(MessageId::ToolProfileUnreadable, InParentheses(spec.ToolName));
        return false;
    }
    return true;
}

bool WriteToolProfile(const QString& path, const tagTOOLSPEC& spec)
{
    CSaveTransaction files;
    return StageToolProfile(files, path, spec) && files.Commit();
}

bool StageToolProfile(CSaveTransaction& files, const QString& path, const tagTOOLSPEC& spec)
{
    CProfileWriter writer(kRoot);
    const QDomElement root = writer.Root();
    // The order here is the order of elements in the file. Reals are rounded to two decimals:
    // 6.354 is stored as "6.35".
    const struct
    {
        const char* name;
        QString text;
    } elements[] = {
        {"LibraryVersion", spec.LibraryVersion},
        {"ToolName", spec.ToolName},
        {"ToolID", FormatProfileNumber("%d", spec.ToolID, false)},
        {"ToolType", FormatProfileNumber("%d", spec.ToolType, false)},
        {"Diameter", FormatProfileNumber("%6.2f", spec.Diameter)},
        {"BladeLength", FormatProfileNumber("%6.2f", spec.BladeLength)},
        {"EffectLength", FormatProfileNumber("%6.2f", spec.EffectLength)},
        {"Flute", FormatProfileNumber("%d", spec.Flute, false)},
        {"RadiusWidth", FormatProfileNumber("%6.2f", spec.RadiusWidth)},
        {"RadiusAngle", FormatProfileNumber("%6.2f", spec.RadiusAngle)},
        {"ToolShow", FormatProfileNumber("%d", spec.ToolShow)},
        {"DrillSpeed_Tobrin", FormatProfileNumber("%6.2f", spec.DrillSpeed_Tobrin)},
    };
    for (const auto& element : elements)
        writer.CreateChildElement(root, QLatin1String(element.name), element.text);
    // Only the name is compared, so rounded reals do not refuse a save. The reader rejects empty
    // text, so a record with an empty LibraryVersion or ToolName fails here.
    return writer.Stage(files, path, [&spec](const QString& prepared) {
        tagTOOLSPEC back;
        return ReadToolProfile(prepared, back, {}) && back.ToolName == spec.ToolName;
    });
}

bool CToolLib::Load(const QString& path, const QStringList& skipNames)
{
    // The read goes straight into m_Spec, so a failed load can leave new and earlier values mixed.
    const bool result = ReadToolProfile(path, m_Spec, skipNames);
    m_Spec.FilePath = path;
    return result;
}

bool CToolLib::Save(const QString& path) const
{
    return WriteToolProfile(path, m_Spec);
}

bool CToolLib::CopySpec(const CToolLib& src)
{
    m_Spec = src.m_Spec;
    return true;
}
