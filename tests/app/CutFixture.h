#pragma once

#include "app/cut/CalcMillParamDlg.h"
#include "app/cut/FileChooser.h"
#include "app/shell/FenwaApp.h"
#include "common/Constants.h"
#include "libraries/DataFolder.h"
#include "libraries/LibraryManager.h"
#include "operations/AbstractParamManager.h"
#include "operations/ConfirmationService.h"
#include "operations/MillingFactory.h"
#include "operations/pocket/PocketFactory.h"
#include "tests/app/AppFixture.h"
#include "tests/support/AnsweringConfirmation.h"
#include "tests/support/FakeMillingPage.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <vector>

// Answers the save-file question with answer (empty: cancelled) and keeps what it was asked.
class CScriptedFileChooser : public IFileChooser
{
public:
    CScriptedFileChooser() : m_previous(SetFileChooser(this)) {}
    ~CScriptedFileChooser() override { SetFileChooser(m_previous); }
    CScriptedFileChooser(const CScriptedFileChooser&) = delete;
    CScriptedFileChooser& operator=(const CScriptedFileChooser&) = delete;

    bool ChooseSaveFile(QWidget*, const SaveFileRequest& request, QString* path) override
    {
        requests.push_back(request);
        if (answer.isEmpty())
            return false;
        *path = answer;
        return true;
    }

    QString answer;
    std::vector<SaveFileRequest> requests;

private:
    IFileChooser* m_previous;
};

// The cut dialog on the shipped profiles of a machine whose queue the test chooses; the save-file
// question is answered by a script, the depth question refused unless a test says otherwise.
class CutDialogTest : public AppTest
{
protected:
    using Dlg = CCalcMillParamDlg;

    // Makes a queue of driver the machine: its binding (the fake control libraries for Halvo and
    // Vesko) and the profiles of the data folder, with the user files written so far.
    void UseMachine(const QString& name, const QString& driver, const QString& deviceUri = QString())
    {
        AddQueue(name, driver, QString(), deviceUri);
        LoadMachine(name, driver);
    }
    // The same for a queue already added, from a fresh binding and fresh profiles.
    void LoadMachine(const QString& name, const QString& driver)
    {
        CRemoteControlDLLMap::ResetInstance();
        CLibraryManager::ResetInstance();
        prefs->SetSelectDevice(name);
        CRemoteControlDLLMap* map = CRemoteControlDLLMap::GetInstance();
        map->SetCurrentModel(driver);
        int error = 0;
        ASSERT_TRUE(map->Load(&error)) << error;
        QString folder;
        ASSERT_TRUE(CDataFolder().GetPath(QStringLiteral("Dravik"), folder));
        CFenwaApp app;
        ASSERT_TRUE(app.LoadLibraries(folder));
        ASSERT_NE(CLibraryManager::GetInstance()->GetCurrentMachine(), nullptr);
    }

    QString UserFolder() const { return DataFolder() + QStringLiteral("/User"); }

    // A tool profile in the user folder, loaded by the next UseMachine.
    void WriteUserTool(const QString& name, int toolID, int type, double diameter, double effectLength = 18.0,
                       int show = 1, double angle = 0.0)
    {
        QDir().mkpath(UserFolder());
        QFile file(UserFolder() + QStringLiteral("/tol_") + name + QStringLiteral(".xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ToolProfile>"
                                  "<LibraryVersion>1.0</LibraryVersion><ToolName>%1</ToolName><ToolID>%2</ToolID>"
                                  "<ToolType>%3</ToolType><Diameter>%4</Diameter><BladeLength>10.00</BladeLength>"
                                  "<EffectLength>%5</EffectLength><Flute>2</Flute><RadiusWidth>0.20</RadiusWidth>"
                                  "<RadiusAngle>%7</RadiusAngle><ToolShow>%6</ToolShow>"
                                  "<DrillSpeed_Tobrin>0.00</DrillSpeed_Tobrin></ToolProfile>\n")
                       .arg(name)
                       .arg(toolID)
                       .arg(type)
                       .arg(diameter, 0, 'f', 3)
                       .arg(effectLength, 0, 'f', 2)
                       .arg(show)
                       .arg(angle, 0, 'f', 2)
                       .toUtf8());
    }

    // The pocket's factory with a 40 x 30 rectangle, 2 deep; chamfering its edge takes chamfer tools,
    // cutting its corners only leaves the roughing fields unused.
    static CMillingFactory* Pocket(bool chamferEdge = false, bool cornersOnly = false, double depth = 2)
    {
        CFakeMillingPage::Values v;
        v.shapeSpec = 1306;
        v.start = CVector(10, 10);
        v.end = CVector(50, 40);
        v.size = CVector(40, 30);
        v.shapeType = ShapeType::Rectangle;
        v.depth = depth;
        v.toolUpHeight = 2;
        v.chamferEdge = chamferEdge;
        v.cornersOnly = cornersOnly;
        v.chamferWidth = 1;
        CFakeMillingPage page(v);
        CMillingFactory* factory = CPocketFactory::GetInstance();
        factory->GetParamFromPage(&page);
        return factory;
    }

    // Runs the cut dialog for factory; act runs on it once it is shown and active. What act leaves
    // open is cancelled. The dialog's result.
    int RunCutDialog(CMillingFactory* factory, const std::function<void(Dlg&)>& act)
    {
        Dlg dialog(prefs->GetSelectDevice(), factory);
        bool acted = false;
        const TWhenShown<Dlg> acting([&](Dlg& shown) {
            shown.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&shown, STATE_WAIT_MS));
            act(shown);
            acted = true;
            if (!shown.IsEnded())
                shown.EndDialog(Dlg::IDCANCEL);
        }, 20000, false);
        const int result = dialog.DoModal();
        m_dialogShown = acted;
        return result;
    }

    static QLineEdit* Edit(Dlg& dialog, int id) { return dialog.GetDlgItemAs<QLineEdit>(id); }
    static QComboBox* Combo(Dlg& dialog, int id) { return dialog.GetDlgItemAs<QComboBox>(id); }
    static QStringList Items(Dlg& dialog, int id)
    {
        QStringList items;
        for (int i = 0; i < Combo(dialog, id)->count(); ++i)
            items << Combo(dialog, id)->itemText(i);
        return items;
    }
    // Types text over what field id shows, as the user does.
    static void Type(Dlg& dialog, int id, const QString& text)
    {
        QLineEdit* edit = Edit(dialog, id);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Puts text over what field id holds as a paste does, without moving the focus.
    static void Overwrite(Dlg& dialog, int id, const QString& text)
    {
        QLineEdit* edit = Edit(dialog, id);
        edit->selectAll();
        edit->insert(text);
    }
    // Leaves the focused field with Tab and lets its check run.
    static void Leave(Dlg& dialog)
    {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, Qt::Key_Tab);
        ServePendingEvents();
    }
    static void Click(Dlg& dialog, int id)
    {
        auto* button = dialog.GetDlgItemAs<QAbstractButton>(id);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
        ServePendingEvents();
    }
    // Chooses entry text of combo box id as the user does.
    static void Choose(Dlg& dialog, int id, const QString& text)
    {
        QComboBox* combo = Combo(dialog, id);
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    bool m_dialogShown = false;
    CScriptedFileChooser files;
    CAnsweringConfirmation depths{false};
};
