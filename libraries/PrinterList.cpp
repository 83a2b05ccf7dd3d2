/*
 * Turns the spooler's queues into Qt strings and answers which printers exist and which drivers
 * they use. A CPrinterList asks the spooler once, in its constructor, and its lookups walk that
 * map without asking again. QueryPrinterInfo works apart from it and asks the spooler on each
 * call, so it can know a queue that an older list lacks.
 */
#include "libraries/PrinterList.h"

#include "common/MessageService.h"
#include "platform/Spooler.h"

#include <algorithm>
#include <new>

namespace {

QString FromSpooler(const std::string& s)
{
    return QString::fromStdString(s);
}

int Limit(int count, qsizetype size)
{
    // Keeps the loops inside the list: for three names a count of 5 becomes 3 and a count of -1
    // becomes 0.
    return std::clamp(count, 0, static_cast<int>(size));
}

} // namespace

bool QueryPrinterInfo(const QString& printerName, PrinterInfo* info)
{
    if (printerName.isEmpty() || printerName.size() > MAX_PRINTER_NAME)
        return false;
    spooler::QueueInfo q;
    if (!spooler::QueryQueue(printerName.toStdString(), q))
        return false;
    // A null info turns the call into a plain test of whether the queue exists.
    if (info) {
        info->printerName = FromSpooler(q.name);
        info->status = q.status;
        info->driverName = FromSpooler(q.makeAndModel);
        info->portName = FromSpooler(q.deviceUri);
        info->comment = FromSpooler(q.info);
    }
    return true;
}

bool IsFilePort(const QString& portName)
{
    return portName == QLatin1String("FILE:") || portName.startsWith(QLatin1String("file:"));
}

CPrinterList::CPrinterList()
{
    EnumLocalPrinters();
}

void CPrinterList::EnumLocalPrinters()
{
    try {
        std::vector<spooler::QueueInfo> queues;
        spooler::ListQueues(queues);
        for (const spooler::QueueInfo& q : queues)
            m_printers.insert(FromSpooler(q.name), FromSpooler(q.makeAndModel));
    } catch (const std::bad_alloc&) {
        // Entries inserted before memory ran out are dropped, so the list ends up empty rather
        // than partial.
        m_printers.clear();
        ReportOutOfMemory();
    }
}

bool CPrinterList::GetDriverName(const QString& printerName, QString& driverName) const
{
    const auto it = m_printers.constFind(printerName);
    if (it == m_printers.cend())
        return false;
    driverName = it.value();
    return true;
}

bool CPrinterList::FindPrinterByDriverPrefix(const QStringList& names, QString& printerName, int count) const
{
    // The names form the outer loop, so their order decides before the printers' order does: with
    // names "B", "A" and printers p1 (driver "A1") and p2 (driver "B1"), p2 is found.
    for (int i = 0; i < Limit(count, names.size()); ++i) {
        for (auto it = m_printers.cbegin(); it != m_printers.cend(); ++it) {
            if (it.value().startsWith(names[i])) {
                printerName = it.key();
                return true;
            }
        }
    }
    return false;
}

void CPrinterList::CollectPrintersByDriver(const QStringList& driverNames, QStringList& printers, int count) const
{
    for (int i = 0; i < Limit(count, driverNames.size()); ++i) {
        for (auto it = m_printers.cbegin(); it != m_printers.cend(); ++it) {
            // A printer is appended once for each name it matches, so a repeated or empty name can
            // list it twice.
            if (driverNames[i].isEmpty() || it.value() == driverNames[i])
                printers.append(it.key());
        }
    }
}
