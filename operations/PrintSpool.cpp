/*
 * Sends one print job at a time through the spooler, closing an earlier job before opening the
 * next and remembering a failed write until it has been reported.
 */
#include "operations/PrintSpool.h"

#include <QByteArray>

CPrintSpool::~CPrintSpool()
{
    Close();
}

bool CPrintSpool::Open(const QString& name)
{
    Close();
    m_bFailed = false;
    const QString title = name.isNull() ? QStringLiteral("OutputData") : name;
    return m_job.Start(m_strPrinterName.toStdString(), title.toStdString());
}

bool CPrintSpool::Close()
{
    if (!m_job.IsOpen()) {
        // A failed write has already cancelled the job, so this flag is its only trace; reading it
        // clears it.
        const bool ok = !m_bFailed;
        m_bFailed = false;
        return ok;
    }
    return m_job.Finish();
}

void CPrintSpool::Discard()
{
    if (m_job.IsOpen())
        m_job.Cancel();
    m_bFailed = false;
}

bool CPrintSpool::Write(const QString& str)
{
    // The 8-bit code page of this platform is UTF-8.
    const QByteArray bytes = str.toUtf8();
    return WriteBytes(bytes.constData(), static_cast<int>(bytes.size()));
}

bool CPrintSpool::WriteBytes(const void* p, int n)
{
    // Succeeds even with no job open.
    if (n == 0)
        return true;
    if (!m_job.IsOpen() || n < 0)
        return false;
    if (m_job.Write(p, static_cast<std::size_t>(n)))
        return true;
    m_bFailed = true;
    m_job.Cancel();
    return false;
}
