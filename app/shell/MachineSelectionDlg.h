#pragma once

#include "app/forms/FormDialog.h"

#include <QStringList>

// Machine selection (dialog 1011): the installed printers whose driver is one of the supported model
// drivers, with the chosen one's state, driver, port and comment. The caller reads the selected
// printer after OK; what the choice changes is the caller's business.
class CMachineSelectionDlg : public CFormDialog
{
public:
    static constexpr int IDD = 1011;
    static constexpr int IDC_PRINTER = 3150;
    static constexpr int IDC_STATUS = 3151;
    static constexpr int IDC_TYPE = 3152;
    static constexpr int IDC_LOCATION = 3153;
    static constexpr int IDC_COMMENT = 3154;

    CMachineSelectionDlg(const QString& currentPrinter, const QStringList& driverNames, int count,
                         QWidget* parent = nullptr);

    QString GetSelectedPrinter() const { return m_strSelectedPrinter; }

    // Fills combo box id with the printers of the supported drivers, driver by driver, and selects
    // the saved printer (else the first); the number of printers.
    int FillPrinterCombo(int id);
    // Shows the state, driver, port and comment of a printer; false, the fields unchanged, when it
    // cannot be read. An empty name empties the fields.
    bool ShowPrinterInfo(const QString& printerName);

protected:
    QList<SRequiredControl> RequiredControls() const override;
    bool OnInitDialog() override;

private:
    void OnSelchangePrinter();

    QStringList m_driverNames;
    int m_nDriverCount;
    QString m_strSelectedPrinter;
};
