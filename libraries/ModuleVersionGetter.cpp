/*
 * Mounts a language bundle as a Qt resource, reads its version XML into memory and takes the
 * version numbers and the legal notice from it. GetVersionInfo leads: it fetches the bytes, checks
 * the root element, and parses the version and the first translation before it writes any output.
 * That translation's language and code page then form the name of the string table searched for
 * the notice. No state is kept between calls except a counter that keeps the mount roots apart.
 */
#include "libraries/ModuleVersionGetter.h"

#include "common/ResourceModule.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>
#include <QFile>
#include <QResource>

#include <atomic>

namespace {

const QString kLegalNotice = QStringLiteral("LegalCopyright");

// Reads the version file of the bundle at path, mapped under a root of its own so that the bundle
// in use (mapped under ":/lang") is not disturbed.
QByteArray ReadVersionFile(const QString& path)
{
    static std::atomic<int> counter{0};
    // A new number for each call gives each mapping its own root, so two calls running at once
    // cannot read each other's bundle. The counter is atomic for the same reason.
    const QString root = QStringLiteral("/version-%1").arg(counter++);
    if (!QResource::registerResource(path, root))
        return QByteArray();
    QFile file(QStringLiteral(":") + root + QStringLiteral("/version.xml"));
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // The file is closed before its bundle is unregistered; the bytes returned are already a copy
    // of their own. An empty result stands for any failure here.
    file.close();
    QResource::unregisterResource(path, root);
    return bytes;
}

// "a.b.c.d", each part 0-65535.
bool ParseFileVersion(const QString& text, std::uint32_t& ms, std::uint32_t& ls)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    std::uint32_t words[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const uint value = parts[i].toUInt(&ok);
        if (!ok || value > 0xFFFF)
            return false;
        words[i] = value;
    }
    ms = (words[0] << 16) | words[1];
    ls = (words[2] << 16) | words[3];
    return true;
}

bool ParseHexWord(const QString& text, uint& value)
{
    bool ok = false;
    value = text.toUInt(&ok, 16);
    return ok && value <= 0xFFFF;
}

} // namespace

QString CModuleVersionGetter::GetModulePath()
{
    return CResourceModule::GetPath();
}

bool CModuleVersionGetter::GetVersionInfo(const QString& modulePath, std::uint32_t* pVersionMS,
                                          std::uint32_t* pVersionLS, QString* pLegalNotice)
{
    const QByteArray bytes = ReadVersionFile(modulePath);
    QDomDocument doc;
    if (bytes.isEmpty() || !doc.setContent(bytes, false))
        return false;
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("VersionInfo"))
        return false;

    std::uint32_t ms = 0;
    std::uint32_t ls = 0;
    if (!ParseFileVersion(root.attribute(QStringLiteral("FileVersion")), ms, ls))
        return false;
    const QDomElement translation =
        root.elementsByTagName(QStringLiteral("Translation")).item(0).toElement();
    uint language = 0;
    uint codePage = 0;
    if (translation.isNull() ||
        !ParseHexWord(translation.attribute(QStringLiteral("Language")), language) ||
        !ParseHexWord(translation.attribute(QStringLiteral("CodePage")), codePage))
        return false;

    if (pVersionMS)
        *pVersionMS = ms;
    if (pVersionLS)
        *pVersionLS = ls;
    if (!pLegalNotice)
        return true;

    // Both numbers are padded to four hex digits: Language "409" and CodePage "4B0" give
    // "040904b0". Block names are compared without regard to case, as files may write the letters
    // either way.
    const QString block = QString::asprintf("%04x%04x", language, codePage);
    const QDomNodeList tables = root.elementsByTagName(QStringLiteral("StringTable"));
    for (int i = 0; i < tables.size(); ++i) {
        const QDomElement table = tables.item(i).toElement();
        if (table.attribute(QStringLiteral("Block")).compare(block, Qt::CaseInsensitive) != 0)
            continue;
        const QDomNodeList strings = table.elementsByTagName(QStringLiteral("String"));
        for (int k = 0; k < strings.size(); ++k) {
            const QDomElement string = strings.item(k).toElement();
            if (string.attribute(QStringLiteral("Name")) == kLegalNotice) {
                *pLegalNotice = string.text();
                // The first match ends the search; a matching table without the notice does not,
                // and later tables are still tried.
                return true;
            }
        }
    }
    return false;
}
