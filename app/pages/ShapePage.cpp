/*
 * Moves numbers between a form's edits and an array of held values, driven by the tables a derived
 * page passes in. CreatePage loads the form once and OnInitDialog shows the values and connects
 * the handlers; from then on DoDataExchange carries data both ways. A text that is no number sets
 * m_nPendingError, which blocks further field exchange until ReportPendingError has shown the
 * message, while m_bReadFailed remembers the failure until a full read succeeds. Changes end in
 * InvalidateOwner, so the owner's preview is redrawn from the held values. Commands should go
 * through ReadForCommand and stop when it returns false.
 */
#include "app/pages/ShapePage.h"

#include "app/forms/StaticImage.h"
#include "app/pages/DepushImageButton.h"
#include "app/pages/PageOwner.h"
#include "app/pages/ShapeSpec.h"
#include "binding/RemoteControlDLLMap.h"
#include "common/MessageIds.h"
#include "common/Messages.h"
#include "common/ResourceModule.h"
#include "common/Units.h"
#include "libraries/PreferenceInfo.h"
#include "operations/AbstractParamManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// The pick buttons' picture: the first 16 pixels of bitmap 1250, magenta transparent.
constexpr unsigned int kPickBitmap = 1250;
constexpr int kPickImageWidth = 16;
constexpr unsigned int kPickMask = 0xFF00FF;

// The highest index plus one rather than the number of fields, so that a table may list its
// indexes in any order; an empty table gives 0.
int ValueCount(std::span<const CShapePage::NumericField> fields)
{
    int count = 0;
    for (const auto& field : fields)
        count = std::max(count, field.value + 1);
    return count;
}

// Asked again at each exchange, so a changed unit setting takes effect the next time the fields
// are shown or read.
bool IsInch()
{
    return CPreferenceInfo::GetInstance()->Unit != 0;
}

// The width an edit has for its text: inside its frame and the margins of the edit's own.
int TextRoom(const QLineEdit* edit)
{
    // The option is filled as for a sunken, framed line edit so that the style returns the
    // rectangle it would draw text in. A contents width of 60 with no text margins leaves 60 - 4 -
    // 1 = 55 pixels.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    // Two pixels each side that the edit keeps clear, and one for the cursor.
    return contents.width() - margins.left() - margins.right() - 2 * 2 - 1;
}

// Shows the whole number: a text wider than the edit is set in a smaller type until it fits (a
// value in inches may take nine characters), else in the form's type.
void FitText(QLineEdit* edit)
{
    constexpr double kSmallestPoint = 5.0;
    // Starting from the parent's font, not the edit's current one, lets the type grow back when a
    // long text becomes short again.
    QFont font = edit->parentWidget() ? edit->parentWidget()->font() : edit->font();
    const int room = TextRoom(edit);
    // Half-point steps, ending at 5 points even if the text is still too wide. A font sized in
    // pixels reports a point size of -1 and is therefore left as it is.
    while (QFontMetrics(font).horizontalAdvance(edit->text()) > room && font.pointSizeF() > kSmallestPoint)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    if (font != edit->font())
        edit->setFont(font);
}

} // namespace

// The layout holds spans, not copies of the tables, so the arrays behind them must outlive the
// page; tables with static storage do. The values start at zero and the array is never resized.
CShapePage::CShapePage(int templateId, const Layout& layout, QWidget* parent)
    : CFormDialog(templateId, parent), m_layout(layout),
      m_values(static_cast<std::size_t>(ValueCount(layout.fields)), 0.0)
{
    // A page is a part of the main window, not a window of its own.
    setWindowFlags(Qt::Widget);
    // The static's initialiser runs once per process, with the first page, so later pages do not
    // register the button class again.
    static const bool registered = (CDepushImageButton::Register(), true);
    (void)registered;
}

QList<SRequiredControl> CShapePage::RequiredControls() const
{
    QList<int> edits;
    for (const auto& field : m_layout.fields)
        edits << field.editId;
    QList<int> picks;
    for (const auto& pick : m_layout.picks)
        picks << pick.buttonId;
    // A control can appear twice, once from PageControls and once from the tables. For a field
    // such as 2200 on the pocket page both entries ask for a QLineEdit, so they agree.
    return PageControls() + ControlsOf<QLineEdit>(edits) +
           ControlsOf<QLabel>(QList<int>(m_layout.unitLabels.begin(), m_layout.unitLabels.end())) +
           ControlsOf<CDepushImageButton>(picks);
}

QList<SRequiredControl> CShapePage::RowControls(std::span<const std::span<const int>> groups,
                                                const QList<int>& combos, const QList<int>& checks) const
{
    const auto isField = [this](int id) {
        return std::ranges::any_of(m_layout.fields, [id](const NumericField& field) { return field.editId == id; });
    };
    const auto isPick = [this](int id) {
        return std::ranges::any_of(m_layout.picks, [id](const PickButton& pick) { return pick.buttonId == id; });
    };
    QList<SRequiredControl> controls;
    for (const std::span<const int> group : groups) {
        for (const int id : group) {
            // The first match decides, and an id found in no table or list is required to be a
            // label. In the pocket's lower-left group 2200 becomes an edit, 2256 a pick button,
            // and 2253 and the unit label 2100 become labels.
            const QMetaObject* type = combos.contains(id)                        ? &QComboBox::staticMetaObject
                                      : checks.contains(id)                      ? &QCheckBox::staticMetaObject
                                      : isField(id)                              ? &QLineEdit::staticMetaObject
                                      : isPick(id)                               ? &CDepushImageButton::staticMetaObject
                                                                                 : &QLabel::staticMetaObject;
            controls.append({id, type});
        }
    }
    return controls;
}

bool CShapePage::CreatePage()
{
    if (m_bCreated)
        return true;
    if (!CreateForm())
        return false;
    // Set before OnInitDialog because UpdateDisplay, UpdateValues and ReadEveryField do nothing
    // while it is false. If CreateForm fails it stays false and the next call tries again.
    m_bCreated = true;
    OnInitDialog();
    return true;
}

bool CShapePage::OnInitDialog()
{
    // The values are shown before textChanged is connected, which is why each edit is fitted once
    // by hand below.
    UpdateData(false);
    for (const auto& pick : m_layout.picks) {
        if (auto* button = GetDlgItemAs<CDepushImageButton>(pick.buttonId))
            button->SetBitmap(kPickBitmap, kPickImageWidth, kPickMask);
        // The table entry is captured by value, since the handler outlives the loop.
        OnCommand(pick.buttonId, [this, pick] { PickMachinePosition(pick.xEditId, pick.yEditId); });
    }
    for (const auto& field : m_layout.fields) {
        if (auto* edit = GetDlgItemAs<QLineEdit>(field.editId)) {
            // Numbers only: no input method composes into these fields.
            edit->setAttribute(Qt::WA_InputMethodEnabled, false);
            connect(edit, &QLineEdit::textChanged, edit, [edit] { FitText(edit); });
            FitText(edit);
        }
        OnKillFocus(field.editId, [this, field] { return OnKillfocusEdit(field); });
    }
    return true;
}

bool CShapePage::OnKillfocusEdit(const NumericField& field)
{
    // The field is read on its own: a text that is no number is said before any other field is
    // read, and the field gets the focus back.
    if (m_nPendingError == 0) {
        int error = MessageId::None;
        CPageExchange px(this, IsInch(), &error);
        px.m_bFocusFailed = false;
        if (!ReadDouble(px, field.editId, Value(field.value), field.kind)) {
            // This flag outlasts the message: HasUnreadField stays true until a full read in
            // DoDataExchange finds every field readable.
            m_bReadFailed = true;
            // Set before reporting, so that a repaint or focus change while the message is up does
            // not start another read.
            m_nPendingError = error;
            m_nFailedEdit = field.editId;
            ReportPendingError();
            InvalidateOwner();
            return false;
        }
    }
    InvalidateOwner();
    return true;
}

bool CShapePage::OnSetActive()
{
    if (m_pOwner) {
        // The factory becomes current before the redraw is asked for, so that the preview belongs
        // to this shape.
        m_pOwner->SetCurrentFactory(Factory());
        if (m_bFirstActivation)
            SetPreviewImage(UpdateControls());
        m_pOwner->InvalidatePreview();
    }
    // The flag is tested and cleared in one step. The first time, OnInitDialog has already shown
    // the values, so they are not written again.
    if (!std::exchange(m_bFirstActivation, false))
        UpdateData(false);
    return true;
}

bool CShapePage::OnKillActive()
{
    // Said once the page is shown again.
    return ReadEveryField(ReadReport::AfterEvent);
}

bool CShapePage::ReadForCommand()
{
    return ReadEveryField(ReadReport::Commit);
}

bool CShapePage::ReadEveryField(ReadReport report)
{
    // Without controls there is nothing to read; the held values stand and count as read.
    if (!m_bCreated)
        return true;
    const ReadReport previous = SetReadReport(report);
    UpdateValues();
    // The earlier mode returns at once, so reads made by the page's handlers report as they did
    // before.
    SetReadReport(previous);
    // What the read took is drawn, also while the command's dialog or a message is up.
    InvalidateOwner();
    // After a Commit read the message has been shown and the pending error is 0 again;
    // m_bReadFailed still carries the failure to the caller.
    return !HasUnreadField();
}

QString CShapePage::HeldText(int id) const
{
    for (const auto& field : m_layout.fields) {
        if (field.editId == id) {
            // The exchange object takes a non-const page, but here it serves for formatting alone.
            // An id that is no numeric field gives an empty string.
            const CPageExchange px(const_cast<CShapePage*>(this), IsInch(), nullptr);
            return ShownText(px, Value(field.value), field.kind);
        }
    }
    return QString();
}

void CShapePage::UpdateDisplay()
{
    if (m_bCreated)
        UpdateData(false);
}

void CShapePage::ShowHeldValues()
{
    if (!m_bCreated)
        return;
    // Goes past UpdateData, so option boxes and unit labels are not touched.
    CPageExchange px(this, IsInch(), &m_nPendingError);
    for (const auto& field : m_layout.fields)
        DisplayDouble(px, field.editId, Value(field.value), field.kind, true);
}

void CShapePage::UpdateValues()
{
    // A field still waiting for its message would fail again, so the read is skipped until it has
    // been reported.
    if (m_bCreated && m_nPendingError == 0)
        UpdateData(true);
}

void CShapePage::DoDataExchange(CDataExchange& dx)
{
    // Options are exchanged even while an error is pending. Only the numeric fields and unit
    // labels wait, so a redisplay cannot replace the unreadable text before the user has been told
    // of it.
    ExchangeOptions(dx);
    if (m_nPendingError != 0)
        return;
    CPageExchange px(this, IsInch(), &m_nPendingError);
    if (dx.m_bSaveAndValidate) {
        // The failing field to say: the first one, or for a read that only follows the user's
        // moves, the first not said yet (each one is said once until its text changes).
        const bool sayAgain = m_readReport == ReadReport::Commit || m_readReport == ReadReport::AfterEvent;
        int error = MessageId::None;
        int unread = 0;
        m_bReadFailed = false;
        // The loop goes on after a failure, so the readable fields still reach their values. Each
        // field has its own error variable, and the one chosen for the message is copied out.
        for (const auto& field : m_layout.fields) {
            int fieldError = MessageId::None;
            CPageExchange one(this, px.m_bInch, &fieldError);
            one.m_bFocusFailed = false;
            if (ReadDouble(one, field.editId, Value(field.value), field.kind))
                continue;
            m_bReadFailed = true;
            // Suppose 2200 and 2201 both hold letters and 2200 was said before. Commit picks 2200,
            // while AtOnce passes over it and picks 2201. If every failing field was said before,
            // unread stays 0 and no message comes, but m_bReadFailed is set all the same.
            if (unread == 0 && (sayAgain || !IsSaid(field.editId))) {
                unread = field.editId;
                error = fieldError;
            }
        }
        if (unread != 0) {
            m_nPendingError = error;
            m_nFailedEdit = unread;
            if (m_readReport == ReadReport::AtOnce || m_readReport == ReadReport::Commit) {
                ReportPendingError();
            } else if (!m_bReportQueued) {
                m_bReportQueued = true;
                // A zero timer fires once control is back in the event loop, outside the paint or
                // tab change that caused the read. With this as context it is dropped if the page
                // is destroyed first, and m_bReportQueued keeps a second one from being queued.
                QTimer::singleShot(0, this, [this] { ReportPendingError(); });
            }
        }
    } else {
        for (const auto& field : m_layout.fields)
            DisplayDouble(px, field.editId, Value(field.value), field.kind);
    }
    // Done after reads as well as after displays.
    for (const int id : m_layout.unitLabels)
        SetUnitLabel(px, id);
}

void CShapePage::ReportPendingError()
{
    // Cleared first, so that a failure found later can queue its own report.
    m_bReportQueued = false;
    if (m_nPendingError == 0)
        return;
    // While the box is up the page is not read again; the field gets the focus back, alone selected.
    SayUnreadable(m_nFailedEdit, m_nPendingError);
    // Zeroed only after the message has closed; from here on the fields can be exchanged again.
    m_nPendingError = 0;
}

double CShapePage::ValueOf(Getter getter) const
{
    for (const GetterField& entry : m_layout.getters) {
        if (entry.getter == getter)
            return FieldValue(entry.editId);
    }
    return 0.0;
}

CVector CShapePage::PointOf(Getter getter) const
{
    for (const GetterField& entry : m_layout.getters) {
        // A point's table entry must name both edits: yEditId defaults to 0, which FieldValue
        // would look up like any other id.
        if (entry.getter == getter)
            return {FieldValue(entry.editId), FieldValue(entry.yEditId)};
    }
    return {};
}

CVector CShapePage::GetStartPoint(int)
{
    return PointOf(Getter::StartPoint);
}

CVector CShapePage::GetEndPoint(int)
{
    return PointOf(Getter::EndPoint);
}

double& CShapePage::FieldValue(int editId)
{
    // The id must be in the field table; Q_ASSERT checks this in debug builds only. The reference
    // stays valid as long as the page, because the values are never resized.
    const auto it = std::find_if(m_layout.fields.begin(), m_layout.fields.end(),
                                 [editId](const NumericField& f) { return f.editId == editId; });
    Q_ASSERT(it != m_layout.fields.end());
    return Value(it->value);
}

double CShapePage::FieldValue(int editId) const
{
    return const_cast<CShapePage*>(this)->FieldValue(editId);
}

bool CShapePage::PickMachinePosition(int xEditId, int yEditId)
{
    // Read into a point of its own: a failed read changes none of the page's values.
    double position[3] = {0.0, 0.0, 0.0};
    int error = MessageId::None;
    if (!CRemoteControlDLLMap::GetInstance()->GetActualPosition(position, &error)) {
        ShowErrorMessage(error);
        return false;
    }
    // Rounded in millimetres whatever unit is shown, so a position of 12.346 is held as 12.35 and
    // not just displayed that way.
    FieldValue(xEditId) = RoundToDisplay(position[0]);
    FieldValue(yEditId) = RoundToDisplay(position[1]);
    // Only the picked point is shown again: what is typed in the other fields stays to be read.
    CPageExchange px(this, IsInch(), &m_nPendingError);
    for (const auto& field : m_layout.fields) {
        if (field.editId == xEditId || field.editId == yEditId)
            DisplayDouble(px, field.editId, Value(field.value), field.kind);
    }
    InvalidateOwner();
    return true;
}

double CShapePage::RoundToDisplay(double value)
{
    double rounded = 0.0;
    return ParseDouble(QString::asprintf("%.2f", value), rounded) ? rounded : 0.0;
}

// Swaps x and y independently, so the results are corners of the same rectangle but not always the
// points passed in: (10, 2) and (4, 8) become (4, 2) and (10, 8). Both arrays are changed in
// place, and UpdateData(false) then rewrites the fields from the held values.
void CShapePage::SortCornerPoints(double* first, double* second)
{
    if (first[1] > second[1])
        std::swap(first[1], second[1]);
    if (first[0] > second[0])
        std::swap(first[0], second[0]);
    UpdateData(false);
    InvalidateOwner();
}

int CShapePage::ComboSelection(int id) const
{
    auto* combo = GetDlgItemAs<QComboBox>(id);
    // Without a selection currentData is an invalid QVariant, which converts to 0.
    return combo ? combo->currentData().toInt() : 0;
}

void CShapePage::FillCombo(int id, std::initializer_list<int> stringIds, int selected)
{
    auto* combo = GetDlgItemAs<QComboBox>(id);
    if (!combo)
        return;
    combo->clear();
    // The string id is kept as the entry's data, so code compares ids and does not depend on the
    // language of the text.
    for (const int stringId : stringIds)
        combo->addItem(CResourceModule::LoadString(stringId), stringId);
    combo->setCurrentIndex(selected);
}

void CShapePage::FillShapeSpecCombo(int id, bool round)
{
    // Either list starts with its first entry selected, so changing the kind gives a circle or a
    // two-corner rectangle.
    if (round)
        FillCombo(id, {ShapeSpec::Circle, ShapeSpec::Ellipse});
    else
        FillCombo(id, {ShapeSpec::TwoCorners, ShapeSpec::CornerAndSides, ShapeSpec::CentreAndSides});
}

void CShapePage::EnableControls(std::span<const int> ids, bool enable)
{
    for (const int id : ids)
        EnableControl(id, enable);
}

void CShapePage::EnableControl(int id, bool enable)
{
    // An id the form does not have is passed over.
    if (QWidget* control = GetDlgItem(id))
        control->setEnabled(enable);
}

void CShapePage::ShowIllustration(int id, unsigned int bitmapId)
{
    SetStaticBitmap(GetDlgItemAs<QLabel>(id), bitmapId);
}

void CShapePage::SetPreviewImage(int bitmapId)
{
    if (m_pOwner)
        m_pOwner->SetPreviewImage(static_cast<unsigned int>(bitmapId));
}

void CShapePage::InvalidateOwner()
{
    if (m_pOwner)
        m_pOwner->InvalidatePreview();
}

void CShapePage::OnSelchangeSizeSpec()
{
    // The whole page is read, not just the combo box's row, so the redraw uses what is typed at
    // that moment.
    UpdateData(true);
    InvalidateOwner();
}

int CShapePage::CheckJobRange(QString& strMessage, int& editId) const
{
    // Cleared first, so that 0 goes with success; strMessage is left untouched then. The check
    // looks at the held values, so the fields must have been read before it for typed text to
    // count.
    editId = 0;
    for (const auto& field : m_layout.fields) {
        // Angles are no lengths; a disabled field is not part of the shape chosen.
        const QWidget* edit = GetDlgItem(field.editId);
        if (field.kind == CPageExchange::Kind::Angle || !edit || !edit->isEnabled())
            continue;
        if (CAbstractParamManager::IsBeyondJobRange(Value(field.value))) {
            editId = field.editId;
            strMessage = CAbstractParamManager::FormatJobRangeMessage(FieldName(field.editId));
            return MessageId::ValueBeyondJobRange;
        }
    }
    return MessageId::None;
}

QString CShapePage::FieldName(int editId) const
{
    const QWidget* edit = GetDlgItem(editId);
    if (!edit || !edit->parentWidget())
        return QString();
    const QRect field = edit->geometry();
    const auto textOf = [](const QWidget* w) {
        if (const auto* label = qobject_cast<const QLabel*>(w))
            return label->text();
        if (const auto* combo = qobject_cast<const QComboBox*>(w))
            return combo->currentText();
        return QString();
    };
    // The labels and combo boxes on the field's row, left of it.
    const QWidget* first = nullptr;
    const QWidget* nearest = nullptr;
    // Direct children share one coordinate system with the field, so their geometries can be
    // compared as they are.
    for (const QWidget* w : edit->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect g = w->geometry();
        // Keeps a widget that ends left of the field and whose height spans the field's vertical
        // centre. With the field starting at x 100 and centred on y 50, a label ending at x 60 and
        // covering y 40 to 59 counts; one whose top is 51 does not.
        if (g.right() >= field.left() || g.top() > field.center().y() || g.bottom() < field.center().y())
            continue;
        // Edits and buttons give an empty text here, so another field on the same row is not taken
        // for a caption.
        if (textOf(w).isEmpty())
            continue;
        // On a row "Lower left", "X", edit, "Y", edit, the second edit gets "Lower left" as first
        // and "Y" as nearest, which gives "Lower left Y".
        if (!first || g.left() < first->geometry().left())
            first = w;
        if (!nearest || g.left() > nearest->geometry().left())
            nearest = w;
    }
    const auto clean = [&textOf](const QWidget* w) {
        // Drops the mnemonic ampersands, then any trailing colons, including the full-width one of
        // East Asian text, and the space before them: "&Width :" becomes "Width".
        QString text = textOf(w).remove(QLatin1Char('&')).trimmed();
        while (text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(0xFF1A)))
            text.chop(1);
        return text.trimmed();
    };
    if (!first)
        return QString();
    // With a single caption on the row both pointers are the same widget, and its text is given
    // once.
    return nearest == first ? clean(first) : clean(first) + QLatin1Char(' ') + clean(nearest);
}
