/*
 * Gives callers one access point for asking where to save a file, and turns filter texts into the
 * form Qt's file dialog takes. FileChooser hands out whatever SetFileChooser installed last, or
 * the built-in dialog object when nothing is installed. That object lives as long as the program,
 * which lets it carry the last folder from one request to the next.
 */
#include "app/cut/FileChooser.h"

#include "common/InstalledService.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

class CSaveFileDialog final : public IFileChooser
{
public:
    bool ChooseSaveFile(QWidget* parent, const SaveFileRequest& request, QString* path) override
    {
        QFileDialog dialog(parent, request.title);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilters(request.nameFilters);
        dialog.setDefaultSuffix(request.defaultSuffix);
        // The folder of the last file chosen in this run, else the user's home.
        dialog.setDirectory(m_strLastFolder.isEmpty() ? QDir::homePath() : m_strLastFolder);
        dialog.selectFile(request.defaultName);
        // Cancelling returns before *path and the remembered folder are touched, so both keep
        // their former values.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        *path = dialog.selectedFiles().constFirst();
        m_strLastFolder = QFileInfo(*path).absolutePath();
        return true;
    }

private:
    QString m_strLastFolder;
};

// Defined before g_chooser, which takes it in its constructor; objects in one file are built in
// order of definition.
CSaveFileDialog g_dialog;
TInstalledService<IFileChooser> g_chooser(g_dialog);

} // namespace

IFileChooser& FileChooser()
{
    return g_chooser.Get();
}

IFileChooser* SetFileChooser(IFileChooser* chooser)
{
    return g_chooser.Install(chooser);
}

QStringList FileFilterList(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Takes the pieces in pairs; a last piece without a partner is dropped. "A|*.a|" splits into
    // three pieces and gives one filter.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString patterns = parts[i + 1].trimmed();
        if (description.isEmpty() && patterns.isEmpty())
            continue;
        // Qt separates patterns with spaces, so "*.prn;*.txt" becomes "(*.prn *.txt)".
        const QString shown = QLatin1Char('(') + QString(patterns).replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
        // "Printer Files" with "*.prn" becomes "Printer Files (*.prn)", while a description
        // already ending that way is left alone. Trimming removes the leading space when the
        // description is empty.
        filters << (description.endsWith(shown) ? description : (description + QLatin1Char(' ') + shown).trimmed());
    }
    return filters;
}
