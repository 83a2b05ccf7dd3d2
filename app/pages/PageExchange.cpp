#include "app/pages/PageExchange.h"

#include "app/forms/FormDialog.h"
#include "common/LengthUnit.h"
#include "common/MessageIds.h"
#include "common/ResourceModule.h"
#include "common/Units.h"

#include <QLabel>
#include <QLineEdit>

namespace {

constexpr int IDS_INCH = 1328;

// Lengths are typed in the display unit; an angle is degrees in both.
double Factor(const CPageExchange& dx, CPageExchange::Kind kind)
{
    return dx.m_bInch && kind != CPageExchange::Kind::Angle ? MM_PER_INCH : 1.0;
}

} // namespace

QString ShownText(const CPageExchange& dx, double value, CPageExchange::Kind kind)
{
    const CLengthUnit unit(dx.m_bInch);
    return kind == CPageExchange::Kind::Angle ? unit.FormatNumber(value) : unit.FormatLength(value);
}

void DisplayDouble(CPageExchange& dx, int id, double value, CPageExchange::Kind kind)
{
    auto* edit = dx.m_pPage->GetDlgItemAs<QLineEdit>(id);
    if (!edit)
        return;
    edit->setText(ShownText(dx, value, kind));
}

bool ReadDouble(CPageExchange& dx, int id, double& target, CPageExchange::Kind kind)
{
    auto* edit = dx.m_pPage->GetDlgItemAs<QLineEdit>(id);
    if (!edit || edit->isReadOnly())
        return true;
    const QString full = edit->text();
    // The field still shows what the program wrote: the value stays exactly as held. The input
    // length rule is for what the user types, not for a value of another unit's range.
    if (full == ShownText(dx, target, kind))
        return true;
    // Three integer digits of an angle (330) would be cut to two by the inch rule.
    const CLengthUnit limitUnit(dx.m_bInch && kind != CPageExchange::Kind::Angle);
    QString text = full.left(limitUnit.GetMaxInputLength(full));
    if (kind == CPageExchange::Kind::LengthNoMinus)
        text = ClearNegativeText(text);
    double x = 0.0;
    if (!ParseDouble(text, x)) {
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
    // Shown as held, which the next read then leaves alone.
    const QString shown = ShownText(dx, target, kind);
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
    return text.startsWith(QLatin1Char('-')) ? QStringLiteral("0") : text;
}
