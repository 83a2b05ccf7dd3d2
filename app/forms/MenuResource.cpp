#include "app/forms/MenuResource.h"

#include "common/ResourceModule.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QXmlStreamReader>

namespace {

bool ReadItems(QXmlStreamReader& xml, QMenu* menu, const std::function<void(int)>& onCommand,
               QHash<int, QAction*>* actions)
{
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("separator")) {
            menu->addSeparator();
            xml.skipCurrentElement();
            continue;
        }
        bool ok = false;
        const int command = xml.attributes().value(QLatin1String("id")).toInt(&ok);
        if (xml.name() != QLatin1String("item") || !ok || command <= 0)
            return false;
        QAction* action = menu->addAction(xml.attributes().value(QLatin1String("text")).toString());
        action->setData(command);
        action->setStatusTip(CResourceModule::LoadString(command));
        QObject::connect(action, &QAction::triggered, menu, [onCommand, command] { onCommand(command); });
        if (actions)
            actions->insert(command, action);
        xml.skipCurrentElement();
    }
    return true;
}

} // namespace

bool LoadMenuResource(int id, QMenuBar* bar, const std::function<void(int)>& onCommand,
                      QHash<int, QAction*>* actions, QString* error)
{
    const QString path = CResourceModule::ResourcePath(QStringLiteral("menus/%1.xml").arg(id));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": no such menu");
        return false;
    }
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("menu")) {
        *error = path + QStringLiteral(": not a menu");
        return false;
    }
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("popup")) {
            *error = path + QStringLiteral(": unexpected element ") + xml.name().toString();
            return false;
        }
        QMenu* popup = bar->addMenu(xml.attributes().value(QLatin1String("text")).toString());
        if (!ReadItems(xml, popup, onCommand, actions)) {
            *error = path + QStringLiteral(": malformed item in line %1").arg(xml.lineNumber());
            return false;
        }
    }
    if (xml.hasError()) {
        *error = path + QStringLiteral(": ") + xml.errorString();
        return false;
    }
    return true;
}
