#include "libraries/DataFolder.h"
#include "libraries/MachineLib.h"
#include "libraries/MaterialLib.h"
#include "libraries/MillParamLib.h"
#include "libraries/ToolLib.h"
#include "libraries/XmlAccess.h"

#include "tests/libraries/ProfileFixture.h"
#include "tests/support/StateWait.h"

#include <QDir>

#include <chrono>
#include <functional>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Profile files made to hurt: far too deep, far too large, not files at all, or full of broken
// entries. Each is refused (or reported) once, quickly, with the reader's own message.
namespace {

struct Reader
{
    const char* name;
    int messageId;
    int depth;       // of the format, the root at 1
    QByteArray good; // a valid file of the kind
    std::function<bool(const QString&)> read;
};

QByteArray Shipped(const char* name)
{
    QFile file(QDir(CDataFolder::ShippedProfileFolder()).filePath(QString::fromUtf8(name)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

QByteArray MillParams()
{
    tagMILLPARAMSPEC spec;
    spec.LibraryVersion = QStringLiteral("1.0");
    spec.MachineName = QStringLiteral("Halvo");
    spec.MachineID = 12;
    spec.ParamMap.emplace(QStringLiteral("Flat,Wood"),
                          tagMILLPARAM{{8000, 600, 120, 1, 0.5, 0.2, 0}, {9000, 400, 100, 0.5, 0.25, 0, 0}});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mpr.xml"));
    EXPECT_TRUE(WriteMillParamProfile(path, spec));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

std::vector<Reader> Readers()
{
    return {
        {"machine", 4032, 3, Shipped("mcn_halvo.xml"),
         [](const QString& path) { return CMachineLib().Load(path); }},
        {"tool", 4034, 2, Shipped("tol_flat_1.0.xml"),
         [](const QString& path) { return CToolLib().Load(path, {}); }},
        {"material", 4033, 4, Shipped("mtl_halvo.xml"),
         [](const QString& path) { return CMaterialLib().Load(path, {}); }},
        {"cutting conditions", 4035, 4, MillParams(),
         [](const QString& path) { return CMillParamLib().Load(path); }},
    };
}

// good with extra put just before the root's end tag.
QByteArray Inserted(const QByteArray& good, const QByteArray& extra)
{
    const qsizetype end = good.lastIndexOf("</");
    EXPECT_GT(end, 0);
    return good.left(end) + extra + good.mid(end);
}

QByteArray Nested(int levels)
{
    return QByteArray("<a>").repeated(levels) + QByteArray("</a>").repeated(levels);
}

class HostileProfileTest : public ProfileTest
{
};

TEST_F(HostileProfileTest, ShippedFilesWithAFewStrayLevelsStillLoad)
{
    for (const Reader& reader : Readers()) {
        SCOPED_TRACE(reader.name);
        m_messages.messages.clear();
        EXPECT_TRUE(reader.read(Write(QStringLiteral("good.xml"), reader.good)));
        const QByteArray deepest = Inserted(reader.good, Nested(reader.depth + PROFILE_DEPTH_MARGIN - 1));
        EXPECT_TRUE(reader.read(Write(QStringLiteral("stray.xml"), deepest)));
        EXPECT_TRUE(m_messages.messages.empty());
    }
}

// Tens of thousands of levels once froze the start for minutes; a file over the size limit is no
// profile either. Both are refused before any document is built.
TEST_F(HostileProfileTest, DeepOrLargeFilesAreRefusedWithTheReadersMessage)
{
    const QByteArray deep = Nested(50000);
    const QByteArray padding = "<!--" + QByteArray(PROFILE_FILE_LIMIT, 'x') + "-->";
    for (const Reader& reader : Readers()) {
        SCOPED_TRACE(reader.name);
        const struct
        {
            const char* what;
            QByteArray content;
        } files[] = {
            {"deep", Inserted(reader.good, deep)},
            {"just too deep", Inserted(reader.good, Nested(reader.depth + PROFILE_DEPTH_MARGIN))},
            {"over the size limit", reader.good + padding},
        };
        for (const auto& file : files) {
            m_messages.messages.clear();
            EXPECT_FALSE(reader.read(Write(QStringLiteral("bad.xml"), file.content))) << file.what;
            EXPECT_EQ(m_messages.Ids(), std::vector<int>{reader.messageId}) << file.what;
        }
    }
}

// A FIFO under a profile's name once blocked the start for ever; a device that never ends filled
// the memory. Neither is read.
TEST_F(HostileProfileTest, OnlyRegularFilesAreRead)
{
    const QString fifo = Path(QStringLiteral("tol_fifo.xml"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = Path(QStringLiteral("tol_zero.xml"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    for (const QString& path : {fifo, zero}) {
        SCOPED_TRACE(path.toStdString());
        m_messages.messages.clear();
        auto read = std::async(std::launch::async, [&path] { return CToolLib().Load(path, {}); });
        const bool finished = read.wait_for(std::chrono::milliseconds(STATE_WAIT_MS)) == std::future_status::ready;
        if (!finished) // frees a reader blocked on the FIFO, so the test itself ends
            ::close(::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK));
        EXPECT_TRUE(finished);
        EXPECT_FALSE(read.get());
        EXPECT_EQ(m_messages.Ids(), std::vector<int>{4034});
    }
}

// Thousands of incomplete entries once showed thousands of boxes: one message names the first
// keys, and the complete entries still load.
TEST_F(HostileProfileTest, ManyIncompleteConditionEntriesAreReportedOnce)
{
    QByteArray entries;
    for (int i = 0; i < 8000; ++i)
        entries += "<MillParamInfo><ToolName>T" + QByteArray::number(i) + "</ToolName>"
                   "<MaterialName>Wood</MaterialName></MillParamInfo>";
    CMillParamLib lib;
    ASSERT_TRUE(lib.Load(Write(QStringLiteral("mpr.xml"), Inserted(MillParams(), entries))));
    ASSERT_EQ(m_messages.messages.size(), 1u);
    EXPECT_EQ(m_messages.messages[0].id, 4035);
    EXPECT_EQ(m_messages.messages[0].text, Text(4035, QStringLiteral(" (T0,Wood; T1,Wood; T2,Wood; \u2026)")));
    EXPECT_EQ(lib.GetParamMap().size(), 1u);
}

} // namespace
