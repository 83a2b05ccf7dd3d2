#include "app/forms/FormDialog.h"

#include "app/forms/FormLoader.h"
#include "app/forms/MenuResource.h"
#include "common/MessageIds.h"
#include "common/MessageService.h"
#include "common/Messages.h"
#include "common/ResourceModule.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <utility>

namespace {

const char* const kFullTextProperty = "dravikFullText";

QString ControlName(int id)
{
    return QStringLiteral("c%1").arg(id);
}

} // namespace

void CDataExchange::Check(int id, int& value)
{
    auto* box = m_pDlg->GetDlgItemAs<QAbstractButton>(id);
    if (!box) {
        Fail();
        return;
    }
    if (m_bSaveAndValidate)
        value = box->isChecked() ? 1 : 0;
    else
        box->setChecked(value != 0);
}

void CDataExchange::Radio(int id, int& value)
{
    auto* first = m_pDlg->GetDlgItemAs<QRadioButton>(id);
    if (!first) {
        Fail();
        return;
    }
    QList<QRadioButton*> group;
    for (auto* button = first; button && button->parent() == first->parent();) {
        group.append(button);
        const int next = id + static_cast<int>(group.size());
        button = m_pDlg->Declares<QRadioButton>(next) ? m_pDlg->GetDlgItemAs<QRadioButton>(next) : nullptr;
    }
    if (m_bSaveAndValidate) {
        value = -1;
        for (qsizetype i = 0; i < group.size(); ++i) {
            if (group[i]->isChecked())
                value = static_cast<int>(i);
        }
        return;
    }
    for (qsizetype i = 0; i < group.size(); ++i) {
        // Auto-exclusive buttons cannot all be cleared one by one.
        group[i]->setAutoExclusive(false);
        group[i]->setChecked(i == value);
        group[i]->setAutoExclusive(true);
    }
}

void CDataExchange::Text(int id, QString& value)
{
    if (!m_pDlg->GetDlgItem(id)) {
        Fail();
        return;
    }
    if (m_bSaveAndValidate)
        value = m_pDlg->GetDlgItemText(id);
    else
        m_pDlg->SetDlgItemText(id, value);
}

CFormDialog::CFormDialog(int templateId, QWidget* parent, int menuId)
    : QDialog(parent), m_nTemplateId(templateId), m_nMenuId(menuId)
{
}

CFormDialog::~CFormDialog()
{
    if (m_bFiltering)
        qApp->removeEventFilter(this);
}

bool CFormDialog::CreateForm()
{
    if (m_pForm)
        return true;
    QString error;
    CFormLoader loader;
    QWidget* form =
        loader.LoadForm(CResourceModule::ResourcePath(QStringLiteral("dialogs/%1.ui").arg(m_nTemplateId)), this, &error);
    if (!form) {
        std::fprintf(stderr, "Dravik: %s\n", qPrintable(error));
        return false;
    }
    // The dialogs use their controls as these classes without asking again.
    QHash<int, const QMetaObject*> declared;
    for (const SRequiredControl& control : RequiredControls()) {
        const QWidget* widget = form->findChild<QWidget*>(ControlName(control.id));
        if ((!widget && !control.optional) || (widget && !widget->metaObject()->inherits(control.type))) {
            if (!widget)
                std::fprintf(stderr, "Dravik: dialog %d has no control %d\n", m_nTemplateId, control.id);
            else
                std::fprintf(stderr, "Dravik: control %d of dialog %d is a %s, not a %s\n", control.id,
                             m_nTemplateId, widget->metaObject()->className(), control.type->className());
            delete form;
            return false;
        }
        const QMetaObject*& type = declared[control.id];
        if (!type || control.type->inherits(type))
            type = control.type;
    }
    QMenuBar* menuBar = nullptr;
    if (m_nMenuId != 0) {
        menuBar = new QMenuBar(this);
        if (!LoadMenuResource(m_nMenuId, menuBar, [this](int id) { Dispatch(id); }, &m_menuActions, &error)) {
            std::fprintf(stderr, "Dravik: %s\n", qPrintable(error));
            delete menuBar;
            delete form;
            m_menuActions.clear();
            return false;
        }
        menuBar->setFont(form->font());
    }

    m_pForm = form;
    m_pMenuBar = menuBar;
    m_declared = std::move(declared);
    // Texts in labels come from outside as well (printer data, names): never read as markup.
    for (QLabel* label : form->findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    // Any change of the user's marks an edit modified until the program sets its text, an undo
    // back to that text included (the edit's own flag would drop it there).
    // What was said of a field is said of its text: a changed text is read and judged again.
    for (QLineEdit* edit : form->findChildren<QLineEdit*>()) {
        connect(edit, &QLineEdit::textEdited, edit, [edit] { edit->setModified(true); });
        connect(edit, &QLineEdit::textChanged, this, [this, edit] {
            for (const SField& field : m_fields) {
                if (field.control == edit) {
                    m_said.remove(field.id);
                    m_deferred.remove(field.id);
                    m_read.remove(field.id);
                }
            }
        });
    }
    setWindowTitle(form->windowTitle());
    setFont(form->font());
    form->setFixedSize(form->size());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (menuBar)
        layout->setMenuBar(menuBar);
    layout->addWidget(form);

    for (const int id : {IDOK, IDCANCEL}) {
        if (auto* button = qobject_cast<QAbstractButton*>(FindControl(id)))
            connect(button, &QAbstractButton::clicked, this, [this, id] { Dispatch(id); });
    }
    // Key and mouse presses and focus losses of the controls, wherever they are delivered.
    qApp->installEventFilter(this);
    m_bFiltering = true;
    return true;
}

int CFormDialog::DoModal()
{
    if (!CreateForm()) {
        ShowErrorMessage(MessageId::RequiredFileMissing);
        return -1;
    }
    m_bEnded = false;
    OnInitDialog();
    return m_bEnded ? result() : exec();
}

QWidget* CFormDialog::GetDlgItem(int id) const
{
    return IsDeclaredAs(id, &QWidget::staticMetaObject) ? FindControl(id) : nullptr;
}

QWidget* CFormDialog::FindControl(int id) const
{
    return m_pForm ? m_pForm->findChild<QWidget*>(ControlName(id)) : nullptr;
}

bool CFormDialog::IsDeclaredAs(int id, const QMetaObject* type, bool report) const
{
    if (!m_pForm)
        return false;
    const QMetaObject* declared = m_declared.value(id);
    if (declared && declared->inherits(type))
        return true;
    if (!report)
        return false;
    std::fprintf(stderr, "Dravik: dialog %d looks up control %d as a %s, which it does not declare as one\n",
                 m_nTemplateId, id, type->className());
    Q_ASSERT_X(false, "CFormDialog", "a control looked up that the dialog does not declare as that class");
    return false;
}

QRect CFormDialog::GetItemRect(int id) const
{
    const QWidget* item = GetDlgItem(id);
    return item ? QRect(item->mapTo(m_pForm, QPoint(0, 0)), item->size()) : QRect();
}

void CFormDialog::SetDlgItemText(int id, const QString& text)
{
    QWidget* item = GetDlgItem(id);
    if (auto* label = qobject_cast<QLabel*>(item)) {
        label->setTextFormat(Qt::PlainText);
        label->setProperty(kFullTextProperty, text);
        const int width = label->contentsRect().width();
        const QString shown = label->wordWrap() || width <= 0
                                  ? text
                                  : label->fontMetrics().elidedText(text, Qt::ElideMiddle, width);
        label->setText(shown);
        label->setToolTip(shown == text ? QString() : text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(item)) {
        // The field the user is in keeps what is selected in it (all of it after Tab), so that
        // what is typed next still replaces it.
        const bool focused = edit->hasFocus();
        const bool same = edit->text() == text;
        const bool allSelected = edit->hasSelectedText() && edit->selectedText() == edit->text();
        const int start = edit->selectionStart();
        const int length = edit->selectionLength();
        const int cursor = edit->cursorPosition();
        edit->setText(text);
        if (focused && allSelected)
            edit->selectAll();
        else if (focused && same && length > 0)
            edit->setSelection(start, length);
        else if (focused && same)
            edit->setCursorPosition(cursor);
    } else if (auto* button = qobject_cast<QAbstractButton*>(item)) {
        button->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(item)) {
        group->setTitle(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(item)) {
        if (combo->isEditable())
            combo->setEditText(text);
    }
}

QString CFormDialog::GetDlgItemText(int id) const
{
    QWidget* item = GetDlgItem(id);
    if (auto* label = qobject_cast<QLabel*>(item)) {
        const QVariant full = label->property(kFullTextProperty);
        return full.isValid() ? full.toString() : label->text();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(item))
        return edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(item))
        return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(item))
        return group->title();
    if (auto* combo = qobject_cast<QComboBox*>(item))
        return combo->currentText();
    return QString();
}

void CFormDialog::SelectField(QLineEdit* edit)
{
    if (!edit)
        return;
    if (m_pForm) {
        for (QLineEdit* other : m_pForm->findChildren<QLineEdit*>()) {
            if (other != edit)
                other->deselect();
        }
    }
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

void CFormDialog::SetReadOnly(int id, bool readOnly)
{
    auto* edit = GetDlgItemAs<QLineEdit>(id);
    if (!edit)
        return;
    edit->setReadOnly(readOnly);
    QPalette palette = QApplication::palette(edit);
    if (readOnly)
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    edit->setPalette(palette);
}

void CFormDialog::EndDialog(int result)
{
    m_bEnded = true;
    m_leftFields.clear();
    QDialog::done(result);
}

bool CFormDialog::UpdateData(bool saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(dx);
    return !dx.m_bFailed;
}

bool CFormDialog::PreTranslateMessage(QWidget*, QEvent*)
{
    return false;
}

void CFormDialog::OnCommand(int id, std::function<void()> handler)
{
    const bool connected = m_commands.count(id) != 0 || id == IDOK || id == IDCANCEL;
    m_commands[id] = std::move(handler);
    // A menu command has no button.
    if (connected || !Declares<QAbstractButton>(id))
        return;
    if (auto* button = GetDlgItemAs<QAbstractButton>(id))
        connect(button, &QAbstractButton::clicked, this, [this, id] { Dispatch(id); });
}

void CFormDialog::OnSelChange(int id, std::function<void()> handler)
{
    auto* combo = GetDlgItemAs<QComboBox>(id);
    if (!combo)
        return;
    connect(combo, &QComboBox::activated, this, [this, combo, handler = std::move(handler)](int index) {
        // The entry already chosen, picked again from the list: nothing changes.
        const auto before = m_choiceBefore.constFind(combo);
        const bool same = before != m_choiceBefore.constEnd() && before.value() == index;
        m_choiceBefore.remove(combo);
        if (!same)
            handler();
    });
}

void CFormDialog::OnKillFocus(int id, std::function<bool()> check)
{
    QWidget* item = GetDlgItem(id);
    if (!item)
        return;
    for (SField& field : m_fields) {
        if (field.id == id) {
            field.check = std::move(check);
            return;
        }
    }
    m_fields.append({id, item, std::move(check)});
}

bool CFormDialog::IsAway() const
{
    const QWidget* top = window();
    return top->isVisible() && !top->isActiveWindow();
}

bool CFormDialog::SayRefused(int id, int messageId, const QString& text)
{
    // Said already, and its text is the same: a read by changed rules says nothing more.
    if (m_bQuietForSaid && m_said.contains(id))
        return false;
    // A box would pull the user back from the other window: the field waits for the user's next
    // act here, where it is read again.
    if (IsAway()) {
        m_deferred.insert(id);
        return false;
    }
    m_deferred.remove(id);
    // Remembered before the box is up: a read while it shows says nothing more.
    m_said.insert(id);
    MessageService().ShowMessage(messageId, text, MessageBoxType::Ok);
    SelectField(GetDlgItemAs<QLineEdit>(id));
    return true;
}

bool CFormDialog::SayUnreadable(int id, int messageId)
{
    SayRefused(id, messageId, CResourceModule::LoadString(messageId));
    return false;
}

void CFormDialog::Dispatch(int id)
{
    // A command acts on what was typed; Cancel throws it away unread.
    if (id == IDCANCEL)
        m_leftFields.clear();
    else if (!ReadFields(id == IDOK ? ReadCause::Commit : ReadCause::Command))
        return;
    const auto it = m_commands.find(id);
    if (it != m_commands.end()) {
        // A copy: the handler may replace itself.
        const std::function<void()> handler = it->second;
        handler();
    } else if (id == IDOK) {
        OnOK();
    } else if (id == IDCANCEL) {
        OnCancel();
    }
}

void CFormDialog::accept()
{
    Dispatch(IDOK);
}

void CFormDialog::reject()
{
    Dispatch(IDCANCEL);
}

bool CFormDialog::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    // The window losing the focus reads what was typed, as leaving a field does; not to the box of a
    // read, which has said what it had to.
    if (widget && widget == window() && event->type() == QEvent::WindowDeactivate && !m_fields.isEmpty() &&
        !m_bReading && !m_bEnded)
        ReadFieldsLater(true);
    // The dialog's own controls: also those of a dialog shown inside another window (a page).
    if (!widget || (widget != this && !isAncestorOf(widget)))
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::Drop: {
        // What a list shows as the user starts to choose: picking it again is no change.
        if (const auto* combo = qobject_cast<const QComboBox*>(widget); combo && event->type() != QEvent::Drop)
            m_choiceBefore.insert(combo, combo->currentIndex());
        // Cancel throws what was typed away unread, so a field the user cannot get right never
        // keeps the dialog open.
        const bool cancel =
            (event->type() == QEvent::MouseButtonPress && widget == FindControl(IDCANCEL)) ||
            (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape);
        if (cancel)
            m_leftFields.clear();
        // Whatever the input starts acts on what was typed in the other fields.
        else if (!m_bReading && !ReadFields(ReadCause::Input, widget))
            return true;
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) &&
            PreTranslateMessage(widget, event))
            return true;
        break;
    }
    case QEvent::EnabledChange: {
        if (!widget->isEnabled()) {
            for (const SField& field : m_fields) {
                if (field.control == widget)
                    ShowHeldOfDisabledLater();
            }
        }
        break;
    }
    case QEvent::FocusOut: {
        // Read once the focus has moved on; a focus moved by a read starts no other. A menu or a
        // list opened over the field does not leave it: the focus comes back when it closes.
        if (m_bReading || m_bEnded || static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason ||
            QApplication::activePopupWidget())
            break;
        for (const SField& field : m_fields) {
            if (field.control == widget && !m_leftFields.contains(field.id)) {
                m_leftFields.append(field.id);
                ReadFieldsLater();
            }
        }
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void CFormDialog::ReadEditedFieldsAgain()
{
    ReadFields(ReadCause::Rules);
}

void CFormDialog::ReadFieldsLater(bool windowLeft)
{
    m_bWindowLeft = m_bWindowLeft || windowLeft;
    if (std::exchange(m_bReadQueued, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_bReadQueued = false;
        // Still away: the field the user is in is left too.
        const bool left = std::exchange(m_bWindowLeft, false) && !window()->isActiveWindow();
        ReadFields(left ? ReadCause::WindowLeft : ReadCause::Input);
    });
}

void CFormDialog::ShowHeldOfDisabledLater()
{
    // Controls are often disabled and enabled again within one handler: only the end state counts.
    if (std::exchange(m_bHeldQueued, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_bHeldQueued = false;
        ShowHeldOfDisabled();
    });
}

void CFormDialog::ShowHeldOfDisabled()
{
    for (const SField& field : m_fields) {
        if (field.control->isEnabled())
            continue;
        m_leftFields.removeAll(field.id);
        m_deferred.remove(field.id);
        m_said.remove(field.id);
        const auto* edit = qobject_cast<const QLineEdit*>(field.control);
        if (!edit || !edit->isModified())
            continue;
        const QString held = HeldText(field.id);
        if (!held.isNull())
            SetDlgItemText(field.id, held);
    }
}

bool CFormDialog::ReadFields(ReadCause cause, QWidget* target)
{
    if (m_bEnded)
        return false;
    // One read at a time; none while another window is modal over this one (a message box of a
    // read, a dialog opened from here): the fields wait for the next input.
    const QWidget* modal = QApplication::activeModalWidget();
    if (m_bReading || (modal && modal != window()))
        return true;
    const QList<int> left = std::exchange(m_leftFields, {});
    // The field the user is in: the window's, also while another window has the focus.
    const QWidget* focus = window()->focusWidget();
    m_bReading = true;
    bool passed = true;
    for (const SField& field : m_fields) {
        if (m_bEnded)
            break;
        QWidget* control = field.control;
        // A disabled field is no part of what the dialog takes.
        if (!control->isEnabled())
            continue;
        const bool focused = control == focus;
        const auto* edit = qobject_cast<QLineEdit*>(control);
        const bool edited = edit && edit->isModified();
        const bool rules = cause == ReadCause::Rules;
        // Read already, and its text has not changed since; by the same rules.
        if (edited && m_read.contains(field.id) && !rules)
            continue;
        const bool command = cause == ReadCause::Command || cause == ReadCause::Commit;
        // A field whose refusal waits for the user is read again as if just left.
        const bool waiting = m_deferred.contains(field.id);
        if (!edited && !waiting && !left.contains(field.id) && !(focused && command))
            continue;
        // The field an input goes to reacts to it itself, and the one the user is in is read when
        // the user leaves it (an input to the window around it is none of another control).
        if (cause == ReadCause::Input) {
            if (target && (control == target || control->isAncestorOf(target)))
                continue;
            if (focused && (!target || target->isAncestorOf(control)))
                continue;
        }
        const bool said = m_said.contains(field.id);
        if (said && cause != ReadCause::Commit && !rules)
            continue;
        m_bQuietForSaid = rules;
        const bool taken = field.check();
        m_bQuietForSaid = false;
        if (!taken) {
            passed = false;
            // Not said, the user being away or told before: the other fields are read all the same.
            if (m_deferred.contains(field.id) || (rules && said && m_said.contains(field.id)))
                continue;
            break;
        }
        if (edit && edit->isModified())
            m_read.insert(field.id);
    }
    m_bReading = false;
    return passed && !m_bEnded;
}
