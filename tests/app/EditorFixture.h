#pragma once

#include "common/Constants.h"
#include "common/ResourceModule.h"
#include "libraries/DataFolder.h"
#include "libraries/LibraryManager.h"
#include "libraries/MaterialLib.h"
#include "libraries/MillParamLib.h"
#include "libraries/PreferenceInfo.h"
#include "tests/app/AppFixture.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include <map>

// Drops text at the start of edit, as a drag from another program does; the focus stays where
// it is.
inline void Drop(QWidget* widget, const QString& text)
{
    auto* edit = qobject_cast<QLineEdit*>(widget);
    ASSERT_NE(edit, nullptr);
    edit->deselect();
    QMimeData data;
    data.setText(text);
    const QPoint at(1, edit->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &drop);
    ServePendingEvents();
}

// The editors over a data folder of their own: the shipped profiles as "Lib", an empty "User", the
// library manager loaded from it for the Tobrin machine, a language bundle, and a recorder of the
// messages.
class EditorTest : public testing::Test
{
protected:
    using Files = std::map<QString, QByteArray>;

    void SetUp() override
    {
        EnsureWidgetApplication();
        ASSERT_TRUE(dir.isValid());
        CLibraryManager::ResetInstance();
        prefs->Reset();
        ASSERT_TRUE(CResourceModule::Load(BuildBinDir() + QStringLiteral("/%1.dll").arg(Language())));
        ASSERT_TRUE(CDataFolder().GetPath(QStringLiteral("Dravik"), data));
        Reload();
    }
    void TearDown() override
    {
        CLibraryManager::ResetInstance();
        prefs->Reset();
        CResourceModule::Unload();
    }

    virtual int Language() const { return 1033; }

    // Loads the data folder again, as a new start of the program would.
    void Reload()
    {
        libraries()->SelectMachineByDriver(DEVICE_NAME_TOBRIN);
        ASSERT_TRUE(libraries()->LoadLibraries(data));
    }

    static CLibraryManager* libraries() { return CLibraryManager::GetInstance(); }
    QString User() const { return data + QStringLiteral("/User"); }

    // Every file of "User" with its bytes.
    Files UserFiles() const
    {
        Files files;
        for (const QString& name : QDir(User()).entryList(QDir::Files)) {
            QFile file(User() + QLatin1Char('/') + name);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
            files[name] = file.readAll();
        }
        return files;
    }

    // The names of files that are new, gone or different in after.
    static QStringList ChangedFiles(const Files& before, const Files& after)
    {
        QStringList changed;
        for (const auto& [name, bytes] : after) {
            const auto old = before.find(name);
            if (old == before.end() || old->second != bytes)
                changed << name;
        }
        for (const auto& [name, bytes] : before) {
            if (!after.contains(name))
                changed << name;
        }
        changed.sort();
        return changed;
    }

    // The keys of the current machine's saved cutting conditions, in order.
    static QStringList ConditionKeys()
    {
        QStringList keys;
        if (const CMillParamLib* lib = libraries()->GetCurrentMillParamLib()) {
            for (const auto& [key, param] : lib->GetParamMap())
                keys << key;
        }
        return keys;
    }

    static tagMILLPARAM Conditions(int spindle)
    {
        return {{spindle, 600.0, 120.0, 1.0, 0.5, 0.2, 0.0}, {spindle, 400.0, 100.0, 0.5, 0.25, 0.0, 0.0}};
    }

    // Puts files back as all of "User" and loads it, as for a new start; clears the messages.
    void RestoreUser(const Files& files)
    {
        for (const QString& name : QDir(User()).entryList(QDir::Files))
            ASSERT_TRUE(QFile::remove(User() + QLatin1Char('/') + name));
        for (const auto& [name, bytes] : files) {
            QFile file(User() + QLatin1Char('/') + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        Reload();
        messages.messages.clear();
    }

    // "User" as a plain file, so nothing can be written into it; the folder moves aside.
    void MakeUserUnwritable()
    {
        ASSERT_TRUE(QDir().rename(User(), User() + QStringLiteral(".aside")));
        QFile blocker(User());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }

    static void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

    // Makes a dialog the active window, as the user's would be, so the focus moves as it does there.
    static void Activate(QWidget& dialog)
    {
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog, STATE_WAIT_MS));
    }

    // Types text into an edit in place of what it holds and moves the focus on, so the edit's
    // focus-loss check runs.
    static void TypeAndLeave(QWidget* edit, const QString& text)
    {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
        ServePendingEvents();
    }

    // Pastes text over what an edit holds and moves the focus on: what cannot be typed (controls,
    // non-characters) still arrives this way.
    static void PasteAndLeave(QWidget* widget, const QString& text)
    {
        auto* edit = qobject_cast<QLineEdit*>(widget);
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->selectAll();
        edit->insert(text);
        ASSERT_EQ(edit->text(), text);
        QTest::keyClick(edit, Qt::Key_Tab);
        ServePendingEvents();
    }

    QTemporaryDir dir;
    CEnvironmentGuard dataHome{"XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8()};
    CRecordingMessageService messages;
    CPreferenceInfo* prefs = CPreferenceInfo::GetInstance();
    QString data;
};
