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

void DisplayDouble(CPageExchange& dx, int id, double value, CPageExchange::Kind kind, bool inFull)
{
    auto* edit = dx.m_pPage->GetDlgItemAs<QLineEdit>(id);
    if (!edit)
        return;
    if (!inFull) {
        edit->setText(ShownText(dx, value, kind));
        return;
    }
    const CLengthUnit unit(dx.m_bInch);
    edit->setText(kind == CPageExchange::Kind::Angle ? FormatHeld(value, unit.m_nDecimals) : unit.FormatHeldLength(value));
}

bool ReadDouble(CPageExchange& dx, int id, double& target, CPageExchange::Kind kind)
{
    auto* edit = dx.m_pPage->GetDlgItemAs<QLineEdit>(id);
    // A disabled field is no part of the shape chosen: never read, never said.
    if (!edit || edit->isReadOnly() || !edit->isEnabled())
        return true;
    // What the program wrote and the user has not touched keeps the value exactly as held, in
    // any unit; the input length rule is for what the user types.
    if (!edit->isModified())
        return true;
    const QString full = edit->text();
    const CLengthUnit limitUnit(dx.m_bInch);
    QString text = full.left(kind == CPageExchange::Kind::Angle ? limitUnit.GetMaxAngleInputLength(full)
                                                                 : limitUnit.GetMaxInputLength(full));
    if (kind == CPageExchange::Kind::LengthNoMinus)
        text = ClearNegativeText(text);
    double x = 0.0;
    if (!ParseDouble(text, x)) {
        if (*dx.m_pPendingError == MessageId::None) {
            *dx.m_pPendingError = MessageId::EnterNumber;
            dx.m_nFailedEdit = id;
            if (dx.m_bFocusFailed)
                dx.m_pPage->SelectField(edit);
        }
        return false;
    }
    target = x * Factor(dx, kind);
    // Shown as held; either way the field counts as written by the program from now on.
    const QString shown = ShownText(dx, target, kind);
    if (shown != full)
        edit->setText(shown);
    else
        edit->setModified(false);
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
