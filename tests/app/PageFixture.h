#pragma once

#include "app/pages/LeftDlgView.h"
#include "app/pages/MillingSheet.h"
#include "app/pages/ShapePage.h"
#include "app/shell/FenwaDlg.h"
#include "common/Constants.h"
#include "common/ResourceModule.h"
#include "operations/AbstractParamManager.h"
#include "operations/MillingFactory.h"
#include "tests/app/AppFixture.h"
#include "tests/support/RecordingCanvas.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <functional>

inline void PrintTo(const CVector& v, std::ostream* os)
{
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

// A canvas that keeps the last picture drawn on it.
class CImageKeepingCanvas : public CRecordingCanvas
{
public:
    void DrawImage(const QPoint& topLeft, const QImage& image, const QRect& source) override
    {
        CRecordingCanvas::DrawImage(topLeft, image, source);
        last = image;
    }
    QImage last;
};

// The main window with its six shape pages on a Tobrin queue "Mill", in millimetres.
class PageTest : public AppTest
{
public:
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
            // Focus goes only to the active window.
            shown.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&shown, STATE_WAIT_MS));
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

    // The picture the current shape's preview draws under its labels.
    static QImage PreviewPicture(CFenwaDlg& main)
    {
        CImageKeepingCanvas canvas;
        main.m_pFactory->DrawPreview(canvas, main.m_rcPreview);
        return canvas.last.convertToFormat(QImage::Format_RGB32);
    }
    // Which of the bundle's preview bitmaps (1700-1741) the current shape's preview draws, for the
    // messages of failed checks ("1700 1704": two pictures are alike); empty for none.
    static QString PreviewPictureIds(CFenwaDlg& main)
    {
        // Decoded once for each bundle.
        static QHash<QString, QImage> bitmaps;
        const QImage drawn = PreviewPicture(main);
        QStringList ids;
        for (int id = 1700; id <= 1741; ++id) {
            const QString path = CResourceModule::ResourcePath(QStringLiteral("bitmaps/%1.png").arg(id));
            const QString key = CResourceModule::GetPath() + path;
            if (!bitmaps.contains(key))
                bitmaps.insert(key, QImage(path).convertToFormat(QImage::Format_RGB32));
            const QImage& bitmap = bitmaps[key];
            if (!bitmap.isNull() && bitmap == drawn)
                ids << QString::number(id);
        }
        return ids.join(QLatin1Char(' '));
    }
    // Whether the current shape's preview draws bitmap id.
    static bool PreviewShows(CFenwaDlg& main, int id)
    {
        return PreviewPictureIds(main).split(QLatin1Char(' ')).contains(QString::number(id));
    }

    // What the factory's parameter record receives from page.
    static CAbstractParamManager Record(CShapePage* page)
    {
        CAbstractParamManager record;
        page->FillParamManager(record);
        return record;
    }
};
