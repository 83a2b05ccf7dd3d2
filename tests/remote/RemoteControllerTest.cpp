#include "remote/FailureReport.h"
#include "remote/RemoteController.h"
#include "tests/support/ConnectionlessController.h"
#include "tests/support/FakeRemotePort.h"
#include "platform/VirtualClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The connection operations belong to the concrete controllers; these tests drive the core.
using CCoreController = TConnectionlessController<CRemoteController>;

// A controller on a scripted machine, on virtual time.
struct Machine
{
    explicit Machine(const CRemoteController::Revision& revision = CRemoteController::CURRENT_REVISION)
        : controller(&port, clock, revision)
    {
    }
    std::uint64_t Elapsed() { return clock.NowMs() - start; }
    // Every hold of the lock was given back, and none twice.
    void ExpectLockReleased() const
    {
        EXPECT_EQ(port.lockDepth, 0);
        EXPECT_FALSE(port.unbalanced);
    }

    // Members are initialised in the order of declaration, and that order matters: the port and
    // the controller take the clock, the controller takes the port, and start is read last. The
    // clock begins at 1000, so only the difference to start is a length.
    CVirtualClock clock{1000};
    CFakeRemotePort port{clock};
    CCoreController controller;
    std::uint64_t start = clock.NowMs();
};

using Script = std::function<void(CFakeRemotePort&)>;

Bytes Concat(const Bytes& a, const Bytes& b)
{
    Bytes all = a;
    all.insert(all.end(), b.begin(), b.end());
    return all;
}

// Byte i holds i + 1, so Counting(4) is 1, 2, 3, 4. Each byte tells its position, and for the
// short replies used here none is 0.
Bytes Counting(int n)
{
    Bytes bytes;
    for (int i = 0; i < n; ++i)
        bytes.push_back(static_cast<std::uint8_t>(i + 1));
    return bytes;
}

// Catches reported failures for as long as it lives and then puts the earlier handler back. The
// handler holds a pointer to this object, so the object must stay where it was built, and nested
// recorders must end in reverse order.
class CRecordedFailures
{
public:
    CRecordedFailures()
        : m_previous(SetRemoteFailureHandler(
              [this](RemoteFailure failure, const std::string& detail) { failures.push_back({failure, detail}); }))
    {
    }
    ~CRecordedFailures() { SetRemoteFailureHandler(m_previous); }

    // Declared before m_previous so that the list exists before the handler that writes to it is
    // installed.
    std::vector<std::pair<RemoteFailure, std::string>> failures;

private:
    RemoteFailureHandler m_previous;
};

// Bits of the second status word. SendCommand waits while BUSY is set, WaitCommandDone while
// NOT_DONE is set, and the error bit ends either wait with a failure.
constexpr std::uint32_t BUSY = CRemoteController::STATUS_BUSY;
constexpr std::uint32_t NOT_DONE = CRemoteController::STATUS_NOT_DONE;
constexpr std::uint32_t ERROR_BIT = CRemoteController::STATUS_ERROR;

using Sequence = std::function<bool(CRemoteController&)>;

// One sequence on a scripted machine: its result, and its trace or its length on virtual time where
// the case gives them. The lock always comes back.
struct SequenceCase
{
    const char* name;
    Script script;
    Sequence run;
    bool result;
    const char* trace = nullptr;
    // Negative means that the length is not checked, which leaves 0 usable as an expected length.
    std::int64_t elapsedMs = -1;
};

void RunCases(std::initializer_list<SequenceCase> cases)
{
    for (const SequenceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh machine for each case, since queued statuses, failures and elapsed time would
        // otherwise carry over into the next one.
        Machine m;
        c.script(m.port);
        EXPECT_EQ(c.run(m.controller), c.result);
        if (c.trace)
        {
            EXPECT_EQ(m.port.Trace(), c.trace);
        }
        if (c.elapsedMs >= 0)
        {
            EXPECT_EQ(m.Elapsed(), static_cast<std::uint64_t>(c.elapsedMs));
        }
        m.ExpectLockReleased();
        // Each lock attempt, nested ones included, must ask for the same 10000 ms. A refused poll
        // therefore costs the full 10 seconds in the timing cases.
        for (std::uint32_t timeout : m.port.lockTimeouts)
            EXPECT_EQ(timeout, 10000u);
    }
}

TEST(RemoteControllerTest, RequestReplySequenceReadsTheAnnouncedBytesUnderOneLock)
{
    struct Case
    {
        const char* name;
        Script script;
        int asked;
        int received; // ReadReply; ReadBytes succeeds only when it equals `asked`
        const char* trace;
    };
    // The read of the reply takes the smaller of the asked and the announced size: 24 asked and 4
    // announced reads 4, and 4 asked with 8 announced also reads 4. With nothing asked the request
    // and the poll still happen, but no reply is read. The error bit wins over a reply count. A
    // negative length is refused before the lock is taken, hence the empty trace.
    const Case cases[] = {
        {"reply at the first poll", [](auto& p) { p.QueueReply(Counting(4)); }, 4, 4, "L O0207 I0001:8 I0003:4 U"},
        {"reply after two empty polls", [](auto& p) { p.QueueReply(Counting(4), 2); }, 4, 4,
         "L O0207 I0001:8 I0001:8 I0001:8 I0003:4 U"},
        {"shorter reply than asked", [](auto& p) { p.QueueReply(Counting(4)); }, 24, 4, "L O0207 I0001:8 I0003:4 U"},
        {"longer reply than asked", [](auto& p) { p.QueueReply(Counting(8)); }, 4, 4, "L O0207 I0001:8 I0003:4 U"},
        {"nothing asked", [](auto& p) { p.QueueReply(Counting(4)); }, 0, 0, "L O0207 I0001:8 U"},
        {"error bit with a reply count", [](auto& p) { p.QueueReply(Counting(4), 0, ERROR_BIT); }, 4, -1,
         "L O0207 I0001:8 U"},
        {"status read fails", [](auto& p) { p.failIn = {0x0001}; }, 4, -1, "L O0207 I0001:8 U"},
        {"request refused", [](auto& p) { p.failOut = {0x0207}; }, 4, -1, "L O0207 U"},
        {"reply read fails",
         [](auto& p) {
             // The reply is announced as usual, so only the last transfer of the sequence fails.
             p.QueueReply(Counting(4));
             p.failIn = {0x0003};
         },
         4, -1, "L O0207 I0001:8 I0003:4 U"},
        {"lock refused", [](auto& p) { p.failLockFrom = 1; }, 4, -1, "L!"},
        {"negative length", [](auto& p) { p.QueueReply(Counting(4)); }, -1, -1, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Machine m;
        c.script(m.port);
        // The marker 0xEE does not occur in the replies, so a byte written past the reply shows
        // up. After a failure the index below becomes 0, which checks that the first byte was not
        // touched.
        Bytes buf(32, 0xEE);
        EXPECT_EQ(m.controller.ReadReply(0x0207, buf.data(), c.asked), c.received);
        EXPECT_EQ(m.port.Trace(), c.trace);
        for (int i = 0; i < c.received; ++i)
            EXPECT_EQ(buf[static_cast<std::size_t>(i)], i + 1);
        EXPECT_EQ(buf[static_cast<std::size_t>(std::max(c.received, 0))], 0xEE) << "nothing beyond the reply";
        m.ExpectLockReleased();

        // The first machine has used up its script, so ReadBytes gets a new one with the same
        // script.
        Machine again;
        c.script(again.port);
        // The test for asked >= 0 is needed: for the negative length asked and received are both
        // -1, and comparing them alone would expect success.
        EXPECT_EQ(again.controller.ReadBytes(0x0207, buf.data(), c.asked), c.asked >= 0 && c.received == c.asked);
        EXPECT_EQ(again.port.Trace(), c.trace);
        again.ExpectLockReleased();
    }
}

TEST(RemoteControllerTest, WaitsEndAtTheirLimitsOnVirtualTime)
{
    // Polls fall at 5, 15, 25, ... ms; the limit is tested after each pause.
    const Sequence read = [](CRemoteController& c) {
        Bytes buf(4);
        return c.ReadBytes(0x0207, buf.data(), 4);
    };
    const Sequence command = [](CRemoteController& c) { return c.SendCommand(0x0240); };
    const Sequence done = [](CRemoteController& c) { return c.WaitCommandDone(); };
    // Poll n falls at 5 + 10 * (n - 1) ms. A reply after 299 empty polls comes with poll 300 at
    // 2995, within the limit of 3000; the next pause ends at 3005, past it. For a busy device the
    // same sum gives 9995 as the last good poll and 10005 as the failure. When the second lock is
    // refused, the time is the 5 ms pause plus the 10000 ms spent waiting for the lock, and no
    // further poll is tried.
    RunCases({
        {"reply never announced", [](auto&) {}, read, false, nullptr, 3005},
        {"reply at the last poll within the limit", [](auto& p) { p.QueueReply(Counting(4), 299); }, read, true,
         nullptr, 2995},
        {"busy that never clears", [](auto& p) { p.idleStatus = BUSY; }, command, false, nullptr, 10005},
        {"busy for three polls", [](auto& p) { p.QueueStatus(BUSY, 3); }, command, true, nullptr, 35},
        {"busy clears at the last poll within the limit", [](auto& p) { p.QueueStatus(BUSY, 999); }, command, true,
         nullptr, 9995},
        {"not done is not awaited by a command", [](auto& p) { p.idleStatus = NOT_DONE; }, command, true, nullptr, 5},
        {"not done that never clears", [](auto& p) { p.idleStatus = NOT_DONE; }, done, false, nullptr, 3005},
        {"not done for two polls", [](auto& p) { p.QueueStatus(NOT_DONE, 2); }, done, true, nullptr, 25},
        {"error bit while busy",
         [](auto& p) {
             // Two plain busy polls at 5 and 15 ms, then the error bit at 25 ms, which ends the
             // wait although the busy bit is still set.
             p.QueueStatus(BUSY, 2);
             p.idleStatus = BUSY | ERROR_BIT;
         },
         command, false, nullptr, 25},
        {"error bit with the awaited bit clear", [](auto& p) { p.idleStatus = ERROR_BIT; }, done, false, nullptr, 5},
        {"status word 0 unreadable", [](auto& p) { p.statusWord0 = 0xFFFFFFFF; }, command, false, nullptr, 5},
        {"status read fails", [](auto& p) { p.failIn = {0x0001}; }, command, false, nullptr, 5},
        {"poll refused the lock after waiting for it", [](auto& p) { p.failLockFrom = 2; }, command, false,
         "L O0240 L! U", 10005},
    });
}

// A command holds the lock from its request to its last poll, and each poll takes it again inside,
// as in "L O0240 L I0001:8 U U". The port's lock must therefore let its holder take it more than
// once, and each level needs its own release.
TEST(RemoteControllerTest, EachLockedSequenceMakesItsTransfersInOrderAndGivesTheLockBack)
{
    const Sequence command = [](CRemoteController& c) {
        const std::uint8_t payload[] = {7, 8, 9};
        return c.SendCommand(0x0240, payload, 3);
    };
    // A status read has no separate success flag; failure is told by STATUS_FAILED in the first
    // word.
    const Sequence status = [](CRemoteController& c) { return c.GetStatus().word0 != CRemoteController::STATUS_FAILED; };
    const Sequence handshake = [](CRemoteController& c) { return c.Handshake() == 1; };
    const Sequence statusBlock = [](CRemoteController& c) {
        Bytes block(56);
        return c.ReadStatusBlock(block.data(), 56) == 56;
    };
    const Sequence deviceId = [](CRemoteController& c) {
        std::string id;
        return c.GetDeviceId(id) && id == "ID";
    };
    const Sequence send0004 = [](CRemoteController& c) { return c.Send0004(); };
    const Script idText = [](auto& p) { p.bulkPieces = {{'I', 'D', 0}}; };
    // Kept in a variable because the cases run twice, once as scripted and once without the lock.
    // The elements live only as long as this variable.
    const std::initializer_list<SequenceCase> cases = {
        {"command, busy for one poll", [](auto& p) { p.QueueStatus(BUSY, 1); }, command, true,
         "L O0240 L I0001:8 U L I0001:8 U U"},
        {"command refused", [](auto& p) { p.failOut = {0x0240}; }, command, false, "L O0240 U"},
        {"status", [](auto&) {}, status, true, "L I0001:8 U"},
        {"identification", [](auto&) {}, handshake, true, "L I0002:4 U"},
        {"status block", [](auto& p) { p.directReplies[0x0100] = Bytes(56); }, statusBlock, true, "L I0100:56 U"},
        {"status block refused", [](auto& p) { p.failIn = {0x0100}; }, statusBlock, false, "L I0100:56 U"},
        {"device id", idText, deviceId, true, "L O020C L I0001:8 U BI U"},
        {"device id while busy fails",
         [](auto& p) {
             // The text is ready, but the wait before it ends on the error bit, so the trace must
             // contain no BI.
             p.bulkPieces = {{'I', 'D', 0}};
             p.idleStatus = BUSY | ERROR_BIT;
         },
         deviceId, false, "L O020C L I0001:8 U U"},
        {"request 0004 waits for nothing", [](auto&) {}, send0004, true, "L O0004 U"},
    };
    RunCases(cases);

    // Without the lock no sequence touches the device.
    for (const SequenceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Machine locked;
        c.script(locked.port);
        // Refuses every lock from the first one on. The trace must then be "L!" alone: no
        // transfer, and no U for a lock that was never held.
        locked.port.failLockFrom = 1;
        EXPECT_FALSE(c.run(locked.controller));
        EXPECT_EQ(locked.port.Trace(), "L!");
    }
}

TEST(RemoteControllerTest, CommandCarriesItsPayload)
{
    Machine m;
    const std::uint8_t payload[] = {7, 8, 9};
    ASSERT_TRUE(m.controller.SendCommand(0x0240, payload, 3));
    // The polls after the command are reads and add no entry, so the one recorded payload is that
    // of the command.
    ASSERT_EQ(m.port.outPayloads.size(), 1u);
    EXPECT_EQ(m.port.outPayloads[0], (Bytes{7, 8, 9}));

    ASSERT_TRUE(m.controller.SendCommand(0x0272));
    // A command without data still records an entry, an empty one, which is why index 1 exists.
    EXPECT_TRUE(m.port.outPayloads[1].empty());
}

TEST(RemoteControllerTest, ValuesFollowTheDeviceByteOrderLearnedFromTheProbe)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian device" : "little-endian device");
        Machine m;
        m.port.bigEndian = bigEndian;
        // The identification word is taken low byte first whatever the probe says.
        ASSERT_EQ(m.controller.Handshake(), 1);
        // The identification must come first, because the reads and writes below are turned by
        // what it learned about the device.
        EXPECT_EQ(m.controller.IsSwappingBytes(), bigEndian);

        // The same eight bytes serve as the reply here and as the expected payload of WriteDwords
        // below. 0x01020304 is 01 02 03 04 on a big-endian device and 04 03 02 01 otherwise;
        // 0xFFFFFFFE is -2.
        const Bytes dwords = Concat(m.port.Dword(0x01020304), m.port.Dword(0xFFFFFFFE));
        m.port.QueueReply(dwords);
        std::int32_t values[2] = {};
        ASSERT_TRUE(m.controller.ReadDwords(0x0230, values, 2));
        EXPECT_EQ(values[0], 0x01020304);
        EXPECT_EQ(values[1], -2);

        // Only the bytes within each pair change places; the order of the two values stays the
        // same.
        const Bytes words = bigEndian ? Bytes{0x01, 0x02, 0xA0, 0xB0} : Bytes{0x02, 0x01, 0xB0, 0xA0};
        m.port.QueueReply(words);
        std::uint16_t halves[2] = {};
        ASSERT_TRUE(m.controller.ReadWords(0x02C3, halves, 2));
        EXPECT_EQ(halves[0], 0x0102);
        EXPECT_EQ(halves[1], 0xA0B0);

        const std::int32_t sent[2] = {0x01020304, -2};
        ASSERT_TRUE(m.controller.WriteDwords(0x023F, sent, 2));
        EXPECT_EQ(m.port.outPayloads.back(), dwords);
        EXPECT_EQ(sent[0], 0x01020304) << "the caller's values stay as they were";

        const std::uint16_t sentHalves[2] = {0x0102, 0xA0B0};
        ASSERT_TRUE(m.controller.WriteWords(0x3501, sentHalves, 2));
        EXPECT_EQ(m.port.outPayloads.back(), words);

        // Only the two status words at the start of the block are turned; the rest is as sent.
        m.port.directReplies[0x0100] = Concat(Concat(m.port.Dword(0x11223344), m.port.Dword(0x55667788)), {1, 2, 3, 4});
        std::uint8_t block[12] = {};
        ASSERT_EQ(m.controller.ReadStatusBlock(block, 12), 12);
        std::uint32_t head[2];
        // Copied out because the block is a plain byte array, which must not be read through a
        // pointer to a 32-bit type.
        std::memcpy(head, block, 8);
        EXPECT_EQ(head[0], 0x11223344u);
        EXPECT_EQ(head[1], 0x55667788u);
        EXPECT_EQ(Bytes(block + 8, block + 12), (Bytes{1, 2, 3, 4}));
        // A block too short for both words is left as sent.
        m.port.directReplies[0x0100] = {1, 2, 3, 4, 5, 6};
        // Six bytes hold the first word whole and half of the second. Neither is turned, so the
        // first four bytes must also come back unchanged.
        std::uint8_t shortBlock[6] = {};
        ASSERT_EQ(m.controller.ReadStatusBlock(shortBlock, 6), 6);
        EXPECT_EQ(Bytes(shortBlock, shortBlock + 6), (Bytes{1, 2, 3, 4, 5, 6}));

        // The busy bit is read in the device's order: one busy poll, then done.
        m.port.QueueStatus(BUSY, 1);
        const std::uint64_t before = m.clock.NowMs();
        ASSERT_TRUE(m.controller.SendCommand(0x0272));
        // The first pause of 5 ms and one more of 10 ms after the busy poll make 15. The
        // difference to before is taken because the earlier reads have already moved the clock.
        EXPECT_EQ(m.clock.NowMs() - before, 15u);
        m.ExpectLockReleased();
    }
}

TEST(RemoteControllerTest, FailedIdentificationKeepsTheLearnedByteOrder)
{
    Machine m;
    m.port.bigEndian = true;
    ASSERT_EQ(m.controller.Handshake(), 1);
    // The second identification cannot be read. The flag must keep the value from the first, or
    // later values would be turned the wrong way.
    m.port.failIn = {0x0002};
    EXPECT_EQ(m.controller.Handshake(), CRemoteController::IDENTIFY_FAILED);
    EXPECT_TRUE(m.controller.IsSwappingBytes());
}

TEST(RemoteControllerTest, OpenKeepsOnlyADeviceThatIdentifiesItself)
{
    struct Case
    {
        const char* name;
        Script script;
        bool result;
        const char* trace;
    };
    // A port that opened but whose device did not identify itself is closed again, whether the
    // answer was wrong, unreadable or blocked by the lock. If the port itself did not open there
    // is nothing to close.
    const Case cases[] = {
        {"identification 1", [](auto&) {}, true, "Open L I0002:4 U"},
        {"identification 0", [](auto& p) { p.identification = 0; }, false, "Open L I0002:4 U Close"},
        {"identification unreadable", [](auto& p) { p.failIn = {0x0002}; }, false, "Open L I0002:4 U Close"},
        {"identification without the lock", [](auto& p) { p.failLockFrom = 1; }, false, "Open L! Close"},
        {"port does not open", [](auto& p) { p.openResult = false; }, false, "Open"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Machine m;
        c.script(m.port);
        EXPECT_EQ(m.controller.Open(), c.result);
        EXPECT_EQ(m.port.isOpen, c.result);
        EXPECT_EQ(m.port.Trace(), c.trace);
    }
}

TEST(RemoteControllerTest, ScratchBufferGrowsInStepsAndNeverShrinks)
{
    Machine m;
    EXPECT_EQ(m.controller.BufferSize(), 0);
    // The size becomes the next multiple of 1024 strictly above the request: 1023 gives 1024, 1024
    // gives 2048 and 5000 gives 5120. A request for 10 would need only 1024, but the 2048 already
    // there is kept.
    const std::pair<int, int> steps[] = {{4, 1024}, {1023, 1024}, {1024, 2048}, {10, 2048}, {5000, 5120}};
    for (const auto& [asked, size] : steps)
    {
        EXPECT_TRUE(m.controller.ReserveBuffer(asked));
        EXPECT_EQ(m.controller.BufferSize(), size) << "after asking " << asked;
    }
}

TEST(RemoteControllerTest, PayloadTooLargeForMemoryIsReportedWithoutTransfer)
{
    CRecordedFailures recorded;
    Machine m;
    EXPECT_FALSE(m.controller.ReserveBuffer(INT_MAX));
    EXPECT_EQ(m.controller.BufferSize(), 0);

    const std::int32_t value = 1;
    // INT_MAX / 2 values of four bytes are about 4 GB, more than an int can count. Only one value
    // stands behind the pointer, so the call must be refused before any of the source is read.
    EXPECT_FALSE(m.controller.WriteDwords(0x023F, &value, INT_MAX / 2));
    EXPECT_FALSE(m.controller.WriteWords(0x3501, nullptr, -1));
    EXPECT_EQ(m.port.Trace(), "");
    // Three calls fail but two reports arrive: a negative count is a bad argument, not a lack of
    // memory.
    ASSERT_EQ(recorded.failures.size(), 2u);
    EXPECT_EQ(recorded.failures[0].first, RemoteFailure::OutOfMemory);
    EXPECT_EQ(recorded.failures[1].first, RemoteFailure::OutOfMemory);
}

TEST(RemoteControllerTest, BulkTextIsCollectedUntilAPieceEndsWithNul)
{
    struct Case
    {
        const char* name;
        std::deque<Bytes> pieces;
        bool failBulkIn;
        bool result;
        std::size_t length;
        std::uint64_t minElapsedMs, maxElapsedMs; // after the first status poll at 5 ms
    };
    Bytes last(10, 'c');
    last.back() = 0;
    // The three pieces give 2048 + 2048 + 9 = 4105 characters, without the NUL. Two empty reads
    // cost 10 ms each on top of the first 5, so that text is complete at 25. The piece A, B, NUL,
    // C does not end with a NUL, so another piece is fetched; only then is the text cut at its
    // first NUL, leaving "AB".
    const Case cases[] = {
        {"three pieces", {Bytes(2048, 'a'), Bytes(2048, 'b'), last}, false, true, 4105, 5, 5},
        {"empty reads before the text", {{}, {}, {'I', 'D', 0}}, false, true, 2, 25, 25},
        {"text ends at its first NUL", {{'A', 'B', 0, 'C'}, {'D', 0}}, false, true, 2, 5, 5},
        {"no piece ever comes", {}, false, false, 0, 3005, 3015},
        {"bulk read fails", {Bytes(2048, 'a')}, true, false, 0, 5, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Machine m;
        m.port.bulkPieces = c.pieces;
        m.port.failBulkIn = c.failBulkIn;
        // The caller's string may change only on success, so a failure after a collected piece
        // must not leave part of the text in it.
        std::string text = "unchanged";
        EXPECT_EQ(m.controller.GetDeviceId(text), c.result);
        if (c.result)
            EXPECT_EQ(text.size(), c.length);
        else
            EXPECT_EQ(text, "unchanged");
        EXPECT_GE(m.Elapsed(), c.minElapsedMs);
        EXPECT_LE(m.Elapsed(), c.maxElapsedMs);
        m.ExpectLockReleased();
    }
}

// A machine that keeps sending without a NUL: the read fails once the text outgrows the longest
// device id, or after BULK_TEXT_TIMEOUT_MS when the pieces come slowly, and gives the lock back.
TEST(RemoteControllerTest, EndlessBulkTextFailsAtItsLengthOrTimeLimit)
{
    struct Case
    {
        const char* name;
        std::size_t pieceBytes;
        std::uint64_t transferMs;
        std::size_t maxBulkReads;
        std::uint64_t maxElapsedMs;
    };
    // Full pieces reach the byte limit after BULK_TEXT_LIMIT_BYTES / 2048 reads, and one more
    // outgrows it. In the slow case the third 2500 allows for the read under way when the time
    // limit passes, and the 10 for short pauses.
    const Case cases[] = {
        {"fast full pieces", 2048, 0, CRemoteController::BULK_TEXT_LIMIT_BYTES / 2048 + 1, 100},
        // the request and the status poll before the text take a transfer each
        {"one byte every 2.5 s", 1, 2500, 5, CRemoteController::BULK_TEXT_TIMEOUT_MS + 3 * 2500 + 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Machine m;
        m.port.repeatedBulkPiece = Bytes(c.pieceBytes, 'x');
        // Even at one byte a piece this is more than the longest text, so the controller's own
        // limits must end the read, not the supply.
        m.port.repeatedBulkPieces = 100000;
        m.port.transferMs = c.transferMs;
        std::string text = "unchanged";
        EXPECT_FALSE(m.controller.GetDeviceId(text));
        EXPECT_EQ(text, "unchanged");
        const auto reads = static_cast<std::size_t>(std::count(m.port.trace.begin(), m.port.trace.end(), "BI"));
        EXPECT_LE(reads, c.maxBulkReads);
        EXPECT_LE(m.Elapsed(), c.maxElapsedMs);
        m.ExpectLockReleased();

        std::string more = "kept";
        // Filled up again because the first read used some of the pieces. GetString02C0 must fail
        // on endless text in the same way and leave its string alone.
        m.port.repeatedBulkPieces = 100000;
        EXPECT_FALSE(m.controller.GetString02C0(more));
        EXPECT_EQ(more, "kept");
    }
}

// The longest text that fits: 65535 characters and the NUL.
TEST(RemoteControllerTest, BulkTextOfTheLongestDeviceIdIsRead)
{
    Machine m;
    // Exactly at the limit, so this is the longest text that may succeed. It is handed out in
    // pieces of 2048 bytes, and only the last piece ends with the NUL.
    Bytes all(CRemoteController::BULK_TEXT_LIMIT_BYTES, 'i');
    all.back() = 0;
    for (std::size_t at = 0; at < all.size(); at += 2048)
        m.port.bulkPieces.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at),
                                       all.begin() + static_cast<std::ptrdiff_t>(std::min(at + 2048, all.size())));
    std::string text;
    EXPECT_TRUE(m.controller.GetDeviceId(text));
    EXPECT_EQ(text.size(), CRemoteController::BULK_TEXT_LIMIT_BYTES - 1);
}

TEST(RemoteControllerTest, ReadStringStopsAtTheFirstNulOrTheReceivedBytes)
{
    struct Case
    {
        const char* name;
        Bytes reply;
        bool result;
        const char* text;
    };
    // A NUL alone is a valid empty text, and a missing NUL is no error because the received size
    // also ends the text.
    const Case cases[] = {
        {"text with NUL", {'V', '1', 0, 'x'}, true, "V1"},
        {"text without NUL", {'V', '2'}, true, "V2"},
        {"a single NUL", {0}, true, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Machine m;
        m.port.QueueReply(c.reply);
        std::string text = "old";
        EXPECT_EQ(m.controller.ReadString(0x0200, text), c.result);
        EXPECT_EQ(text, c.text);
        // The size in the reply read is the announced one, so the caller need not know the length
        // of the text beforehand.
        EXPECT_EQ(m.port.Trace(), "L O0200 I0001:8 I0003:" + std::to_string(c.reply.size()) + " U");
    }

    // With no reply queued the wait runs out, and unlike the single NUL this is a failure that
    // keeps the old text.
    Machine m;
    std::string text = "old";
    EXPECT_FALSE(m.controller.ReadString(0x0200, text));
    EXPECT_EQ(text, "old");
}

TEST(RemoteControllerTest, SendFileHandsTheOpenFileToThePortWithoutTheLock)
{
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("dravik-remote-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path job = folder / "job.prn";
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // SendFile opens it. Binary mode keeps the line ends as written.
    std::ofstream(job, std::ios::binary) << "G0 X1\nG1 Y2\n";

    {
        CRecordedFailures recorded;
        Machine m;
        EXPECT_TRUE(m.controller.SendFile(job.string(), "Pocket"));
        // "Print" with no L or U around it shows that the port prints without the controller
        // holding the lock.
        EXPECT_EQ(m.port.Trace(), "Print");
        EXPECT_EQ(m.port.printedContent, "G0 X1\nG1 Y2\n");
        EXPECT_EQ(m.port.printedPath, job.string());
        EXPECT_EQ(m.port.printedDocName, "Pocket");
        EXPECT_TRUE(recorded.failures.empty());
    }
    // The folder itself is the second bad path: on some platforms a directory can be opened for
    // reading, so a successful open does not prove that there is a file to send.
    for (const std::filesystem::path& bad : {folder / "missing.prn", folder})
    {
        SCOPED_TRACE(bad.string());
        // A new recorder in each pass, so the expected count of one failure starts from zero.
        CRecordedFailures recorded;
        Machine m;
        EXPECT_FALSE(m.controller.SendFile(bad.string(), nullptr));
        EXPECT_EQ(m.port.Trace(), "");
        ASSERT_EQ(recorded.failures.size(), 1u);
        EXPECT_EQ(recorded.failures[0].first, RemoteFailure::FileOpen);
        EXPECT_NE(recorded.failures[0].second.find(bad.string()), std::string::npos);
    }
    std::filesystem::remove_all(folder);
}

TEST(RemoteControllerTest, EarlierRevisionPollsOneStatusWordWithoutPauses)
{
    // One status word as sent, error bit 20, identification 0, no pauses between polls.
    constexpr CRemoteController::Revision earlier{0, 4, 0x100000, false, 0, 0};
    struct Case
    {
        const char* name;
        Script script;
        bool result;
    };
    const Case cases[] = {
        {"two-byte reply", [](auto& p) { p.QueueReply({5, 6}); }, true},
        {"error bit with a reply count", [](auto& p) { p.QueueReply({5, 6}, 0, 0x100000); }, false},
        {"status read fails", [](auto& p) { p.failIn = {0x0001}; }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Machine m(earlier);
        m.port.identification = 0;
        m.port.statusBytes = 4;
        // Big-endian only during the identification. If this revision learned a byte order from
        // it, the little-endian status words that follow would be turned and misread.
        m.port.bigEndian = true; // status words are not corrected in this revision
        ASSERT_EQ(m.controller.Handshake(), 0);
        m.port.bigEndian = false;
        // Drops the transfer of the identification, so the trace below covers ReadBytes alone.
        m.port.trace.clear();
        c.script(m.port);
        std::uint8_t reply[2] = {};
        EXPECT_EQ(m.controller.ReadBytes(0x0301, reply, 2), c.result);
        EXPECT_EQ(m.port.Trace(), c.result ? "L O0301 I0001:4 I0003:2 U" : "L O0301 I0001:4 U");
        EXPECT_EQ(m.clock.SleptMs(), 0u);
    }

    Machine never(earlier);
    never.port.statusBytes = 4;
    // Without pauses only transfers move the clock. At 0 ms a transfer, the wait for a reply that
    // never comes would not reach its limit and the test would hang.
    never.port.transferMs = 1;
    std::uint8_t reply[2] = {};
    EXPECT_FALSE(never.controller.ReadBytes(0x0301, reply, 2));
    EXPECT_EQ(never.clock.SleptMs(), 0u);
    EXPECT_GT(never.Elapsed(), 3000u);
    // The wait ends just after 3000 ms; the few ms above it leave room for the request and for the
    // poll that crosses the limit.
    EXPECT_LE(never.Elapsed(), 3003u);

    Machine accepted(earlier);
    accepted.port.identification = 0;
    EXPECT_TRUE(accepted.controller.Open());
    // The fake device identifies itself as 1 unless told otherwise. This revision expects 0, so
    // Open refuses the device and closes the port.
    Machine refused(earlier);
    EXPECT_FALSE(refused.controller.Open());
    EXPECT_FALSE(refused.port.isOpen);
}

} // namespace
