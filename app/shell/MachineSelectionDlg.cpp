/*
 * Lets the user choose among the installed printers that the given drivers serve. Opening the
 * dialog fills the combo box and preselects the saved printer, then runs the change handler once,
 * so the stored name and the detail fields fit that first entry. Later changes of the selection go
 * through the same handler, and the stored name is what the caller gets.
 */
#include "app/shell/MachineSelectionDlg.h"

#include "app/forms/PrinterFields.h"
#include "libraries/PreferenceInfo.h"
#include "libraries/PrinterList.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>

#include <algorithm>

CMachineSelectionDlg::CMachineSelectionDlg(const QString& currentPrinter, const QStringList& driverNames, int count,
                                           QWidget* parent)
    : CFormDialog(IDD, parent), m_driverNames(driverNames), m_nDriverCount(count), m_strSelectedPrinter(currentPrinter)
{
}

QList<SRequiredControl> CMachineSelectionDlg::RequiredControls() const
{
    // The printer's details are a help to the choice, not needed for it: a form without one of them
    // still lets the user choose.
    return ControlsOf<QAbstractButton>({IDOK, IDCANCEL}) + ControlsOf<QComboBox>({IDC_PRINTER}) +
           OptionalControlsOf<QLabel>({IDC_STATUS, IDC_TYPE, IDC_LOCATION, IDC_COMMENT});
}

bool CMachineSelectionDlg::OnInitDialog()
{
    FillPrinterCombo(IDC_PRINTER);
    // Connected after the filling, so the handler's first run is the direct call that follows.
    OnSelChange(IDC_PRINTER, [this] { OnSelchangePrinter(); });
    OnSelchangePrinter();
    return true;
}

int CMachineSelectionDlg::FillPrinterCombo(int id)
{
    auto* combo = GetDlgItemAs<QComboBox>(id);
    QStringList printers;
    CPrinterList().CollectPrintersByDriver(m_driverNames, printers, m_nDriverCount);
    const QString saved = CPreferenceInfo::GetInstance()->GetSelectDevice();
    combo->clear();
    combo->addItems(printers);
    // indexOf gives -1 for a saved printer that is no longer listed, and max turns that into entry
    // 0. An empty list gets -1, no selection.
    const int remembered = std::max<int>(0, static_cast<int>(printers.indexOf(saved)));
    combo->setCurrentIndex(printers.isEmpty() ? -1 : remembered);
    return static_cast<int>(printers.size());
}

void CMachineSelectionDlg::OnSelchangePrinter()
{
    m_strSelectedPrinter = GetDlgItemAs<QComboBox>(IDC_PRINTER)->currentText();
    ShowPrinterInfo(m_strSelectedPrinter);
}

bool CMachineSelectionDlg::ShowPrinterInfo(const QString& printerName)
{
    return ShowPrinterFields(*this, printerName, {IDC_STATUS, IDC_TYPE, IDC_LOCATION, IDC_COMMENT});
}
