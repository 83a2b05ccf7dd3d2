/*
 * Builds the surroundings a benchmark runs in and takes them down again. The constructor starts
 * the demo printers through a script, then points the print system, data folder, settings file and
 * message service at its own. The ready flag tells the destructor whether there is anything to
 * take down.
 */
#include "bench/BenchWorld.h"

#include "libraries/ProfileSection.h"

#include <QApplication>
#include <QProcess>

namespace {

bool DemoPrinters(const QString& action, const QString& folder, QString* socket)
{
    QProcess script;
    script.start(QStringLiteral(DRAVIK_SOURCE_DIR "/scripts/demo-printers"), {action, folder});
    script.waitForFinished(60000);
    if (socket)
        *socket = QString::fromLocal8Bit(script.readAllStandardOutput()).trimmed();
    return script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
}

} // namespace

void EnsureBenchApplication()
{
    if (QApplication::instance())
        return;
    // Qt reads this while the application is constructed, so it has to be set before.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "dravik_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
}

CBenchWorld::CBenchWorld()
{
    EnsureBenchApplication();
    QString socket;
    if (!DemoPrinters(QStringLiteral("start"), m_dir.filePath(QStringLiteral("printers")), &socket))
        return;
    m_bReady = true;
    qputenv("CUPS_SERVER", socket.toLocal8Bit());
    qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toLocal8Bit());
    CProfileSection::SetStoreFile(m_dir.filePath(QStringLiteral("Dravik.ini")));
    m_pPrevious = SetMessageService(&messages);
}

CBenchWorld::~CBenchWorld()
{
    if (!m_bReady)
        return;
    // The counter is a member and dies with this object, so the service must not point to it any
    // longer.
    SetMessageService(m_pPrevious);
    CProfileSection::SetStoreFile(QString());
    DemoPrinters(QStringLiteral("stop"), m_dir.filePath(QStringLiteral("printers")), nullptr);
}
