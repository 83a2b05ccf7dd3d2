#include "common/ResourceModule.h"

#include <QFile>
#include <QResource>
#include <QXmlStreamReader>

namespace {

const QString kMapRoot = QStringLiteral("/lang");

struct BundleState
{
    QString path;
    QHash<int, QString> strings;
    unsigned int generation = 0;
};

BundleState& State()
{
    static BundleState state;
    return state;
}

} // namespace

bool CResourceModule::Load(const QString& bundlePath)
{
    Unload();
    if (!QFile::exists(bundlePath) || !QResource::registerResource(bundlePath, kMapRoot))
        return false;
    QHash<int, QString> table;
    if (!ReadStringTable(ResourcePath(QStringLiteral("strings.xml")), table)) {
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
    if (!state.path.isEmpty())
        QResource::unregisterResource(state.path, kMapRoot);
    state.path.clear();
    state.strings.clear();
    ++state.generation;
}

unsigned int CResourceModule::Generation()
{
    return State().generation;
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

QString CResourceModule::ResourcePath(const QString& relativePath)
{
    return QStringLiteral(":") + kMapRoot + QLatin1Char('/') + relativePath;
}

// strings.xml: <strings><string id="4000">text</string>...</strings>
bool CResourceModule::ReadStringTable(const QString& tablePath, QHash<int, QString>& table)
{
    QFile file(tablePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("strings"))
        return false;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("string")) {
            xml.skipCurrentElement();
            continue;
        }
        bool ok = false;
        const int id = xml.attributes().value(QLatin1String("id")).toInt(&ok);
        const QString text = xml.readElementText();
        if (ok)
            table.insert(id, text);
    }
    return !xml.hasError();
}
