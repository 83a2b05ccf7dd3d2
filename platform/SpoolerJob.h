#pragma once

#include <cstddef>
#include <string>

typedef struct _http_s http_t;

// One raw document sent to a print queue as it is written. Bytes pass to the machine unchanged.
class CSpoolerJob
{
public:
    CSpoolerJob() = default;
    ~CSpoolerJob();

    CSpoolerJob(const CSpoolerJob&) = delete;
    CSpoolerJob& operator=(const CSpoolerJob&) = delete;

    // Creates the job on queue with the document title; false when the queue does not take it.
    bool Start(const std::string& queue, const std::string& title);
    // True only when every byte was accepted.
    bool Write(const void* data, std::size_t size);
    // Ends the document so that the queue prints it; false, with the job withdrawn, after a failed
    // write or when the scheduler did not accept it.
    bool Finish();
    // Withdraws the job so that nothing of it reaches the machine.
    bool Cancel();

    bool IsOpen() const { return m_http != nullptr; }
    int JobId() const { return m_jobId; }

private:
    void Disconnect();

    http_t* m_http = nullptr;
    std::string m_queue;
    int m_jobId = 0;
    bool m_bFailed = false;
};
