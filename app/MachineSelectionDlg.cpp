/*
 * Offers the installed printers that use one of the given drivers and shows the state, driver,
 * port and comment of the chosen one. Opening the dialog fills the combo, hooks its change handler
 * and then calls that handler once directly, so the stored name and the information fields agree
 * with the combo from the start. Later changes take the same path: the combo's text goes to
 * m_strSelectedPrinter and from there to ShowPrinterInfo.
 */
#include "app/MachineSelectionDlg.h"

#include "app/PortText.h"
#include "common/ResourceModule.h"
#include "libraries/PreferenceInfo.h"
#include "libraries/PrinterList.h"

#include <QComboBox>

#include <algorithm>

namespace {
constexpr int IDS_PRINTER_READY = 1301;
constexpr int IDS_PRINTER_BUSY = 1302;
} // namespace

CMachineSelectionDlg::CMachineSelectionDlg(const QString& currentPrinter, const QStringList& driverNames, int count,
                                           QWidget* parent)
    : CFormDialog(IDD, parent), m_driverNames(driverNames), m_nDriverCount(count), m_strSelectedPrinter(currentPrinter)
{
}

QList<int> CMachineSelectionDlg::RequiredControls() const
{
    return {IDOK, IDCANCEL, IDC_PRINTER, IDC_STATUS, IDC_TYPE, IDC_LOCATION, IDC_COMMENT};
}

bool CMachineSelectionDlg::OnInitDialog()
{
    FillPrinterCombo(IDC_PRINTER);
    OnSelChange(IDC_PRINTER, [this] { OnSelchangePrinter(); });
    // This replaces the name given to the constructor; with no printer found the combo's text, and
    // so the selection, is empty.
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
    // A saved printer missing from the list gives -1, which becomes 0, the first printer. An empty
    // list gets index -1, so nothing is selected.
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
    if (printerName.isEmpty()) {
        for (const int id : {IDC_STATUS, IDC_TYPE, IDC_LOCATION, IDC_COMMENT})
            SetDlgItemText(id, QString());
        return true;
    }
    PrinterInfo info;
    if (!QueryPrinterInfo(printerName, &info))
        return false;
    SetDlgItemText(IDC_STATUS, CResourceModule::LoadString(info.status == 0 ? IDS_PRINTER_READY : IDS_PRINTER_BUSY));
    SetDlgItemText(IDC_TYPE, info.driverName);
    SetDlgItemText(IDC_LOCATION, DisplayablePort(info.portName));
    SetDlgItemText(IDC_COMMENT, info.comment);
    return true;
}
