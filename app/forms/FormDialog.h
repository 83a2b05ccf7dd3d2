#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <map>

class CFormDialog;
class QAction;
class QComboBox;
class QLineEdit;
class QMenuBar;

// A control that a dialog uses: its id and the widget class it must be or derive from. An optional
// one may be missing from the form (the dialog then does without it), but never of another class.
struct SRequiredControl
{
    int id;
    const QMetaObject* type;
    bool optional = false;
};

// The needed controls of these ids, each of class T.
template <class T>
QList<SRequiredControl> ControlsOf(const QList<int>& ids, bool optional = false)
{
    QList<SRequiredControl> controls;
    controls.reserve(ids.size());
    for (const int id : ids)
        controls.append({id, &T::staticMetaObject, optional});
    return controls;
}

// Controls of class T that the dialog does without when its form lacks them.
template <class T>
QList<SRequiredControl> OptionalControlsOf(const QList<int>& ids)
{
    return ControlsOf<T>(ids, true);
}

// What the data exchange of a dialog moves: controls to values when saving, values to controls
// otherwise. A failed read marks the exchange failed.
class CDataExchange
{
public:
    CDataExchange(CFormDialog* dialog, bool saveAndValidate) : m_pDlg(dialog), m_bSaveAndValidate(saveAndValidate) {}

    // A check box and 0 or 1.
    void Check(int id, int& value);
    // A group of radio buttons, the first with id and the others with the ids after it, and the
    // index of the chosen one (-1 for none).
    void Radio(int id, int& value);
    // The text of an edit, label, button or combo box.
    void Text(int id, QString& value);
    void Fail() { m_bFailed = true; }

    CFormDialog* const m_pDlg;
    const bool m_bSaveAndValidate;
    bool m_bFailed = false;
};

// The base of every dialog of the program. A dialog is a form of the language bundle
// (dialogs/<id>.ui, controls named "c<id>"), optionally with a menu (menus/<id>.xml) above it, shown
// modally at the form's fixed size. The base gives the dialogs what they expect of a dialog:
// - buttons 1 and 2 end it with IDOK (OnOK) and IDCANCEL (OnCancel), as do Enter on the default
//   button, Esc and the close box; PreTranslateMessage sees every key and mouse press first;
// - handlers for commands (buttons and menu items), selection changes and fields by control id;
// - fields, read by one rule: before anything but a field itself reacts (another control on any
//   input: key, mouse button, wheel, shortcut, drop; a command; the window losing the focus), every
//   field that the user edited or that the focus left is read, in the order the dialog named them.
//   A field the focus leaves is read once the focus has moved, so two fields that both fail cannot
//   take the focus from each other. A read that fails drops the input or command that started it;
//   the field the user is in is read for commands and when the window loses the focus. A field
//   said to be unreadable or refused stays quiet until its text changes, except at OK, which reads
//   it again with every other edited field; Cancel reads none. Nothing is said while the user is in
//   another window: a field that fails then is read again, and said, at the user's next act here.
//   A disabled field is never read nor said, and shows the value it holds;
// - a choice that does not change (the entry already chosen, picked again) runs no handler;
// - data exchange, and text that comes from outside (printer data, names, paths) shown as plain text;
// - an edit is modified (QLineEdit::isModified) from the user's first change of it (typed, pasted,
//   cut, dropped, undone) until the program sets its text: the dialogs read what the user edited,
//   whatever it shows, and keep the exact value of what they wrote.
// A form that is missing, lacks a control the dialog needs or has one it uses of another class is
// message 1305, never a crash.
class CFormDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDOK = 1;
    static constexpr int IDCANCEL = 2;

    explicit CFormDialog(int templateId, QWidget* parent = nullptr, int menuId = 0);
    ~CFormDialog() override;

    // Loads the form and runs the dialog: OnInitDialog, then the dialog's own loop until it ends.
    // The result of EndDialog; -1, after message 1305, when the form cannot be used.
    int DoModal();

    // Loads the form (and menu); false when either is missing or a needed control is absent or of
    // another class.
    bool CreateForm();

    int TemplateId() const { return m_nTemplateId; }
    // The loaded form: the dialog's client area (below the menu).
    QWidget* Form() const { return m_pForm; }
    QMenuBar* MenuBar() const { return m_pMenuBar; }
    QAction* MenuCommand(int id) const { return m_menuActions.value(id); }

    // The control of that id; null when the form lacks it. Only the controls that the dialog declares
    // (RequiredControls) are looked up, each as the class it was declared with or a base of it: what
    // the form was checked for is all a dialog can reach.
    QWidget* GetDlgItem(int id) const;
    template <class T> T* GetDlgItemAs(int id) const
    {
        return IsDeclaredAs(id, &T::staticMetaObject) ? qobject_cast<T*>(GetDlgItem(id)) : nullptr;
    }
    // Whether the dialog declares control id as a T (or a class derived from it).
    template <class T> bool Declares(int id) const { return IsDeclaredAs(id, &T::staticMetaObject, false); }
    // The control's rectangle in client (form) coordinates; empty when there is no such control.
    QRect GetItemRect(int id) const;
    // Sets a control's text, as plain text; nothing when the dialog has no such control. A label too
    // narrow for the text shows it shortened, with the whole text as its tool tip.
    void SetDlgItemText(int id, const QString& text);
    QString GetDlgItemText(int id) const;
    // Gives edit the focus with its whole text selected, and clears the selection of the dialog's
    // other edits: an edit that lost the focus to a message box keeps its selection otherwise, and
    // two fields would look chosen at once.
    void SelectField(QLineEdit* edit);
    // Makes edit id read-only or editable; a read-only edit shows the window's colour behind its
    // text, so the user sees that it cannot be changed.
    void SetReadOnly(int id, bool readOnly);

    void EndDialog(int result);
    bool IsEnded() const { return m_bEnded; }
    bool UpdateData(bool saveAndValidate = true);

protected:
    // The controls the dialog uses and their classes; a form without one of them, or with one of
    // another class, is refused.
    virtual QList<SRequiredControl> RequiredControls() const { return {}; }
    // After the form is loaded and before the dialog shows; a dialog ended here is never shown.
    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    virtual void DoDataExchange(CDataExchange&) {}
    // Every key press and mouse press on the dialog's controls comes here first; true swallows it.
    virtual bool PreTranslateMessage(QWidget* target, QEvent* event);

    // Runs handler when the button or menu item id is chosen (replacing the default of 1 and 2).
    void OnCommand(int id, std::function<void()> handler);
    // Runs handler when the user picks another entry of combo box id.
    void OnSelChange(int id, std::function<void()> handler);
    // Makes control id a field, read by check (see the class comment); fields are read in the order
    // they are named here. A check that fails (false) has said why and put the focus where it wants it.
    void OnKillFocus(int id, std::function<bool()> check);
    // Says why field id is refused (message messageId with text), gives it the focus with its text
    // selected and remembers it as said until its text changes. While the user is in another
    // window nothing is said and nothing moves: the field is read again at the user's next act in
    // this one. Whether it was said now.
    bool SayRefused(int id, int messageId, const QString& text);
    // SayRefused with the text of message messageId; false, for the checks.
    bool SayUnreadable(int id, int messageId);
    // Whether field id was said to be refused, or waits to be, and its text has not changed since.
    bool IsSaid(int id) const { return m_said.contains(id) || m_deferred.contains(id); }
    // The rules the fields are judged by changed (a choice they depend on, such as a tool's type):
    // every field the user edited is read again now, by the new rules, also one said to be refused.
    // One refused again is not said again until its text changes (OK says it, as ever).
    void ReadEditedFieldsAgain();
    // Whether the user is in another window: this one is shown and not active.
    bool IsAway() const;
    // The text that field id shows for the value the dialog holds; null when it holds none. A field
    // that is disabled while it holds what the user typed shows this.
    virtual QString HeldText(int) const { return QString(); }

    void accept() override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether control id is declared as type or a class derived from it; a lookup that is not is a
    // fault of the program, reported.
    bool IsDeclaredAs(int id, const QMetaObject* type, bool report = true) const;
    // The form's control of that id, declared or not: the base's own look at buttons 1 and 2.
    QWidget* FindControl(int id) const;
    void Dispatch(int id);
    // What a read of the fields is for.
    enum class ReadCause
    {
        Input,      // an input to another control than the field, the focus moved
        WindowLeft, // the window lost the focus: the field the user is in is read too
        Command,    // a command: the field the user is in is read too
        Commit,  // OK: also fields said to be unreadable are read, and said again
        Rules,   // the rules changed: the edited fields are read again, those said before quietly
    };
    // Reads the fields by the rule of the class comment; target is the control an input goes to.
    // False when a read failed.
    bool ReadFields(ReadCause cause, QWidget* target = nullptr);
    // Reads the fields once the current event is over; windowLeft: because the window lost the focus.
    void ReadFieldsLater(bool windowLeft = false);
    // Once the current event is over, every disabled field shows the value the dialog holds in
    // place of what the user typed, which is never read.
    void ShowHeldOfDisabledLater();
    void ShowHeldOfDisabled();

    struct SField
    {
        int id;
        QWidget* control;
        std::function<bool()> check;
    };

    const int m_nTemplateId;
    const int m_nMenuId;
    QWidget* m_pForm = nullptr;
    QMenuBar* m_pMenuBar = nullptr;
    QHash<int, QAction*> m_menuActions;
    // The declared controls and their most derived declared class.
    QHash<int, const QMetaObject*> m_declared;
    std::map<int, std::function<void()>> m_commands;
    QList<SField> m_fields;
    // The fields the focus left since they were last read.
    QList<int> m_leftFields;
    // The fields said to be unreadable or refused, those whose refusal waits for the user to come
    // back, and those read, until their text changes.
    QSet<int> m_said;
    QSet<int> m_deferred;
    QSet<int> m_read;
    // The entry each combo box showed when the user's last input to it began.
    QHash<const QComboBox*, int> m_choiceBefore;
    bool m_bHeldQueued = false;
    bool m_bReading = false;
    // A read by changed rules: a field said before is not said again.
    bool m_bQuietForSaid = false;
    bool m_bReadQueued = false;
    bool m_bWindowLeft = false;
    bool m_bEnded = false;
    bool m_bFiltering = false;
};
