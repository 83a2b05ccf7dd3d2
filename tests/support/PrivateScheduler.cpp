/*
 * Runs a private cupsd in a temporary folder for tests and hands back the jobs it receives.
 * Construction points CUPS_SERVER at a socket in that folder, which is how the command-line tools
 * and the libcups calls made here find this scheduler. Start writes the folder tree, the
 * configuration and two backend scripts, launches cupsd and polls its socket; adding or disabling
 * a queue needs the scheduler up. A job printed to a capturing queue ends as files in the capture
 * folder, and WaitForJob polls for them. Failures to start or to run a tool leave their reason in
 * m_error.
 */
#include "tests/support/PrivateScheduler.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <cups/cups.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const char* const kSystemServerBin = "/usr/lib/cups";

// Stores each job as job-<id>.prn with its title beside it; the data file appears last and whole.
const char kCaptureBackend[] = R"(#!/bin/sh
# Listed as a device class when called without arguments.
[ $# -eq 0 ] && { echo 'direct capture "Unknown" "Job capture"'; exit 0; }
umask 022
dir="${DEVICE_URI#capture:}"
printf '%s' "$3" > "$dir/job-$1.title"
if [ $# -ge 6 ]; then cat "$6"; else cat; fi > "$dir/job-$1.part" || exit 1
mv "$dir/job-$1.part" "$dir/job-$1.prn"
)";

// Lets queues carry usb: device URIs without ever reaching a real device: lists nothing, fails every job.
const char kUsbBackend[] = R"(#!/bin/sh
[ $# -eq 0 ] && exit 0
echo "ERROR: no USB device in a test scheduler" >&2
exit 1
)";

// Replaces the whole contents, so a new Start after a Stop writes the configuration with the
// current request limit.
bool WriteFile(const QString& path, const QByteArray& text, QFileDevice::Permissions perms)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        return false;
    f.close();
    return f.setPermissions(perms);
}

// True when something accepts connections on the unix socket at path.
bool Answers(const QString& path)
{
    const QByteArray p = path.toLocal8Bit();
    sockaddr_un addr{};
    // The terminating zero needs a byte of its own: with Linux's 108-byte sun_path the longest
    // accepted path is 107 bytes.
    if (static_cast<std::size_t>(p.size()) >= sizeof addr.sun_path)
        return false;
    addr.sun_family = AF_UNIX;
    std::copy(p.begin(), p.end(), addr.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// Mode 0644; kExecutable adds the three execute bits, giving 0755.
constexpr QFileDevice::Permissions kReadable = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ReadGroup | QFileDevice::ReadOther;
constexpr QFileDevice::Permissions kExecutable = kReadable | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                                 QFileDevice::ExeOther;

} // namespace

CPrivateScheduler::CPrivateScheduler() : m_dir(QDir::tempPath() + QStringLiteral("/dravik-cups-XXXXXX"))
{
    // Remembered separately so that the destructor can remove a variable that was not there
    // before, rather than leave it set but empty.
    m_hadServer = qEnvironmentVariableIsSet("CUPS_SERVER");
    m_savedServer = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", SocketPath().toLocal8Bit());
}

CPrivateScheduler::~CPrivateScheduler()
{
    // cupsd has to end while its folder still exists; m_dir deletes the folder when the members
    // are destroyed after this body.
    Stop();
    if (m_hadServer)
        qputenv("CUPS_SERVER", m_savedServer);
    else
        qunsetenv("CUPS_SERVER");
}

bool CPrivateScheduler::Prepare()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString root = m_dir.path();
    // The scheduler's own user runs the backend and must reach the capture folder.
    QFile::setPermissions(root, kExecutable);
    QDir d(root);
    for (const char* sub : {"conf", "bin", "bin/backend", "spool", "cache", "state", "tmp", "log", "capture"}) {
        if (!d.mkpath(QString::fromLatin1(sub))) {
            m_error = QStringLiteral("cannot create ") + QString::fromLatin1(sub);
            return false;
        }
        QFile::setPermissions(root + QLatin1Char('/') + QString::fromLatin1(sub), kExecutable);
    }
    // Mode 0777, because the capture script creates its files here and may run as a user who does
    // not own the folder.
    QFile::setPermissions(root + QStringLiteral("/capture"), kExecutable | QFileDevice::WriteGroup |
                                                                   QFileDevice::WriteOther);
    // Everything but the backends comes from the system's installation.
    const QDir system(QString::fromLatin1(kSystemServerBin));
    // bin/backend already exists as a real folder, so that the scripts written below can sit
    // beside links to the system's backends.
    for (const QString& entry : system.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry != QLatin1String("backend"))
            QFile::link(system.filePath(entry), root + QStringLiteral("/bin/") + entry);
    }
    const QDir backends(system.filePath(QStringLiteral("backend")));
    for (const QString& entry : backends.entryList(QDir::Files | QDir::NoDotAndDotDot)) {
        // The usb script is written under this name below; opening a link there for writing would
        // follow it and truncate the system's own backend.
        if (entry != QLatin1String("usb"))
            QFile::link(backends.filePath(entry), root + QStringLiteral("/bin/backend/") + entry);
    }

    const QByteArray r = root.toLocal8Bit();
    const QByteArray files = "ServerRoot " + r + "/conf\nServerBin " + r + "/bin\nRequestRoot " + r +
                             "/spool\nCacheDir " + r + "/cache\nStateDir " + r + "/state\nTempDir " + r +
                             "/tmp\nAccessLog " + r + "/log/access_log\nErrorLog " + r +
                             "/log/error_log\nPageLog " + r + "/log/page_log\nPrintcap " + r +
                             "/state/printcap\nFileDevice Yes\n";
    // Without a positive limit the directive is left out and cupsd keeps its default.
    const QByteArray limit = m_requestLimit > 0 ? "LimitRequestBody " + QByteArray::number(m_requestLimit) + '\n'
                                                : QByteArray();
    const QByteArray conf = limit + "Listen " + SocketPath().toLocal8Bit() +
                            "\nLogLevel info\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                            "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n"
                            "  </Limit>\n</Policy>\n";
    if (!WriteFile(root + QStringLiteral("/conf/cups-files.conf"), files, kReadable) ||
        !WriteFile(root + QStringLiteral("/conf/cupsd.conf"), conf, kReadable) ||
        !WriteFile(root + QStringLiteral("/bin/backend/capture"), kCaptureBackend, kExecutable) ||
        !WriteFile(root + QStringLiteral("/bin/backend/usb"), kUsbBackend, kExecutable)) {
        m_error = QStringLiteral("cannot write the configuration");
        return false;
    }
    return true;
}

// Call it from a thread that outlives the scheduler: Linux delivers the parent-death signal set
// below when the thread that created the child ends, even if the process lives on.
bool CPrivateScheduler::Start()
{
    if (IsRunning())
        return true;
    if (!Prepare())
        return false;
    const QString conf = m_dir.path() + QStringLiteral("/conf/");
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that dies without its destructor must not leave its scheduler behind.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // With -f cupsd stays in the foreground, so the process started here is the scheduler itself
    // and its id is the one Stop signals.
    m_process.start(QStringLiteral("/usr/sbin/cupsd"),
                    {QStringLiteral("-f"), QStringLiteral("-c"), conf + QStringLiteral("cupsd.conf"),
                     QStringLiteral("-s"), conf + QStringLiteral("cups-files.conf")});
    if (!m_process.waitForStarted(STATE_WAIT_MS)) {
        m_error = QStringLiteral("cupsd did not start: ") + m_process.errorString();
        return false;
    }
    const QDeadlineTimer deadline(STATE_WAIT_MS);
    // A started process is not necessarily listening yet, so a connection is tried about every 20
    // ms until one succeeds.
    while (!deadline.hasExpired()) {
        if (!IsRunning()) {
            m_error = QStringLiteral("cupsd ended at start-up");
            return false;
        }
        if (Answers(SocketPath()))
            return true;
        QThread::msleep(20);
    }
    m_error = QStringLiteral("cupsd did not answer");
    Stop();
    return false;
}

void CPrivateScheduler::Stop()
{
    if (!IsRunning())
        return;
    const qint64 pid = m_process.processId();
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    // Ten seconds for an orderly end, then SIGKILL. Waiting also updates the state behind
    // IsRunning, without which a later Start would return early.
    if (!m_process.waitForFinished(10000)) {
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        m_process.waitForFinished(5000);
    }
}

// Succeeds only on a normal exit with code 0 within STATE_WAIT_MS. The tool inherits CUPS_SERVER,
// so it needs no server argument.
bool CPrivateScheduler::Run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(STATE_WAIT_MS) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = program + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll());
        return false;
    }
    return true;
}

bool CPrivateScheduler::AddQueue(const QString& name, const QString& ppdPath, const QString& comment,
                                 const QString& deviceUri)
{
    // The place of -E matters to lpadmin: after -p it enables the queue and lets it accept jobs,
    // before it would request encryption.
    QStringList args = {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                        deviceUri.isEmpty() ? CaptureUri() : deviceUri,
                        QStringLiteral("-P"), ppdPath};
    if (!comment.isEmpty())
        args << QStringLiteral("-D") << comment;
    return Run(QStringLiteral("/usr/sbin/lpadmin"), args);
}

int CPrivateScheduler::JobState(int jobId) const
{
    // Drops any server name libcups has stored, so that it reads CUPS_SERVER again.
    cupsSetServer(nullptr);
    cups_job_t* jobs = nullptr;
    // Covers all users, all queues and finished jobs, so a completed job still has a state. On
    // failure n is -1, the loop is skipped and the result is 0.
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    int state = 0;
    for (int i = 0; i < n; ++i) {
        if (jobs[i].id == jobId)
            state = jobs[i].state;
    }
    cupsFreeJobs(n, jobs);
    return state;
}

bool CPrivateScheduler::DisableQueue(const QString& name)
{
    return Run(QStringLiteral("/usr/sbin/cupsdisable"), {name});
}

QString CPrivateScheduler::ShippedPpd(const QString& model)
{
    return QStringLiteral(DRAVIK_SOURCE_DIR "/resources/cups/mevorn-") + model + QStringLiteral(".ppd");
}

// Needs a Start first, as the copy goes into the conf folder created there. Returns an empty path
// when reading or writing fails.
QString CPrivateScheduler::PpdWithDriverName(const QString& driverName)
{
    QFile source(ShippedPpd(QStringLiteral("halvo")));
    if (!source.open(QIODevice::ReadOnly))
        return {};
    QByteArray text = source.readAll();
    text.replace("*NickName: \"Mevorn Halvo\"", "*NickName: \"" + driverName.toUtf8() + '"');
    // The counter gives each copy its own file, driver-1.ppd then driver-2.ppd, so earlier paths
    // keep their contents.
    const QString path = m_dir.path() + QStringLiteral("/conf/driver-%1.ppd").arg(++m_ppdCount);
    return WriteFile(path, text, kReadable) ? path : QString();
}

bool CPrivateScheduler::WaitForJob(int jobId, QByteArray* data, QString* title, int timeoutMs) const
{
    const QString base = m_dir.path() + QStringLiteral("/capture/job-%1").arg(jobId);
    const QDeadlineTimer deadline(timeoutMs);
    // The capture script writes the title first and renames the finished data last, so once
    // job-12.prn exists, job 12 can be read whole. A job that fails before the rename runs into
    // the deadline.
    while (!QFile::exists(base + QStringLiteral(".prn"))) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    QFile prn(base + QStringLiteral(".prn"));
    QFile ttl(base + QStringLiteral(".title"));
    if (!prn.open(QIODevice::ReadOnly) || !ttl.open(QIODevice::ReadOnly))
        return false;
    if (data)
        *data = prn.readAll();
    if (title)
        *title = QString::fromUtf8(ttl.readAll());
    return true;
}
