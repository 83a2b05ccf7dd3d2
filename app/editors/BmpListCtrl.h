#pragma once

#include <QColor>
#include <QHash>
#include <QListWidget>
#include <QPixmap>

// Pictures of the language bundle that the lists of the material and tool dialogs show: the row
// pictures of user-made and shipped records, and the check pictures of states 1 and 2.
constexpr int BMP_USER_ROW = 152;
constexpr int BMP_SHIPPED_ROW = 153;
constexpr int BMP_STATE_UNCHECKED = 163;
constexpr int BMP_STATE_CHECKED = 164;

// A list whose rows show a two-state check picture, a row picture and a text, with the pictures of
// the language bundle. A left click on a row's check picture toggles its state (1 and 2) and also
// selects the row; Space toggles the selected row's. State 0 shows no check picture.
// SelChange tells of every change the user made: another row chosen, or a state toggled (also on
// the row already selected). Changes made through the functions below are not told.
class CBmpListCtrl : public QListWidget
{
    Q_OBJECT

public:
    // Rows are this high, whatever their pictures.
    static constexpr int ROW_HEIGHT = 26;

    // stateBitmap1 and stateBitmap2: the pictures of states 1 and 2.
    explicit CBmpListCtrl(int stateBitmap1, int stateBitmap2, QWidget* parent = nullptr);

    // Appends a row; its index, or -1 when it could not be added. An invalid colour draws the text
    // in the list's own text colour.
    int AddItem(const QString& text, const QColor& textColor, int bitmapID, int state);
    void ResetContent();

    QString GetItemText(int row) const;
    int GetItemState(int row) const;
    // The state a toggle gives: 2 for a row in state 1, else 1.
    int GetToggledState(int row) const;
    void SetItemState(int row, int state);

    int GetCurSel() const { return currentRow(); }
    void SetCurSel(int row);

    // Toggles the state of the row whose check picture lies under point (viewport coordinates);
    // true when one did.
    bool ToggleHitItem(const QPoint& point);

    // 1 when the last click or key press toggled a row's state, else 0.
    int m_bStateToggled = 0;

    // The picture of a bitmap id of the language bundle, loaded on first use.
    QPixmap Bitmap(int bitmapID) const;
    QSize StateBitmapSize(int state) const;
    int StateBitmapID(int state) const;

signals:
    void SelChange();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // True when point lies on the check picture of the row in rect.
    bool HitTestCheckBox(int row, const QRect& rect, const QPoint& point) const;

    const int m_nStateBitmap1;
    const int m_nStateBitmap2;
    mutable QHash<int, QPixmap> m_bitmaps;
};

// Lets forms name the class "CBmpListCtrl": a list with the check pictures 163 and 164.
void RegisterBmpListCtrl();
