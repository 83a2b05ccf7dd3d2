#pragma once

#include "tests/support/StateWait.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A print scheduler of the test's own: its configuration, spool and socket in a temporary folder,
// CUPS_SERVER pointing at it while the object lives. Its queues hand every job to a capture backend
// that stores the job's bytes and title in a folder, so a test sees exactly what a machine would get.
// A queue may carry a usb: device URI instead; its backend is a stand-in that never reaches a device
// and fails every job.
class CPrivateScheduler
{
public:
    CPrivateScheduler();
    ~CPrivateScheduler();

    CPrivateScheduler(const CPrivateScheduler&) = delete;
    CPrivateScheduler& operator=(const CPrivateScheduler&) = delete;

    // Makes the scheduler refuse any request body longer than bytes; takes effect at Start.
    void SetRequestLimit(qint64 bytes) { m_requestLimit = bytes; }
    // Starts the scheduler and waits until it answers; false with the reason in Error().
    bool Start();
    // Stops it by its process id and waits for it to end.
    void Stop();
    bool IsRunning() const { return m_process.state() == QProcess::Running; }

    // Adds an enabled queue made from a PPD file; it captures its jobs unless another device is given.
    bool AddQueue(const QString& name, const QString& ppdPath, const QString& comment = QString(),
                  const QString& deviceUri = QString());
    // Stops a queue as an operator would; jobs then wait.
    bool DisableQueue(const QString& name);
    // The shipped PPD of a model ("halvo", "tobrin", ...), and a copy of it under another driver name.
    static QString ShippedPpd(const QString& model);
    QString PpdWithDriverName(const QString& driverName);

    // Waits for job jobId to reach the capture backend (with no time, looks once); its bytes and
    // document title.
    bool WaitForJob(int jobId, QByteArray* data, QString* title = nullptr, int timeoutMs = STATE_WAIT_MS) const;

    // The device URI of every queue added here.
    QString CaptureUri() const { return QStringLiteral("capture:") + m_dir.path() + QStringLiteral("/capture"); }
    // The job's state as the scheduler reports it (the IPP job-state number), 0 when unknown.
    int JobState(int jobId) const;

    QString SocketPath() const { return m_dir.path() + QStringLiteral("/cups.sock"); }
    QString Error() const { return m_error; }

private:
    bool Prepare();
    bool Run(const QString& program, const QStringList& args);

    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_error;
    QByteArray m_savedServer;
    bool m_hadServer = false;
    int m_ppdCount = 0;
    qint64 m_requestLimit = 0;
};
