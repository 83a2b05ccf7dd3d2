#pragma once

#include "app/FenwaDlg.h"
#include "app/LeftDlgView.h"
#include "app/MillingSheet.h"
#include "app/ShapePage.h"
#include "common/Constants.h"
#include "tests/app/AppFixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <functional>

// The main window with its six shape pages on a Tobrin queue "Mill", in millimetres.
class PageTest : public AppTest
{
protected:
    enum PageIndex { Pocket, CutOut, Chamfer, Line, Hole, Surface };

    void SetUp() override
    {
        AppTest::SetUp();
        AddQueue(QStringLiteral("Mill"), DEVICE_NAME_TOBRIN);
        prefs->SetSelectDevice(QStringLiteral("Mill"));
    }

    // Runs the main window; act runs on it once it is shown, and the window is closed after it.
    static void WithMainWindow(const std::function<void(CFenwaDlg&)>& act)
    {
        bool acted = false;
        RunMainWindow([&](CFenwaDlg& shown) {
            act(shown);
            acted = true;
            shown.close();
        });
        EXPECT_TRUE(acted);
    }

    static CMillingSheet* Sheet(CFenwaDlg& main) { return main.GetLeftView()->GetSheet(); }

    // Shows page index and returns it as its class.
    template <class TPage>
    static TPage* ShowPage(CFenwaDlg& main, int index)
    {
        Sheet(main)->SetActivePage(index);
        return dynamic_cast<TPage*>(Sheet(main)->GetActivePage());
    }

    static QLineEdit* Edit(CShapePage* page, int id) { return page->GetDlgItemAs<QLineEdit>(id); }
    static QString Text(CShapePage* page, int id) { return page->GetDlgItemText(id); }
    static bool Enabled(CShapePage* page, int id) { return page->GetDlgItem(id)->isEnabled(); }

    // Types text into edit id as the user does: selects what it shows and types over it.
    static void Type(CShapePage* page, int id, const QString& text)
    {
        QLineEdit* edit = Edit(page, id);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    // Clicks a button near its left end, where a check box or radio button has its box.
    static void Click(CShapePage* page, int id)
    {
        auto* button = page->GetDlgItemAs<QAbstractButton>(id);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }

    // Chooses the entry of combo box id that stands for string stringId, by keyboard.
    static void Choose(CShapePage* page, int id, int stringId)
    {
        auto* combo = page->GetDlgItemAs<QComboBox>(id);
        const int target = combo->findData(stringId);
        ASSERT_GE(target, 0) << stringId;
        combo->setFocus();
        // Every step is a choice of the user's, the last one that of the target.
        if (combo->currentIndex() == target)
            QTest::keyClick(combo, target > 0 ? Qt::Key_Up : Qt::Key_Down);
        while (combo->currentIndex() > target)
            QTest::keyClick(combo, Qt::Key_Up);
        while (combo->currentIndex() < target)
            QTest::keyClick(combo, Qt::Key_Down);
        EXPECT_EQ(page->ComboSelection(id), stringId);
    }

    // Sets the values bound to the edits (mm) and shows them, as if typed and read.
    static void SetValues(CShapePage* page, std::initializer_list<std::pair<int, double>> values)
    {
        for (const auto& [id, value] : values)
            page->FieldValue(id) = value;
        page->UpdateDisplay();
    }

    // Lets the window repaint what was invalidated.
    static void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};
