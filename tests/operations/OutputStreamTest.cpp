/*
 * Drives the job writer and its two output streams, a print queue and a file, and compares the
 * bytes that come out at the far end. The fixture starts a private scheduler with one queue; the
 * tests write through CPocketPostProcessor or straight into a CPrintSpool or CPrintToFile, then
 * read the job back from the scheduler or from disk. A target is opened, written and closed before
 * its finished output is compared. The failure tests cut a job off part way and require both that
 * the error surfaces by the time of the close and that no partial job is left behind.
 */
#include "operations/PrintSpool.h"
#include "operations/PrintToFile.h"
#include "operations/pocket/PocketPostProcessor.h"
#include "tests/support/PrivateScheduler.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cups/ipp.h>
#include <QTemporaryDir>

namespace {

// A file that cannot be opened yields a marker text rather than an empty array, so a comparison
// can tell a missing file from an empty one.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A short job through the writer: opening line, one move, closing line.
bool WriteJob(CAbstractPostProcessor& w)
{
    // The chain stops at the first call that returns false. The null QString produces the blank
    // line in the expected job.
    return w.BeginJob({0, 0, 0}, {0, 0, 5}, 8000, 1800, 1200, 0) && w.CutTo({1, 2, 5}, 1800, 1200) &&
           w.WriteLine(QString()) && w.EndJob(1200, 0);
}

// Coordinates come out in hundredths, so the move to {1, 2, 5} reads Z100,200,500. Feeds are
// divided by 60: 1800 becomes V30.0 and 1200 becomes V20.0.
const QByteArray kJobLf = ";;^IN;!MC0;\n!RC8000;!MC1;\n^PA;V20.0;Z0,0,500;\nV30.0;\nZ100,200,500;\n\n"
                          "V20.0;^PA;!ZM0;!MC0;^IN;\n";

class OutputStreamTest : public testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a
    // scheduler without its queue.
    void SetUp() override
    {
        ASSERT_TRUE(scheduler.Start()) << scheduler.Error().toStdString();
        ASSERT_TRUE(scheduler.AddQueue(QStringLiteral("Halvo1"), CPrivateScheduler::ShippedPpd(QStringLiteral("halvo"))))
            << scheduler.Error().toStdString();
    }

    // Members are destroyed in reverse order: the writer goes first, while the directory and the
    // scheduler it may still be using exist.
    CPrivateScheduler scheduler;
    QTemporaryDir dir;
    CPocketPostProcessor writer;
};

TEST_F(OutputStreamTest, SpoolerJobHasLfAndFileJobHasCrLf)
{
    // The first argument picks the target. With false the third argument is the job title on the
    // named queue; with true it is the path of the file.
    ASSERT_TRUE(writer.OpenOutput(false, QStringLiteral("Halvo1"), QStringLiteral("Job title")));
    ASSERT_TRUE(WriteJob(writer));
    ASSERT_TRUE(writer.CloseOutput());
    QByteArray spooled;
    QString title;
    ASSERT_TRUE(scheduler.WaitForJob(1, &spooled, &title));
    EXPECT_EQ(spooled, kJobLf);
    EXPECT_EQ(title, QStringLiteral("Job title"));

    const QString path = dir.filePath(QStringLiteral("Output.prn"));
    // The same writer is used again after its close, so nothing of the spooler job may carry over
    // into the file.
    ASSERT_TRUE(writer.OpenOutput(true, QStringLiteral("Halvo1"), path));
    ASSERT_TRUE(WriteJob(writer));
    ASSERT_TRUE(writer.CloseOutput());
    QByteArray crlf = kJobLf;
    crlf.replace("\n", "\r\n");
    EXPECT_EQ(ReadAll(path), crlf);
}

TEST_F(OutputStreamTest, DocumentTitleEmptyOrDefault)
{
    // A machine job passes the empty output-file text; only a missing name gives the default title.
    CPrintSpool empty;
    empty.SetPrinterName(QStringLiteral("Halvo1"));
    ASSERT_TRUE(empty.Open(QStringLiteral("")));
    ASSERT_TRUE(empty.Write(QStringLiteral("a\n")));
    ASSERT_TRUE(empty.Close());
    CPrintSpool unnamed;
    unnamed.SetPrinterName(QStringLiteral("Halvo1"));
    ASSERT_TRUE(unnamed.Open(QString()));
    ASSERT_TRUE(unnamed.Write(QStringLiteral("b\n")));
    ASSERT_TRUE(unnamed.Close());

    QString title;
    // Jobs are numbered from 1 in the order they were submitted, since each test has a fresh
    // scheduler.
    ASSERT_TRUE(scheduler.WaitForJob(1, nullptr, &title));
    // Qt treats a null and an empty QString as equal, so this requires only that the title has no
    // text.
    EXPECT_EQ(title, QString());
    ASSERT_TRUE(scheduler.WaitForJob(2, nullptr, &title));
    EXPECT_EQ(title, QStringLiteral("OutputData"));
}

TEST_F(OutputStreamTest, TargetThatCannotBeOpenedHoldsNoStream)
{
    // The refused targets are an unknown queue, no queue name, a file in a directory that does not
    // exist, and no file name.
    EXPECT_FALSE(writer.OpenOutput(false, QStringLiteral("NoSuchQueue"), QString()));
    EXPECT_FALSE(writer.OpenOutput(false, QString(), QString()));
    EXPECT_FALSE(writer.OpenOutput(true, QString(), dir.filePath(QStringLiteral("missing/Output.prn"))));
    EXPECT_FALSE(writer.OpenOutput(true, QString(), QString()));
    // Closing succeeds because the refused opens left nothing behind to flush or report.
    EXPECT_TRUE(writer.CloseOutput());

    // With the scheduler gone, even the queue that does exist must be refused.
    scheduler.Stop();
    EXPECT_FALSE(writer.OpenOutput(false, QStringLiteral("Halvo1"), QString()));
}

TEST_F(OutputStreamTest, OpeningAgainClosesThePreviousJobWhole)
{
    const QString first = dir.filePath(QStringLiteral("first.prn"));
    const QString second = dir.filePath(QStringLiteral("second.prn"));
    ASSERT_TRUE(writer.OpenOutput(true, QString(), first));
    ASSERT_TRUE(writer.WriteLine(QStringLiteral("A;")));
    ASSERT_TRUE(writer.OpenOutput(true, QString(), second));
    ASSERT_TRUE(writer.WriteLine(QStringLiteral("B;")));
    // The first file is read while the second is still open, so its content can only have been
    // completed by the second OpenOutput.
    EXPECT_EQ(ReadAll(first), QByteArray("A;\r\n"));
    ASSERT_TRUE(writer.CloseOutput());
    EXPECT_EQ(ReadAll(second), QByteArray("B;\r\n"));
}

TEST_F(OutputStreamTest, FileThatFailsPartWayIsReported)
{
    // /dev/full takes the file open but refuses every byte, as a full disk does.
    ASSERT_TRUE(writer.OpenOutput(true, QString(), QStringLiteral("/dev/full")));
    // Short lines may sit in a buffer, so which write fails, if one does, is left open. The close
    // is where the failure has to show.
    bool allWritten = true;
    for (int i = 0; i < 10 && allWritten; ++i)
        allWritten = writer.WriteLine(QStringLiteral(";;^IN;!MC0;"));
    EXPECT_FALSE(writer.CloseOutput());

    CPrintToFile big;
    ASSERT_TRUE(big.Open(QStringLiteral("/dev/full")));
    // One block of 1,048,576 bytes is large enough that the write itself has to report the
    // failure, not just the close.
    const QByteArray block(1 << 20, 'x');
    EXPECT_FALSE(big.WriteBytes(block.constData(), static_cast<int>(block.size())));
    EXPECT_FALSE(big.Close());
    EXPECT_TRUE(big.Close()); // a second close has nothing left to report
}

// A job goes beside a plain file and replaces it only when whole; a device cannot be replaced and is
// written in place.
TEST_F(OutputStreamTest, DevicesAreWrittenInPlacePlainFilesReplacedWhole)
{
    CPrintToFile device;
    ASSERT_TRUE(device.Open(QStringLiteral("/dev/null")));
    EXPECT_TRUE(device.Write(QStringLiteral("Z0,0,0;\n")));
    EXPECT_TRUE(device.Close());
    ASSERT_TRUE(device.Open(QStringLiteral("/dev/full")));
    EXPECT_FALSE(device.Write(QString(70000, QLatin1Char('x'))));
    EXPECT_FALSE(device.Close());
    // Had a device been replaced like a plain file, its name would now lead to a regular file.
    EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/null")).isFile());
    EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/full")).isFile());

    const QString path = dir.filePath(QStringLiteral("Output.prn"));
    CPrintToFile file;
    ASSERT_TRUE(file.Open(path));
    ASSERT_TRUE(file.Write(QStringLiteral("A;\n")));
    EXPECT_FALSE(QFile::exists(path)) << "not in place before it is whole";
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ReadAll(path), QByteArray("A;\r\n"));
    ASSERT_TRUE(file.Open(path));
    ASSERT_TRUE(file.Write(QStringLiteral("B;\n")));
    file.Discard();
    EXPECT_EQ(ReadAll(path), QByteArray("A;\r\n")) << "a job given up leaves the file as it was";
    // One entry in the directory shows that neither the finished job nor the discarded one left a
    // temporary file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Output.prn")});
}

TEST_F(OutputStreamTest, SpoolerJobThatFailsPartWayIsReported)
{
    ASSERT_TRUE(writer.OpenOutput(false, QStringLiteral("Halvo1"), QStringLiteral("cut short")));
    ASSERT_TRUE(writer.WriteLine(QStringLiteral(";;^IN;!MC0;")));
    scheduler.Stop();
    // Enough lines to overflow every buffer between the writer and the gone scheduler.
    bool ok = true;
    // The bound ends the test with a failure, not a hang, should the writer keep reporting
    // success.
    for (int i = 0; i < 100000 && ok; ++i)
        ok = writer.WriteLine(QStringLiteral("Z100,200,500;"));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(writer.CloseOutput());
}

TEST(OutputStreamLimit, SpoolerJobThatFailsPartWayNeverReachesTheMachine)
{
    // The scheduler stays up but refuses the document once it grows past its limit.
    CPrivateScheduler scheduler;
    // The limit is set before Start, so this test builds its own scheduler; the fixture's would
    // already be running.
    scheduler.SetRequestLimit(64 * 1024);
    ASSERT_TRUE(scheduler.Start()) << scheduler.Error().toStdString();
    ASSERT_TRUE(scheduler.AddQueue(QStringLiteral("Halvo1"), CPrivateScheduler::ShippedPpd(QStringLiteral("halvo"))))
        << scheduler.Error().toStdString();
    CPocketPostProcessor writer;
    ASSERT_TRUE(writer.OpenOutput(false, QStringLiteral("Halvo1"), QStringLiteral("too long")));
    bool ok = true;
    for (int i = 0; i < 100000 && ok; ++i)
        ok = writer.WriteLine(QStringLiteral("Z100,200,500;"));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(writer.CloseOutput());

    // Jobs of one queue run in order: once the next one arrived, the failed one would have too.
    ASSERT_TRUE(writer.OpenOutput(false, QStringLiteral("Halvo1"), QStringLiteral("short")));
    ASSERT_TRUE(writer.WriteLine(QStringLiteral("!MC0;")));
    ASSERT_TRUE(writer.CloseOutput());
    QByteArray job;
    // The failed job took number 1 when it was created, which makes this one number 2.
    ASSERT_TRUE(scheduler.WaitForJob(2, &job));
    EXPECT_EQ(job, QByteArray("!MC0;\n"));
    EXPECT_FALSE(scheduler.WaitForJob(1, &job, nullptr, 0));
    EXPECT_EQ(scheduler.JobState(1), IPP_JSTATE_CANCELED);
}

} // namespace
