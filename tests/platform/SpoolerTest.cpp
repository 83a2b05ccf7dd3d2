/*
 * Checks queue queries and raw print jobs against a private scheduler that the fixture starts with
 * two queues for each test. A job goes through Start, any number of Write calls, and then Finish
 * to print it or Cancel to drop it. The tests compare what the scheduler received with what was
 * sent. The last one stops the scheduler and checks that calls fail quickly instead of waiting.
 */
#include "platform/Spooler.h"
#include "platform/SpoolerJob.h"
#include "tests/support/BlockedTime.h"
#include "tests/support/PrivateScheduler.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class SpoolerTest : public testing::Test
{
protected:
    // Only the first queue gets a comment text. The scheduler's own error is printed on failure,
    // since nothing below can work without it.
    void SetUp() override
    {
        ASSERT_TRUE(scheduler.Start()) << scheduler.Error().toStdString();
        ASSERT_TRUE(scheduler.AddQueue(QStringLiteral("Halvo1"), CPrivateScheduler::ShippedPpd(QStringLiteral("halvo")),
                                       QStringLiteral("Bench machine")))
            << scheduler.Error().toStdString();
        ASSERT_TRUE(scheduler.AddQueue(QStringLiteral("Tobrin1"),
                                       CPrivateScheduler::ShippedPpd(QStringLiteral("tobrin"))))
            << scheduler.Error().toStdString();
    }

    CPrivateScheduler scheduler;
};

TEST_F(SpoolerTest, ListsQueuesWithDriverPortAndComment)
{
    std::vector<spooler::QueueInfo> queues;
    ASSERT_TRUE(spooler::ListQueues(queues));
    ASSERT_EQ(queues.size(), 2u);
    // Sorted by name, so the checks do not depend on the order in which the queues are listed.
    std::sort(queues.begin(), queues.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    EXPECT_EQ(queues[0].name, "Halvo1");
    EXPECT_EQ(queues[0].makeAndModel, "Mevorn Halvo");
    EXPECT_EQ(queues[0].info, "Bench machine");
    EXPECT_EQ(queues[0].deviceUri, scheduler.CaptureUri().toStdString());
    EXPECT_EQ(queues[0].status, spooler::QUEUE_STATUS_READY);
    EXPECT_EQ(queues[1].name, "Tobrin1");
    EXPECT_EQ(queues[1].makeAndModel, "Mevorn Tobrin");

    spooler::QueueInfo one;
    ASSERT_TRUE(spooler::QueryQueue("Tobrin1", one));
    EXPECT_EQ(one.makeAndModel, "Mevorn Tobrin");
    EXPECT_EQ(one.deviceUri, queues[1].deviceUri);
    EXPECT_FALSE(spooler::QueryQueue("tobrin1x", one));

    // Pausing the queue must show up in a new query, so the status is not fixed when the queue is
    // added.
    ASSERT_TRUE(scheduler.DisableQueue(QStringLiteral("Tobrin1"))) << scheduler.Error().toStdString();
    ASSERT_TRUE(spooler::QueryQueue("Tobrin1", one));
    EXPECT_EQ(one.status, spooler::QUEUE_STATUS_PAUSED);
    // Apart from the empty name, these contain characters with a meaning in a URI or a path.
    // "Halvo1/../Tobrin1" must not resolve to the real queue Tobrin1.
    for (const char* bad : {"", "Halvo1/../Tobrin1", "Tobrin1?x", "Tobrin1#", "Tobrin 1"})
        EXPECT_FALSE(spooler::QueryQueue(bad, one)) << bad;
}

TEST_F(SpoolerTest, RawJobArrivesByteForByteWithItsTitle)
{
    // Long enough to pass through several transfer buffers, with every byte value in it.
    QByteArray job;
    // Counts through all 256 byte values over and over, so a step that ended at a zero byte or
    // translated line ends would change the job.
    for (int i = 0; i < 200000; ++i)
        job.append(static_cast<char>(i % 256));
    job.append(";;^IN;\n");

    CSpoolerJob spool;
    ASSERT_TRUE(spool.Start("Halvo1", "Pocket 10x20"));
    // Read while the job is open, because Finish closes it.
    const int id = spool.JobId();
    EXPECT_TRUE(spool.Write(job.constData(), 1000));
    // An empty write succeeds and must neither end the job nor add to it.
    EXPECT_TRUE(spool.Write(job.constData(), 0));
    // The job is 200000 + 7 bytes long, so this one call carries the remaining 199007.
    EXPECT_TRUE(spool.Write(job.constData() + 1000, static_cast<std::size_t>(job.size()) - 1000));
    ASSERT_TRUE(spool.Finish());
    EXPECT_FALSE(spool.IsOpen());

    QByteArray got;
    QString title;
    ASSERT_TRUE(scheduler.WaitForJob(id, &got, &title));
    EXPECT_EQ(got, job);
    EXPECT_EQ(title, QStringLiteral("Pocket 10x20"));
}

TEST_F(SpoolerTest, CancelledJobNeverReachesTheMachine)
{
    CSpoolerJob broken;
    ASSERT_TRUE(broken.Start("Halvo1", "broken"));
    const int brokenId = broken.JobId();
    // Some data is sent first, so Cancel has to drop a job that has already begun.
    ASSERT_TRUE(broken.Write("V20.0;\n", 7));
    EXPECT_TRUE(broken.Cancel());
    EXPECT_FALSE(broken.IsOpen());
    EXPECT_FALSE(broken.Write("x", 1));

    // Jobs of one queue run in order: once the next one arrived, the cancelled one would have too.
    CSpoolerJob next;
    ASSERT_TRUE(next.Start("Halvo1", "next"));
    const int nextId = next.JobId();
    ASSERT_TRUE(next.Write("!MC0;\n", 6));
    ASSERT_TRUE(next.Finish());
    QByteArray got;
    ASSERT_TRUE(scheduler.WaitForJob(nextId, &got));
    EXPECT_EQ(got, QByteArray("!MC0;\n"));
    // A wait of 0 is enough, since the job that followed in the same queue has already arrived.
    EXPECT_FALSE(scheduler.WaitForJob(brokenId, &got, nullptr, 0));
}

TEST_F(SpoolerTest, UnknownQueueRefusesTheJob)
{
    CSpoolerJob spool;
    // A refused Start leaves the object closed and free for another try, as the next lines do.
    EXPECT_FALSE(spool.Start("NoSuchQueue", "t"));
    EXPECT_FALSE(spool.IsOpen());
    EXPECT_FALSE(spool.Start("", "t"));
    EXPECT_FALSE(spool.Start("Halvo1/../Halvo1", "t"));
}

TEST_F(SpoolerTest, StoppedSchedulerAnswersAtOnce)
{
    scheduler.Stop();
    // Starts after Stop has returned, so the time to shut down is not counted.
    const CBlockedTime blocked;
    // Begins with one entry to show that a failed listing empties the vector.
    std::vector<spooler::QueueInfo> queues(1);
    EXPECT_FALSE(spooler::ListQueues(queues));
    EXPECT_TRUE(queues.empty());
    spooler::QueueInfo one;
    EXPECT_FALSE(spooler::QueryQueue("Halvo1", one));
    CSpoolerJob spool;
    EXPECT_FALSE(spool.Start("Halvo1", "t"));
    // No wait on a scheduler that is not there (a connection waits up to 3 s for one that is).
    EXPECT_LT(blocked.Ms(), 3000);
}

} // namespace
