/*
 * Moves numbers between a page's edits and its variables, which hold millimetres or degrees, while
 * the edits may show inches. DisplayDouble divides by the factor that ReadDouble multiplies by, so
 * both must use the same kind for a field. The first unreadable edit is recorded in the exchange
 * object, for the caller to report.
 */
#include "app/PageExchange.h"

#include "app/FormDialog.h"
#include "common/LengthUnit.h"
#include "common/MessageIds.h"
#include "common/ResourceModule.h"
#include "common/Units.h"

#include <QLabel>
#include <QLineEdit>

namespace {

constexpr int IDS_INCH = 1328;

int Decimals(const CPageExchange& dx)
{
    return CLengthUnit(dx.m_bInch).m_nDecimals;
}

// Lengths are typed in the display unit; an angle is degrees in both.
double Factor(const CPageExchange& dx, CPageExchange::Kind kind)
{
    return dx.m_bInch && kind != CPageExchange::Kind::Angle ? MM_PER_INCH : 1.0;
}

} // namespace

void DisplayDouble(CPageExchange& dx, int id, double value, CPageExchange::Kind kind)
{
    auto* edit = dx.m_pPage->GetDlgItemAs<QLineEdit>(id);
    if (!edit)
        return;
    // In inch mode a length of 50.8 is shown as 2, while an angle of 45 stays 45.
    edit->setText(QString::number(value / Factor(dx, kind), 'f', Decimals(dx)));
}

bool ReadDouble(CPageExchange& dx, int id, double& target, CPageExchange::Kind kind)
{
    auto* edit = dx.m_pPage->GetDlgItemAs<QLineEdit>(id);
    if (!edit || edit->isReadOnly())
        return true;
    const QString full = edit->text();
    // Three integer digits of an angle (330) would be cut to two by the inch rule.
    const CLengthUnit limitUnit(dx.m_bInch && kind != CPageExchange::Kind::Angle);
    QString text = full.left(limitUnit.GetMaxInputLength(full));
    if (kind == CPageExchange::Kind::LengthNoMinus)
        text = ClearNegativeText(text);
    double x = 0.0;
    if (!ParseDouble(text, x)) {
        // A later failure keeps the first message and the first focus; target keeps its old value
        // in either case.
        if (*dx.m_pPendingError == MessageId::None) {
            *dx.m_pPendingError = MessageId::EnterNumber;
            dx.m_nFailedEdit = id;
            if (dx.m_bFocusFailed) {
                edit->setFocus(Qt::OtherFocusReason);
                edit->selectAll();
            }
        }
        return false;
    }
    target = x * Factor(dx, kind);
    const QString shown = QString::number(x, 'f', Decimals(dx));
    // The comparison is with the whole typed text, so cut-off digits or a cleared minus sign also
    // cause a rewrite.
    if (shown != full)
        edit->setText(shown);
    return true;
}

void SetUnitLabel(CPageExchange& dx, int id)
{
    if (auto* label = dx.m_pPage->GetDlgItemAs<QLabel>(id))
        label->setText(dx.m_bInch ? CResourceModule::LoadString(IDS_INCH) : QStringLiteral("mm"));
}

QString ClearNegativeText(const QString& text)
{
    // A negative number becomes 0, not its absolute value: "-5" gives "0".
    return text.startsWith(QLatin1Char('-')) ? QStringLiteral("0") : text;
}
