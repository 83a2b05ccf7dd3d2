#include "app/editors/BmpListCtrl.h"
#include "tests/app/AppFixture.h"

#include <QSignalSpy>
#include <QTest>

namespace {

class BmpListCtrlTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureWidgetApplication();
        ASSERT_TRUE(bundle.loaded);
        list = std::make_unique<CBmpListCtrl>(BMP_STATE_UNCHECKED, BMP_STATE_CHECKED);
        list->resize(220, 140);
        EXPECT_EQ(list->AddItem(QStringLiteral("Shown"), QColor(), BMP_SHIPPED_ROW, 2), 0);
        EXPECT_EQ(list->AddItem(QStringLiteral("Hidden"), QColor(), BMP_USER_ROW, 1), 1);
        EXPECT_EQ(list->AddItem(QStringLiteral("No check"), QColor(), BMP_USER_ROW, 0), 2);
        list->SetCurSel(1);
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get(), STATE_WAIT_MS));
    }

    // The middle of a row's check picture, and a point on its text.
    QPoint Check(int row) const { return list->visualItemRect(list->item(row)).topLeft() + QPoint(12, 13); }
    QPoint Text(int row) const { return list->visualItemRect(list->item(row)).topLeft() + QPoint(80, 13); }
    void ClickAt(const QPoint& point) { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, point); }

    std::vector<int> States() const { return {list->GetItemState(0), list->GetItemState(1), list->GetItemState(2)}; }

    CLanguageBundleGuard bundle{1033};
    std::unique_ptr<CBmpListCtrl> list;
};

TEST_F(BmpListCtrlTest, AClickOnTheCheckTogglesItAndSelectsTheRow)
{
    QSignalSpy changes(list.get(), &CBmpListCtrl::SelChange);
    // Adding and selecting from the program tells nothing.
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(list->StateBitmapSize(1), QSize(24, 26));

    ClickAt(Check(0));
    EXPECT_EQ(States(), (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(list->GetCurSel(), 0);
    EXPECT_EQ(list->m_bStateToggled, 1);
    EXPECT_EQ(changes.count(), 1);

    // On the text: selected, not toggled.
    ClickAt(Text(1));
    EXPECT_EQ(States(), (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(list->GetCurSel(), 1);
    EXPECT_EQ(list->m_bStateToggled, 0);
    EXPECT_EQ(changes.count(), 2);

    // The check of the row already selected is told as well.
    ClickAt(Check(1));
    EXPECT_EQ(States(), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(list->m_bStateToggled, 1);
    EXPECT_EQ(changes.count(), 3);
    SaveScreenshot(*list, 1033, QStringLiteral("check-list"));

    // A row without a check picture is only selected.
    ClickAt(Check(2));
    EXPECT_EQ(States(), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(list->GetCurSel(), 2);
    EXPECT_EQ(list->m_bStateToggled, 0);
    EXPECT_EQ(changes.count(), 4);
    // The text of the selected row again changes nothing.
    ClickAt(Text(2));
    EXPECT_EQ(changes.count(), 4);
}

TEST_F(BmpListCtrlTest, KeysSelectAndSpaceToggles)
{
    QSignalSpy changes(list.get(), &CBmpListCtrl::SelChange);
    list->setFocus();
    QTest::keyClick(list.get(), Qt::Key_Space);
    EXPECT_EQ(States(), (std::vector<int>{2, 2, 0}));
    EXPECT_EQ(list->m_bStateToggled, 1);
    QTest::keyClick(list.get(), Qt::Key_Up);
    EXPECT_EQ(list->GetCurSel(), 0);
    EXPECT_EQ(list->m_bStateToggled, 0);
    EXPECT_EQ(changes.count(), 2);
    // The program changes states and rows without being told.
    list->SetItemState(0, 1);
    list->ResetContent();
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(list->GetItemText(0), QString());
    EXPECT_EQ(changes.count(), 2);
}

} // namespace
