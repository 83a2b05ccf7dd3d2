#pragma once

#include "app/shell/FenwaDlg.h"
#include "app/shell/MessageBoxService.h"
#include "app/shell/QtTranslations.h"
#include "binding/ControlLibraryBinding.h"
#include "binding/RemoteControlDLLMap.h"
#include "common/MessageIds.h"
#include "common/ResourceModule.h"
#include "libraries/LibraryManager.h"
#include "libraries/PreferenceInfo.h"
#include "libraries/ProfileSection.h"
#include "tests/binding/FakeLibraries.h"
#include "tests/libraries/ProfileFixture.h"
#include "tests/support/GuiApplication.h"
#include "tests/support/LanguageBundle.h"
#include "tests/support/PrivateScheduler.h"
#include "tests/support/RecordingMessageService.h"
#include "tests/support/StateWait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <functional>

// The process's QApplication, made on first use (windows need one); it lives until the process ends.
inline void EnsureWidgetApplication()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "app_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    // Also brings in the shared test set-up of text drawing.
    EnsureGuiApplication();
}

// Saves a picture of widget as screenshots/<language>/<name>.png in the build folder, for review.
inline void SaveScreenshot(QWidget& widget, int languageId, const QString& name)
{
    const QString folder = QStringLiteral(DRAVIK_SCREENSHOT_DIR "/%1").arg(languageId);
    QDir().mkpath(folder);
    EXPECT_TRUE(widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
}

// While it lives, runs action once on the first visible window of type T that appears. A window
// that does not appear within timeoutMs fails the test (unless it need not appear) and the windows
// are closed, so nothing hangs. One that need not appear is still watched for that long, so a
// window that should not have come is ended and seen.
template <class T>
class TWhenShown
{
public:
    explicit TWhenShown(std::function<void(T&)> action, int timeoutMs = STATE_WAIT_MS, bool mustAppear = true)
        : m_action(std::move(action)), m_deadline(timeoutMs), m_bMustAppear(mustAppear)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(10);
    }
    TWhenShown(const TWhenShown&) = delete;
    TWhenShown& operator=(const TWhenShown&) = delete;

    bool Happened() const { return m_happened; }

private:
    void Poll()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* shown = dynamic_cast<T*>(window); shown && shown->isVisible()) {
                m_timer.stop();
                m_happened = true;
                m_action(*shown);
                return;
            }
        }
        if (m_deadline.hasExpired()) {
            m_timer.stop();
            if (m_bMustAppear) {
                ADD_FAILURE() << "the expected window did not appear";
                QApplication::closeAllWindows();
            }
        }
    }

    std::function<void(T&)> m_action;
    QDeadlineTimer m_deadline;
    bool m_bMustAppear;
    QTimer m_timer;
    bool m_happened = false;
};

// Turns the mouse wheel one notch over widget as the user does (a combo box takes the focus and
// moves its choice): up for the entry above, else the one below.
inline void Wheel(QWidget* widget, bool up)
{
    const QPointF local = QRectF(widget->rect()).center();
    QWheelEvent wheel(local, widget->mapToGlobal(local), QPoint(), QPoint(0, up ? 120 : -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(widget, &wheel);
    ServePendingEvents();
}

// Moves the mouse over widget to pos with no button held, as the user does; the move has reached
// the widget and its event filters, and what it started has happened, when this returns.
inline void MoveMouse(QWidget* widget, const QPoint& pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&move);
    QApplication::instance()->notify(widget, &move);
    ServePendingEvents();
}

// The user goes to another program and comes back: another window takes the focus from window, as
// another program's does when the user clicks it (offscreen, a window of the program's own, which
// a modal window lets through), the events of that are served, meanwhile runs there, and window is
// then active again with the events of that served. A message box is itself a window: one that
// comes up takes the focus as it would from the other program.
inline void VisitAnotherWindow(QWidget* window, const std::function<void()>& meanwhile = {})
{
    {
        QWidget other(window, Qt::Window);
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&other, STATE_WAIT_MS));
        // The reads the window's losing the focus starts, and the repaints of that.
        ServePendingEvents();
        if (meanwhile)
            meanwhile();
    }
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window, STATE_WAIT_MS));
    ServePendingEvents();
}

// The line edits inside window that show selected text, by object name.
inline QStringList SelectedEdits(const QWidget* window)
{
    QStringList names;
    for (const QLineEdit* edit : window->findChildren<QLineEdit*>()) {
        if (edit->hasSelectedText())
            names << edit->objectName();
    }
    return names;
}

// Types each unreadable text over field ("abc", then nothing at all) and leaves it with leave:
// each gives one message 61713, with the focus back in field, its text selected and no other edit
// of window selected.
inline void ExpectEachUnreadableTextSaidOnce(const QWidget* window, QLineEdit* field,
                                             const CRecordingMessageService& boxes, const std::function<void()>& leave)
{
    for (const char* typed : {"abc", ""}) {
        SCOPED_TRACE(typed);
        const size_t before = boxes.messages.size();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        if (*typed)
            QTest::keyClicks(field, QString::fromLatin1(typed));
        else
            QTest::keyClick(field, Qt::Key_Backspace);
        leave();
        ASSERT_TRUE(WaitUntil([&] { return boxes.messages.size() > before && field->hasFocus(); }));
        ServePendingEvents();
        EXPECT_EQ(boxes.messages.size(), before + 1);
        EXPECT_EQ(boxes.Ids().back(), MessageId::EnterNumber);
        EXPECT_TRUE(field->hasFocus());
        EXPECT_EQ(field->text(), QString::fromLatin1(typed));
        EXPECT_EQ(field->selectedText(), field->text());
        EXPECT_EQ(SelectedEdits(window), *typed ? QStringList{field->objectName()} : QStringList{});
    }
}

// How the user changes a field that shows a value, for the tables of the rule that a field is read
// when the user edited it, whatever it shows.
enum class UserEdit
{
    None,
    Retyped,         // its text selected and typed over
    TypedThenUndone, // typed over, then undone back to what it showed
    Pasted,          // its text selected and the clipboard pasted over it
};

inline const char* EditName(UserEdit edit)
{
    static const char* const names[] = {"untouched", "retyped", "typed then undone", "pasted"};
    return names[static_cast<int>(edit)];
}

// Does edit to field with text, as the user does from the keyboard; the focus stays in the field.
inline void EditAsUser(QLineEdit* field, UserEdit edit, const QString& text)
{
    if (edit == UserEdit::None)
        return;
    field->setFocus();
    // By key: the checks that the focus move started run before it, as before any key.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    const QString before = field->text();
    if (edit == UserEdit::Pasted) {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    } else {
        QTest::keyClicks(field, text);
    }
    EXPECT_EQ(field->text(), text);
    if (edit == UserEdit::TypedThenUndone) {
        for (int i = 0; i < 10 && field->text() != before; ++i)
            QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(field->text(), before);
    }
}

// Shows every message in the program's own box, which takes the focus from the window as it does
// for the user, and closes it with OK once it is up; the window it came from is then active again,
// as a window manager makes it. Keeps each message as the recorder does.
class CClosingMessageBoxes : public CRecordingMessageService
{
public:
    int ShowMessage(int id, const QString& text, unsigned type) override
    {
        CRecordingMessageService::ShowMessage(id, text, type);
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&closer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && box->isVisible()) {
                closer.stop();
                QTest::keyClick(box, Qt::Key_Return);
            }
        });
        closer.start(10);
        QWidget* window = QApplication::activeWindow();
        const int result = CMessageBoxService().ShowMessage(id, text, type);
        // After the box's caller has gone on, as the window manager's word comes.
        if (window)
            QTimer::singleShot(0, window, [window] { window->activateWindow(); });
        return result;
    }
};

// A start of the program in a world of its own: a settings file, a data folder, the built language
// bundles, fake control libraries, a private print scheduler and a recorder of the messages.
class AppTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureWidgetApplication();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(scheduler.Start()) << scheduler.Error().toStdString();
        ResetProgram();
        CProfileSection::SetStoreFile(Store());
        prefs->SetLibraryFolder(BuildBinDir());
        prefs->SetUserLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        ResetProgram();
        CProfileSection::SetStoreFile(QString());
    }

    static void ResetProgram()
    {
        CRemoteControlDLLMap::ResetInstance();
        CLibraryManager::ResetInstance();
        CPreferenceInfo::GetInstance()->Reset();
        CResourceModule::Unload();
        LoadQtTranslations(0);
    }

    // Runs the main window; act runs on it once it is shown and must end it. The window's result.
    static int RunMainWindow(const std::function<void(CFenwaDlg&)>& act)
    {
        CFenwaDlg main;
        const TWhenShown<CFenwaDlg> acting(act);
        return main.DoModal();
    }

    QString Store() const { return dir.filePath(QStringLiteral("Dravik.ini")); }
    QString DataFolder() const { return dir.filePath(QStringLiteral("data/Mevorn Corporation/Dravik")); }
    QVariant Stored(const QString& key) const
    {
        QSettings settings(Store(), QSettings::IniFormat);
        return settings.value(QStringLiteral("Settings/") + key);
    }
    void StoreSetting(const QString& key, const QVariant& value) const
    {
        QSettings settings(Store(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Settings/") + key, value);
    }

    // A queue of a machine model; its jobs are captured.
    void AddQueue(const QString& name, const QString& driver, const QString& comment = QString(),
                  const QString& deviceUri = QString())
    {
        ASSERT_TRUE(scheduler.AddQueue(name, scheduler.PpdWithDriverName(driver), comment, deviceUri))
            << scheduler.Error().toStdString();
    }

    QTemporaryDir dir;
    CPrivateScheduler scheduler;
    CEnvironmentGuard dataHome{"XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8()};
    CFakeLibraryScope fakes{QStringLiteral("good")};
    CRecordingMessageService messages;
    CPreferenceInfo* prefs = CPreferenceInfo::GetInstance();
};
