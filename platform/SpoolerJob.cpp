#include "platform/SpoolerJob.h"

#include "platform/SchedulerConnection.h"
#include "platform/Spooler.h"

#include <cups/cups.h>

CSpoolerJob::~CSpoolerJob()
{
    // A job neither finished nor cancelled must not reach the machine half written.
    if (IsOpen())
        Cancel();
}

void CSpoolerJob::Disconnect()
{
    if (m_http) {
        httpClose(m_http);
        m_http = nullptr;
    }
}

bool CSpoolerJob::Start(const std::string& queue, const std::string& title)
{
    if (IsOpen())
        Cancel();
    m_jobId = 0;
    m_bFailed = false;
    if (!spooler::IsQueueName(queue))
        return false;
    m_http = spooler::ConnectToScheduler();
    if (!m_http)
        return false;
    m_queue = queue;
    m_jobId = cupsCreateJob(m_http, queue.c_str(), title.c_str(), 0, nullptr);
    if (m_jobId <= 0) {
        m_jobId = 0;
        Disconnect();
        return false;
    }
    if (cupsStartDocument(m_http, queue.c_str(), m_jobId, title.c_str(), CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
        Cancel();
        return false;
    }
    return true;
}

bool CSpoolerJob::Write(const void* data, std::size_t size)
{
    if (!IsOpen())
        return false;
    if (size == 0)
        return true;
    if (cupsWriteRequestData(m_http, static_cast<const char*>(data), size) == HTTP_STATUS_CONTINUE)
        return true;
    m_bFailed = true;
    return false;
}

bool CSpoolerJob::Finish()
{
    if (!IsOpen())
        return false;
    // A document that lost bytes, or whose connection broke, is withdrawn; finishing such a
    // connection can also spin inside the client library.
    if (m_bFailed || httpError(m_http) != 0) {
        Cancel();
        return false;
    }
    const ipp_status_t status = cupsFinishDocument(m_http, m_queue.c_str());
    Disconnect();
    m_jobId = 0;
    return status <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

bool CSpoolerJob::Cancel()
{
    if (!IsOpen())
        return false;
    // The document connection is mid-request; the cancel goes over a fresh one.
    Disconnect();
    bool cancelled = false;
    if (http_t* http = spooler::ConnectToScheduler()) {
        cancelled = cupsCancelJob2(http, m_queue.c_str(), m_jobId, 0) <= IPP_STATUS_OK_EVENTS_COMPLETE;
        httpClose(http);
    }
    m_jobId = 0;
    return cancelled;
}
