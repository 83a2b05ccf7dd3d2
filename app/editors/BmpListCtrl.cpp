/*
 * Shows rows with a check picture, a row picture and a text, and lets the user toggle the check
 * state by mouse or keyboard. Each row's picture id and state are stored as item data; the
 * delegate reads them when it paints and gets the pixmaps from the list's cache. The event
 * handlers compare the current row before and after Qt has handled the event, set m_bStateToggled,
 * and only then emit SelChange. A receiver can therefore read the flag to tell a toggle from a
 * mere change of row.
 */
#include "app/editors/BmpListCtrl.h"

#include "app/forms/FormLoader.h"
#include "common/ResourceModule.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Starts at Qt::UserRole, below which Qt keeps roles for itself. The delegate and the list must
// use the same two roles.
constexpr int kBitmapRole = Qt::UserRole;
constexpr int kStateRole = Qt::UserRole + 1;
// Space between the row picture and the text.
constexpr int kTextGap = 5;
// Left margin of a row without a check picture.
constexpr int kPlainRowMargin = 3;

// Draws the rows: check picture at the row's top-left, row picture beside it, then the text. The
// highlight of a selected row starts after the check picture.
class CBmpListDelegate : public QStyledItemDelegate
{
public:
    // The list is also the QObject parent and so deletes the delegate; setItemDelegate alone does
    // not take ownership.
    explicit CBmpListDelegate(CBmpListCtrl* list) : QStyledItemDelegate(list), m_pList(list) {}

    // As wide as the list shows; a text too long for it is shortened.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return {0, CBmpListCtrl::ROW_HEIGHT};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect row = option.rect;
        const QPalette& palette = option.palette;
        const bool selected = option.state & QStyle::State_Selected;
        const int state = index.data(kStateRole).toInt();
        // State 0 leaves a null pixmap, which is skipped when drawing.
        const QPixmap check = state != 0 ? m_pList->Bitmap(m_pList->StateBitmapID(state)) : QPixmap();
        const QPixmap picture = m_pList->Bitmap(index.data(kBitmapRole).toInt());
        const QVariant ownColor = index.data(Qt::ForegroundRole);

        painter->save();
        painter->fillRect(row, palette.color(QPalette::Base));
        // Everything right of the check picture is placed from here: a 16 pixel wide picture moves
        // the row picture and the highlight 16 pixels in, a row in state 0 only 3.
        const int checkRight = row.left() + (state != 0 ? check.width() : kPlainRowMargin);
        const QRect highlighted(QPoint(checkRight, row.top()), row.bottomRight());
        if (selected)
            painter->fillRect(highlighted, palette.color(QPalette::Highlight));
        if (!check.isNull())
            painter->drawPixmap(row.topLeft(), check);
        // Centres the picture in the row: one 16 pixels high in a 26 pixel row starts 5 pixels
        // down.
        const int pictureTop = row.top() + (row.height() - picture.height()) / 2;
        if (!picture.isNull())
            painter->drawPixmap(checkRight, pictureTop, picture);

        // A null row picture has width 0, so the text then begins kTextGap after the check area.
        const QRect text = TextRect(row, checkRight + picture.width());
        QColor color = palette.color(QPalette::Text);
        if (selected)
            color = palette.color(QPalette::HighlightedText);
        else if (ownColor.canConvert<QColor>() && ownColor.value<QColor>().isValid())
            color = ownColor.value<QColor>();
        painter->setPen(color);
        painter->setFont(option.font);
        const QString shown =
            option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width());
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);

        if ((option.state & QStyle::State_HasFocus) && m_pList->hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(m_pList);
            // The frame is two pixels wider than the text on both sides, and the intersection
            // keeps it within the highlighted area, off the check picture.
            focus.rect = text.adjusted(-2, 0, 2, 0) & highlighted;
            focus.backgroundColor = selected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base);
            m_pList->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, m_pList);
        }
        painter->restore();
    }

private:
    // One line, vertically centred, kTextGap right of the row picture.
    QRect TextRect(const QRect& row, int pictureRight) const
    {
        const int lineHeight = m_pList->fontMetrics().height();
        const int left = pictureRight + kTextGap;
        // A list too narrow for its pictures would give a negative width; it is held at 0.
        return {left, row.top() + (row.height() - lineHeight) / 2, std::max(0, row.right() - left), lineHeight};
    }

    CBmpListCtrl* m_pList;
};

} // namespace

CBmpListCtrl::CBmpListCtrl(int stateBitmap1, int stateBitmap2, QWidget* parent)
    : QListWidget(parent), m_nStateBitmap1(stateBitmap1), m_nStateBitmap2(stateBitmap2)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Relies on the delegate giving the same height for every row, which spares Qt from measuring
    // each one.
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setItemDelegate(new CBmpListDelegate(this));
}

int CBmpListCtrl::AddItem(const QString& text, const QColor& textColor, int bitmapID, int state)
{
    // The item gets its data before it joins the list, so the list does not report each value as
    // an item change.
    auto* item = new QListWidgetItem(text);
    item->setData(kBitmapRole, bitmapID);
    item->setData(kStateRole, state);
    if (textColor.isValid())
        item->setData(Qt::ForegroundRole, textColor);
    addItem(item);
    const int row = this->row(item);
    // The list owns an item only once it has been added; one that was not taken must be deleted
    // here.
    if (row < 0)
        delete item;
    return row;
}

void CBmpListCtrl::ResetContent()
{
    // Deletes the rows but keeps the cached pictures, so refilling the list does not load them
    // again.
    clear();
}

QString CBmpListCtrl::GetItemText(int row) const
{
    const QListWidgetItem* it = item(row);
    return it ? it->text() : QString();
}

int CBmpListCtrl::GetItemState(int row) const
{
    const QListWidgetItem* it = item(row);
    return it ? it->data(kStateRole).toInt() : 0;
}

int CBmpListCtrl::GetToggledState(int row) const
{
    // A row in state 0 would get 1 and so gain a check picture, which is why both the mouse and
    // the key path leave out such rows before toggling.
    return GetItemState(row) == 1 ? 2 : 1;
}

void CBmpListCtrl::SetItemState(int row, int state)
{
    if (QListWidgetItem* it = item(row))
        it->setData(kStateRole, state);
}

void CBmpListCtrl::SetCurSel(int row)
{
    setCurrentRow(row);
    // For a row that does not exist there is no item, and nothing is scrolled.
    if (QListWidgetItem* it = item(row))
        scrollToItem(it);
}

int CBmpListCtrl::StateBitmapID(int state) const
{
    return state == 1 ? m_nStateBitmap1 : state == 2 ? m_nStateBitmap2 : 0;
}

QPixmap CBmpListCtrl::Bitmap(int bitmapID) const
{
    // Id 0 stands for no picture and must not reach the file lookup.
    if (bitmapID == 0)
        return {};
    const auto found = m_bitmaps.constFind(bitmapID);
    if (found != m_bitmaps.cend())
        return found.value();
    const QPixmap pixmap(CResourceModule::ResourcePath(QStringLiteral("bitmaps/%1.png").arg(bitmapID)));
    // A picture that failed to load is cached as a null pixmap too, so its file is tried only
    // once.
    m_bitmaps.insert(bitmapID, pixmap);
    return pixmap;
}

QSize CBmpListCtrl::StateBitmapSize(int state) const
{
    return Bitmap(StateBitmapID(state)).size();
}

bool CBmpListCtrl::HitTestCheckBox(int row, const QRect& rect, const QPoint& point) const
{
    const int state = GetItemState(row);
    if (state == 0)
        return false;
    const QSize size = StateBitmapSize(state);
    // The sensitive area is a little smaller than the picture. For one of 16 by 16 at the row's
    // corner, offsets 1 to 12 count in both directions. A null picture has size 0 and is never
    // hit.
    return point.x() >= rect.left() + 1 && point.y() >= rect.top() + 1 && point.x() < rect.left() + size.width() - 3 &&
           point.y() < rect.top() + size.height() - 3;
}

bool CBmpListCtrl::ToggleHitItem(const QPoint& point)
{
    // Cleared first, so that a click beside every check picture leaves 0 behind.
    m_bStateToggled = 0;
    for (int row = 0; row < count(); ++row) {
        if (HitTestCheckBox(row, visualItemRect(item(row)), point)) {
            SetItemState(row, GetToggledState(row));
            m_bStateToggled = 1;
            return true;
        }
    }
    return false;
}

void CBmpListCtrl::mousePressEvent(QMouseEvent* event)
{
    const int before = currentRow();
    // Toggles before Qt selects the row, so whoever listens to Qt's own row signals already finds
    // the new state.
    if (event->button() == Qt::LeftButton)
        ToggleHitItem(event->position().toPoint());
    QListWidget::mousePressEvent(event);
    // Told once the press is handled, so the receiver may refill the list.
    if (currentRow() != before || (event->button() == Qt::LeftButton && m_bStateToggled))
        emit SelChange();
}

void CBmpListCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const int before = currentRow();
    QListWidget::mouseMoveEvent(event);
    // Moving with the button held can select another row. That toggles nothing, so the flag is
    // cleared before the receiver is told.
    if (currentRow() != before) {
        m_bStateToggled = 0;
        emit SelChange();
    }
}

void CBmpListCtrl::keyPressEvent(QKeyEvent* event)
{
    const int before = currentRow();
    // Space is used up here even when nothing can be toggled, and never reaches QListWidget's own
    // key handling. With a modifier held it goes the normal way.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        m_bStateToggled = 0;
        // Needs a current row, and one that has a check picture.
        if (before >= 0 && GetItemState(before) != 0) {
            SetItemState(before, GetToggledState(before));
            m_bStateToggled = 1;
            emit SelChange();
        }
        return;
    }
    QListWidget::keyPressEvent(event);
    if (currentRow() != before) {
        m_bStateToggled = 0;
        emit SelChange();
    }
}

void RegisterBmpListCtrl()
{
    CFormLoader::RegisterWidget(QStringLiteral("CBmpListCtrl"), [](QWidget* parent) -> QWidget* {
        // State 1 is the unchecked picture and state 2 the checked one, so the first toggle of a
        // row in state 1 checks it.
        return new CBmpListCtrl(BMP_STATE_UNCHECKED, BMP_STATE_CHECKED, parent);
    });
}
