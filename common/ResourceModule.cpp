/*
 * Registers one language bundle with Qt's resource system and answers string lookups from a table
 * read once at load. The path, the table and the lazily read tables of neighbouring bundles share
 * one static state, which Load fills and Unload empties. An empty path means that no bundle is
 * registered.
 */
#include "common/ResourceModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QResource>
#include <QXmlStreamReader>

namespace {

const QString kMapRoot = QStringLiteral("/lang");
// Where another language's bundle is mapped while its strings are read.
const QString kOtherMapRoot = QStringLiteral("/lang-other");

// otherStringsRead is separate from the list, so a folder without other bundles is not searched
// again on each call.
struct BundleState
{
    QString path;
    QHash<int, QString> strings;
    // The string tables of the other bundles beside this one, once read.
    QList<QHash<int, QString>> otherStrings;
    bool otherStringsRead = false;
};

// Reads the string tables of the bundles beside the registered one; a file that is no bundle is
// passed over.
QList<QHash<int, QString>> ReadOtherStringTables(const QString& bundlePath)
{
    QList<QHash<int, QString>> tables;
    const QFileInfo registered(bundlePath);
    const QDir folder = registered.absoluteDir();
    for (const QString& name : folder.entryList({QStringLiteral("*.dll")}, QDir::Files, QDir::Name)) {
        const QString path = folder.filePath(name);
        // The registered bundle is skipped because its table is already held.
        if (QFileInfo(path) == registered || !QResource::registerResource(path, kOtherMapRoot))
            continue;
        QHash<int, QString> table;
        if (CResourceModule::ReadStringTable(QStringLiteral(":") + kOtherMapRoot + QStringLiteral("/strings.xml"), table))
            tables.append(std::move(table));
        // The strings are in memory by now. The mapping must go before the next file, since each
        // bundle's strings.xml appears at the same path.
        QResource::unregisterResource(path, kOtherMapRoot);
    }
    return tables;
}

BundleState& State()
{
    static BundleState state;
    return state;
}

} // namespace

bool CResourceModule::Load(const QString& bundlePath)
{
    // The old bundle goes first, so a failed Load leaves none in use.
    Unload();
    if (!QFile::exists(bundlePath) || !QResource::registerResource(bundlePath, kMapRoot))
        return false;
    QHash<int, QString> table;
    if (!ReadStringTable(ResourcePath(QStringLiteral("strings.xml")), table)) {
        // State still has no path here, so a later Unload would not release this registration.
        QResource::unregisterResource(bundlePath, kMapRoot);
        return false;
    }
    State().path = bundlePath;
    State().strings = std::move(table);
    return true;
}

void CResourceModule::Unload()
{
    BundleState& state = State();
    // A repeated call finds the path empty and unregisters nothing.
    if (!state.path.isEmpty())
        QResource::unregisterResource(state.path, kMapRoot);
    state.path.clear();
    state.strings.clear();
    state.otherStrings.clear();
    state.otherStringsRead = false;
}

bool CResourceModule::IsLoaded()
{
    return !State().path.isEmpty();
}

QString CResourceModule::GetPath()
{
    return State().path;
}

QString CResourceModule::LoadString(int id)
{
    return State().strings.value(id);
}

QStringList CResourceModule::LoadStringInEveryLanguage(int id)
{
    BundleState& state = State();
    if (state.path.isEmpty())
        return {};
    if (!state.otherStringsRead) {
        state.otherStrings = ReadOtherStringTables(state.path);
        state.otherStringsRead = true;
    }
    QStringList texts;
    const auto add = [&texts](const QString& text) {
        // A text that two languages share is listed once, at its first place.
        if (!text.isEmpty() && !texts.contains(text))
            texts.append(text);
    };
    add(state.strings.value(id));
    for (const QHash<int, QString>& table : std::as_const(state.otherStrings))
        add(table.value(id));
    return texts;
}

QString CResourceModule::ResourcePath(const QString& relativePath)
{
    return QStringLiteral(":") + kMapRoot + QLatin1Char('/') + relativePath;
}

// strings.xml: <strings><string id="4000">text</string>...</strings>
bool CResourceModule::ReadStringTable(const QString& tablePath, QHash<int, QString>& table)
{
    // Entries go into table as they are parsed, so a false result can leave some behind; the
    // callers here pass a fresh table and drop it on failure. A repeated id keeps the last text.
    QFile file(tablePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("strings"))
        return false;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("string")) {
            // Without the skip, the loop would step into the children of the unknown element.
            xml.skipCurrentElement();
            continue;
        }
        bool ok = false;
        const int id = xml.attributes().value(QLatin1String("id")).toInt(&ok);
        // Read even when the id is no number, because this moves the reader past the element.
        const QString text = xml.readElementText();
        if (ok)
            table.insert(id, text);
    }
    // The loop also stops on malformed XML, and only the error state tells that from the normal
    // end.
    return !xml.hasError();
}
