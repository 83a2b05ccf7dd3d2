#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>

// What the dialogs show of one printer queue.
struct PrinterInfo
{
    QString printerName;
    std::uint32_t status = 0; // 0 when ready
    QString driverName;       // the machine model's driver name
    QString portName;         // the device URI
    QString comment;
};

// Longest printer name the queries take; a longer one fails instead of being cut.
constexpr int MAX_PRINTER_NAME = 255;

// Reads one printer's details from the spooler; false when it is unknown or the spooler cannot be asked.
bool QueryPrinterInfo(const QString& printerName, PrinterInfo* info);

// True for the port of a printer that writes its jobs to a file.
bool IsFilePort(const QString& portName);

// Snapshot of the local printers and their driver names, taken when the object is built. Names are
// kept in sorted order, so every walk is stable.
class CPrinterList
{
public:
    CPrinterList();
    virtual ~CPrinterList() = default;

    // The driver of printerName (exact name); false leaves driverName untouched.
    bool GetDriverName(const QString& printerName, QString& driverName) const;
    // The first printer whose driver name begins with one of the first count names, tried in order.
    bool FindPrinterByDriverPrefix(const QStringList& names, QString& printerName, int count) const;
    // Appends, for each of the first count names in order, every printer whose driver name equals it;
    // an empty name takes every printer.
    void CollectPrintersByDriver(const QStringList& driverNames, QStringList& printers, int count) const;

    const QMap<QString, QString>& Printers() const { return m_printers; }

private:
    void EnumLocalPrinters();

    QMap<QString, QString> m_printers; // printer name -> driver name
};
