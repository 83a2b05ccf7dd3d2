/*
 * Shows a message in a modal box and turns the button pressed into the program's own result code.
 * The type value carries the button set in its low four bits and the icon in the next four, and
 * each part is masked out before it is compared.
 */
#include "app/shell/MessageBoxService.h"

#include "app/shell/ProgramResources.h"
#include "common/ResourceModule.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

namespace {

// For a type of 0x31 the button part is 0x01 and the icon part 0x30.
constexpr unsigned kButtonMask = 0x0F;
constexpr unsigned kIconMask = 0xF0;

QMessageBox::Icon IconOf(unsigned type)
{
    switch (type & kIconMask) {
    case MessageBoxType::IconError:
        return QMessageBox::Critical;
    case MessageBoxType::IconQuestion:
        return QMessageBox::Question;
    case MessageBoxType::IconInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::Warning;
    }
}

// The bundle's text for a button (strings 1 and 2), or the platform's own without a bundle.
void SetButtonText(QMessageBox& box, QMessageBox::StandardButton button, int stringId)
{
    const QString text = CResourceModule::LoadString(stringId);
    if (!text.isEmpty())
        box.button(button)->setText(text);
}

} // namespace

int CMessageBoxService::ShowMessage(int, const QString& text, unsigned type)
{
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    const bool okCancel = (type & kButtonMask) == MessageBoxType::OkCancel;
    QMessageBox box(IconOf(type), LoadProgramString(IDS_APPLICATION_TITLE), text,
                    okCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    // The result codes serve as the string ids of the button texts too.
    SetButtonText(box, QMessageBox::Ok, MessageBoxResult::Ok);
    if (okCancel) {
        SetButtonText(box, QMessageBox::Cancel, MessageBoxResult::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
    }
    // Whatever is not Cancel counts as Ok, closing a box that has only the OK button included.
    return box.exec() == QMessageBox::Cancel ? MessageBoxResult::Cancel : MessageBoxResult::Ok;
}
