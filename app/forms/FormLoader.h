#pragma once

#include <QHash>
#include <QString>
#include <QUiLoader>

class QWidget;

// Loads the forms of the language bundle (Qt Designer files) with no plug-ins: the standard widgets
// and the program's own widget classes, registered by class name, are all a form may hold.
class CFormLoader : public QUiLoader
{
public:
    using WidgetFactory = QWidget* (*)(QWidget* parent);

    CFormLoader();

    // Makes className, as named in a form, create the program's own widget.
    static void RegisterWidget(const QString& className, WidgetFactory factory);

    // Loads the form file at path as a child of parent; null, with a reason in *error, when the file
    // is missing or is not a form.
    QWidget* LoadForm(const QString& path, QWidget* parent, QString* error);

    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override;

private:
    static QHash<QString, WidgetFactory>& Registry();
};
