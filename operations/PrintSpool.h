#pragma once

#include "operations/PrintStream.h"
#include "platform/SpoolerJob.h"

// A job sent as one raw document to a machine's print queue. Lines end with LF, as written.
// A job that fails part-way is withdrawn, so the machine never runs a truncated job.
class CPrintSpool : public CPrintStream
{
public:
    CPrintSpool() = default;
    ~CPrintSpool() override;

    void SetPrinterName(const QString& name) { m_strPrinterName = name; }

    // Starts the job on the printer set before; name is the document title, "OutputData" when null.
    bool Open(const QString& name) override;
    // Ends the document, or withdraws it after a failed write.
    bool Close() override;
    // Withdraws the document, so the machine never runs a job cut short.
    void Discard() override;
    bool Write(const QString& str) override;
    bool WriteBytes(const void* p, int n) override;

    bool IsOpen() const { return m_job.IsOpen(); }

private:
    CSpoolerJob m_job;
    QString m_strPrinterName;
    bool m_bFailed = false;
};
