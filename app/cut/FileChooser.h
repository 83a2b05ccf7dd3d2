#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// What a save-file dialog is asked with.
struct SaveFileRequest
{
    QString title;
    QString defaultName;     // offered as the file's name
    QString defaultSuffix;   // added to a name typed without one
    QStringList nameFilters; // "Printer Files (*.prn)", ...; the first is chosen
};

// Asks the user for the name of a file to write. The program shows a save-file dialog; tests
// install one that answers as told.
class IFileChooser
{
public:
    virtual ~IFileChooser() = default;

    // The chosen path in *path; false when the user cancels. An existing file is chosen only after
    // the user agreed to replace it.
    virtual bool ChooseSaveFile(QWidget* parent, const SaveFileRequest& request, QString* path) = 0;
};

// The installed chooser; while none is installed, the save-file dialog.
IFileChooser& FileChooser();
// Installs chooser (null restores the save-file dialog) and returns the one it replaces.
IFileChooser* SetFileChooser(IFileChooser* chooser);

// The name filters of a filter text "description|pattern|description|pattern|..." (empty pieces
// at the end ignored). A description that does not already show its pattern gets it in brackets,
// which is where the file dialog reads a filter's patterns from.
QStringList FileFilterList(const QString& filter);
