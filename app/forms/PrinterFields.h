#pragma once

#include <QString>

class CFormDialog;
struct PrinterInfo;

// The controls of a dialog that show a printer's details; 0 for one the dialog does not have.
struct PrinterFieldIds
{
    int status;
    int driver;
    int port;
    int comment;
};

// Shows the printer's state (ready or busy), driver, port (without user information) and comment;
// an empty name empties the fields. False, the fields unchanged, when the printer cannot be read.
// info, when given, receives what was read.
bool ShowPrinterFields(CFormDialog& dialog, const QString& printer, const PrinterFieldIds& ids,
                       PrinterInfo* info = nullptr);
