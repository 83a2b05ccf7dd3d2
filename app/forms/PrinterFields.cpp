#include "app/forms/PrinterFields.h"

#include "app/forms/FormDialog.h"
#include "app/forms/PortText.h"
#include "common/ResourceModule.h"
#include "libraries/PrinterList.h"

#include <utility>

namespace {
constexpr int IDS_PRINTER_READY = 1301;
constexpr int IDS_PRINTER_BUSY = 1302;
} // namespace

bool ShowPrinterFields(CFormDialog& dialog, const QString& printer, const PrinterFieldIds& ids, PrinterInfo* info)
{
    PrinterInfo read;
    if (!printer.isEmpty() && !QueryPrinterInfo(printer, &read))
        return false;
    const bool shown = !printer.isEmpty();
    const QString status =
        shown ? CResourceModule::LoadString(read.status == 0 ? IDS_PRINTER_READY : IDS_PRINTER_BUSY) : QString();
    const std::pair<int, QString> fields[] = {
        {ids.status, status},
        {ids.driver, read.driverName},
        {ids.port, shown ? DisplayablePort(read.portName) : QString()},
        {ids.comment, read.comment},
    };
    for (const auto& [id, text] : fields) {
        if (id != 0)
            dialog.SetDlgItemText(id, text);
    }
    if (info)
        *info = read;
    return true;
}
