/*
 * Fills a tagMACHINESPEC from an XML machine profile. CMachineLib::Load hands its m_Spec to
 * ReadMachineProfile, which opens the document, reads texts, numbers and axis triples from the
 * root straight into that spec and gathers their outcomes in one flag. Since fields are written as
 * they are read, a failed load can leave new and earlier values side by side in the spec.
 */
#include "libraries/MachineLib.h"

#include "common/MessageIds.h"
#include "common/Messages.h"
#include "libraries/XmlAccess.h"

namespace {

// MachineProfile, an axis value, its X, Y and Z.
constexpr int kFormatDepth = 3;

// A three-axis value: the texts of the first X, Y and Z below the first element named tagName,
// read together as "%lf,%lf,%lf". False, with the value unchanged, when any of them is missing.
bool ReadAxisValues(const QDomElement& root, const QString& tagName, tagAXISVALUES& value)
{
    const QDomElement element = FindElement(root, tagName);
    if (element.isNull())
        return false;
    const QString x = GetChildElementText(element, QStringLiteral("X"));
    const QString y = GetChildElementText(element, QStringLiteral("Y"));
    const QString z = GetChildElementText(element, QStringLiteral("Z"));
    if (x.isEmpty() || y.isEmpty() || z.isEmpty())
        return false;
    // The texts are joined into the one string the scanner takes: 10, 20 and 5 become "10,20,5".
    ScanDoubleTriple(x + QLatin1Char(',') + y + QLatin1Char(',') + z, value.X, value.Y, value.Z);
    return true;
}

} // namespace

bool ReadMachineProfile(const QString& path, tagMACHINESPEC& spec)
{
    QDomDocument doc;
    if (!LoadProfileDocument(path, QStringLiteral("MachineProfile"), kFormatDepth, doc)) {
        ShowErrorMessage(MessageId::MachineProfileUnreadable);
        return false;
    }
    const QDomElement root = doc.documentElement();

    // &= does not short-circuit, so the reads go on after a missing value and MachineName can
    // still be shown in the message at the end.
    bool ok = true;
    ok &= ReadTextField(root, QStringLiteral("LibraryVersion"), spec.LibraryVersion,
                        tagMACHINESPEC::LIBRARY_VERSION_CAPACITY);
    ok &= ReadTextField(root, QStringLiteral("MachineName"), spec.MachineName,
                        tagMACHINESPEC::MACHINE_NAME_CAPACITY);
    ok &= ReadDecimalField(root, QStringLiteral("MachineID"), spec.MachineID);

    // The value members are references into spec, so the loop below fills the spec itself, not
    // copies.
    const struct
    {
        const char* tagName;
        tagAXISVALUES& value;
    } axes[] = {
        {"MinimumArea", spec.MinimumArea},   {"MaximumArea", spec.MaximumArea},
        {"Resolution", spec.Resolution},     {"MinimumSpeed", spec.MinimumSpeed},
        {"MaximumSpeed", spec.MaximumSpeed},
    };
    for (const auto& axis : axes)
        ok &= ReadAxisValues(root, QLatin1String(axis.tagName), axis.value);

    ok &= ReadIntField(root, QStringLiteral("MinimumSpindle"), spec.MinimumSpindle);
    ok &= ReadIntField(root, QStringLiteral("MaximumSpindle"), spec.MaximumSpindle);
    ok &= ReadRealField(root, QStringLiteral("ShankDiameter"), spec.ShankDiameter);
    ok &= ReadIntField(root, QStringLiteral("NStocker"), spec.NStocker);

    if (!ok) {
        ShowErrorMessage(MessageId::MachineProfileUnreadable, InParentheses(spec.MachineName));
        return false;
    }
    return true;
}

bool CMachineLib::Load(const QString& path)
{
    const bool result = ReadMachineProfile(path, m_Spec);
    m_strFilePath = path;
    return result;
}
