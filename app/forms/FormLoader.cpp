#include "app/forms/FormLoader.h"

#include <QFile>
#include <QWidget>

CFormLoader::CFormLoader()
{
    // Widgets come only from the program itself, never from plug-ins found on the system.
    clearPluginPaths();
    setTranslationEnabled(false);
    setLanguageChangeEnabled(false);
}

QHash<QString, CFormLoader::WidgetFactory>& CFormLoader::Registry()
{
    static QHash<QString, WidgetFactory> registry;
    return registry;
}

void CFormLoader::RegisterWidget(const QString& className, WidgetFactory factory)
{
    Registry().insert(className, factory);
}

QWidget* CFormLoader::LoadForm(const QString& path, QWidget* parent, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": no such form");
        return nullptr;
    }
    QWidget* form = load(&file, parent);
    if (!form)
        *error = path + QStringLiteral(": ") + errorString();
    return form;
}

QWidget* CFormLoader::createWidget(const QString& className, QWidget* parent, const QString& name)
{
    const auto it = Registry().constFind(className);
    if (it == Registry().cend()) {
        // A class the program does not have is not made from its base class: the control is absent.
        if (!availableWidgets().contains(className))
            return nullptr;
        return QUiLoader::createWidget(className, parent, name);
    }
    QWidget* widget = it.value()(parent);
    widget->setObjectName(name);
    return widget;
}
