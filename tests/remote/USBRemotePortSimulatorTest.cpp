/*
 * Tests the port that talks to a simulated machine through a memory block shared with a peer,
 * which answers from scripted replies and records each request as a line of text. Control data
 * goes through the block in pieces behind a setup, bulk data has its own buffers, and a print file
 * is handed over as a path. Most tests configure a peer, start it, open a port under the same
 * printer name and compare the peer's trace. The rest disturb the exchange: no answer, a busy
 * buffer, a device taken away or a block shrunk under the mapping. The last test puts the peer in
 * another process.
 */
#include "remote/USBRemotePortSimulator.h"

#include "platform/VirtualClock.h"
#include "tests/support/HookedClock.h"
#include "tests/support/SimulatorPeer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <functional>
#include <numeric>
#include <thread>

namespace block = simulator_block;

namespace {

constexpr char kPrinter[] = "Halvo Sim";
constexpr std::uint16_t kCode = 0x3006;

// Consecutive values make lost or reordered pieces visible; different first values tell replies
// apart. Values wrap after 255.
std::vector<unsigned char> Bytes(int count, int first = 1)
{
    std::vector<unsigned char> bytes(static_cast<std::size_t>(count));
    std::iota(bytes.begin(), bytes.end(), static_cast<unsigned char>(first));
    return bytes;
}

// A simulator peer for the printer under a name prefix of the test's own, and the port on a private
// lock folder.
class USBRemotePortSimulatorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(names.IsValid());
        ASSERT_TRUE(lockDir.isValid());
    }

    std::unique_ptr<CUSBRemotePortSimulator> MakePort(IClock* clock = nullptr)
    {
        // The device root stays empty because this port finds its machine by printer name, not in
        // a USB device tree. Tests that need to control waiting pass their own clock.
        auto made = std::make_unique<CUSBRemotePortSimulator>(UsbPortSetup{"", lockDir.path().toStdString(), clock});
        made->SetDeviceChangeHandler([this](std::uint32_t window) { notified.push_back(window); });
        return made;
    }

    // Starts the peer and opens the port on it, forgetting the requests that took.
    void StartAndOpen(SimulatorLayout layout = {})
    {
        peer = std::make_unique<CSimulatorPeer>(kPrinter, layout);
        // Replies are set before Start, so the peer has them from its first request on.
        ConfigurePeer(*peer);
        ASSERT_TRUE(peer->Start());
        port = MakePort();
        port->SetPrinterName(kPrinter);
        ASSERT_TRUE(port->Open());
    }

    virtual void ConfigurePeer(CSimulatorPeer& /*peer*/) {}

    CSharedNameScope names;
    QTemporaryDir lockDir;
    std::vector<std::uint32_t> notified;
    std::unique_ptr<CSimulatorPeer> peer;
    // Declared last so that it is destroyed first: closing an open port notifies the handler and
    // tells the peer, and both must still exist.
    std::unique_ptr<CUSBRemotePortSimulator> port;
};

TEST_F(USBRemotePortSimulatorTest, OpenStoresTheWindowsAndCloseTellsTheSimulator)
{
    peer = std::make_unique<CSimulatorPeer>(kPrinter);
    peer->deviceId = {0, 8, 'M', 'F', 'G', ':', 'S', ';'};
    ASSERT_TRUE(peer->Start());
    port = MakePort();
    // Set before Open, because opening is what writes the notify window into the block and calls
    // the handler.
    port->SetNotifyWindow(0x1234);
    port->SetMainWindow(0x77);
    port->SetPrinterName(kPrinter);

    ASSERT_TRUE(port->Open());
    EXPECT_TRUE(port->IsDeviceOpen());
    EXPECT_EQ(port->GetDevicePath(), kPrinter);
    // Opening the open port again keeps the connection: the simulator hears no disconnect.
    ASSERT_TRUE(port->Open());
    EXPECT_EQ(peer->Field32(block::NOTIFY_WINDOW), 0x1234u);
    EXPECT_EQ(peer->Field32(block::MAIN_WINDOW), 0u);
    // One entry after two Opens: the second changed nothing and notified nobody.
    EXPECT_EQ(notified, std::vector<std::uint32_t>{0x1234});

    // The first exchange fills in the host's main window.
    std::string id;
    ASSERT_TRUE(port->ReadDeviceId(id));
    EXPECT_EQ(id, "MFG:S;");
    EXPECT_EQ(peer->Field32(block::MAIN_WINDOW), 0x77u);
    // Being the first line, it also shows that neither Open sent a request of its own.
    EXPECT_EQ(peer->Trace().front(), "Setup a1 00 0000 0000 :4092");

    // The port's lock works as the USB port's does.
    EXPECT_TRUE(port->Lock(0));
    port->Unlock();

    EXPECT_TRUE(port->Close());
    EXPECT_FALSE(port->IsDeviceOpen());
    EXPECT_TRUE(peer->AwaitLine("Disconnect")) << peer->TraceText();
    EXPECT_EQ(notified, (std::vector<std::uint32_t>{0x1234, 0x1234}));
}

TEST_F(USBRemotePortSimulatorTest, OpenFailsWithoutAPresentDevice)
{
    port = MakePort();
    port->SetPrinterName(kPrinter);
    EXPECT_FALSE(port->Open()) << "no simulator running";

    CSimulatorPeer absent(kPrinter);
    ASSERT_TRUE(absent.Start());
    absent.SetPresent(false);
    EXPECT_FALSE(port->Open());
    EXPECT_FALSE(port->IsDeviceOpen());
    // The block was let go quietly: a device never present is not disconnected.
    ASSERT_TRUE(absent.AwaitFullLook());
    EXPECT_TRUE(absent.Trace().empty()) << absent.TraceText();
    EXPECT_TRUE(notified.empty());

    // Another printer's simulator is not this one's.
    CUSBRemotePortSimulator other(UsbPortSetup{"", lockDir.path().toStdString(), nullptr});
    other.SetPrinterName("Halvo Sim 2");
    EXPECT_FALSE(other.Open());
}

struct ControlOutCase
{
    int length;
    std::vector<std::string> trace;
};

// The port puts a 4-byte header before the data and cuts the sum into buffers of 64: 150 + 4 = 154
// goes as 64, 64 and 26. A sum of exactly 64 needs no empty piece after it, and "Ctl f0" with no
// data closes the transfer.
TEST_F(USBRemotePortSimulatorTest, ControlOutGoesInPiecesOfTheBuffer)
{
    const ControlOutCase cases[] = {
        {10, {"Setup 41 01 3006 0000 :14", "Ctl f1 :14", "Ctl f0 :0"}},
        {150, {"Setup 41 01 3006 0000 :154", "Ctl f1 :64", "Ctl f1 :64", "Ctl f1 :26", "Ctl f0 :0"}},
        {60, {"Setup 41 01 3006 0000 :64", "Ctl f1 :64", "Ctl f0 :0"}},
        {0, {"Setup 41 01 3006 0000 :4", "Ctl f1 :4", "Ctl f0 :0"}},
    };
    StartAndOpen();
    for (const ControlOutCase& c : cases) {
        SCOPED_TRACE(c.length);
        // One peer serves all rows, so its trace grows; only the lines added since this mark
        // belong to the current row.
        const std::size_t before = peer->Trace().size();
        const auto data = Bytes(c.length);
        ASSERT_TRUE(port->ControlOut(kCode, data.data(), c.length));
        const auto trace = peer->Trace();
        EXPECT_EQ(std::vector<std::string>(trace.begin() + static_cast<std::ptrdiff_t>(before), trace.end()), c.trace);
        // The header carries the request number and then the code 0x3006 with its high byte first.
        EXPECT_EQ(peer->ControlOutHeader(), (std::vector<unsigned char>{1, 0x30, 0x06, 0}));
        EXPECT_EQ(peer->ControlOutData(), data);
    }
    EXPECT_FALSE(port->ControlOut(kCode, nullptr, 5));
    EXPECT_FALSE(port->ControlOut(kCode, nullptr, -1));
}

struct ControlInCase
{
    int asked;
    int replyBytes;
    // 0 leaves the peer's pieces at the full 64 bytes; another value makes it send pieces of that
    // size.
    std::uint16_t inPiece;
    int result;
    std::vector<std::string> trace;
};

// The port can't know a reply's length beforehand. It stops once the requested bytes are in or a
// piece is shorter than a packet: 150 arrives as 64, 64 and 22, while 64 of 100 needs an empty
// piece to mark the end.
TEST_F(USBRemotePortSimulatorTest, ControlInEndsAtAShortPieceOrTheLengthAsked)
{
    const ControlInCase cases[] = {
        {8, 8, 0, 8, {"Setup c1 01 3006 0000 :8", "In :8", "Ctl f1 :0"}},
        {64, 64, 0, 64, {"Setup c1 01 3006 0000 :64", "In :64", "Ctl f1 :0"}},
        // A reply of whole packets that is shorter than asked ends with an empty piece.
        {100, 64, 0, 64, {"Setup c1 01 3006 0000 :100", "In :64", "In :0", "Ctl f1 :0"}},
        {150, 150, 0, 150, {"Setup c1 01 3006 0000 :150", "In :64", "In :64", "In :22", "Ctl f1 :0"}},
        // Pieces shorter than a packet end the transfer even when more was asked.
        {40, 40, 16, 16, {"Setup c1 01 3006 0000 :40", "In :16", "Ctl f1 :0"}},
        {2, 8, 0, 2, {"Setup c1 01 3006 0000 :2", "In :2", "Ctl f1 :0"}},
    };
    for (const ControlInCase& c : cases) {
        SCOPED_TRACE(c.asked);
        // The old port goes first, while its peer still exists, and both are gone before a new
        // peer takes the same printer name.
        port.reset();
        peer.reset();
        // Packets of 64 bytes, as many as the buffer holds.
        peer = std::make_unique<CSimulatorPeer>(kPrinter);
        peer->vendorReplies[CSimulatorPeer::ReplyKey(1, kCode)] = Bytes(c.replyBytes);
        peer->inPiece = c.inPiece;
        ASSERT_TRUE(peer->Start());
        port = MakePort();
        port->SetPrinterName(kPrinter);
        ASSERT_TRUE(port->Open());

        // Four spare bytes keep the check at index result within the buffer even when all the
        // bytes asked for arrive.
        std::vector<unsigned char> buf(static_cast<std::size_t>(c.asked) + 4, 0xEE);
        ASSERT_EQ(port->ControlIn(kCode, buf.data(), c.asked), c.result);
        EXPECT_EQ(peer->Trace(), c.trace);
        const auto expected = Bytes(c.result);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buf.begin()));
        EXPECT_EQ(buf[static_cast<std::size_t>(c.result)], 0xEE) << "nothing written past the bytes received";
    }
}

TEST_F(USBRemotePortSimulatorTest, DeviceIdRepliesWithoutTheirLengthFieldCloseTheDevice)
{
    StartAndOpen();
    // The script is changed while the peer is stopped. The port stays open across the pause and
    // meets the new answer at its next request.
    peer->Stop();
    peer->deviceId = {0};
    ASSERT_TRUE(peer->Start());
    // An answer of one byte has no complete length field. The liveness check treats that as a lost
    // device, closes the port and sends the Disconnect.
    EXPECT_FALSE(port->IsAlive());
    EXPECT_FALSE(port->IsDeviceOpen());
    EXPECT_TRUE(peer->AwaitLine("Disconnect"));

    // EnsureOpen finds the simulator again.
    peer->Stop();
    peer->deviceId = {0, 5, 'I', 'D', ':'};
    ASSERT_TRUE(peer->Start());
    EXPECT_TRUE(port->EnsureOpen());
    std::string id;
    ASSERT_TRUE(port->ReadDeviceId(id));
    EXPECT_EQ(id, "ID:");
}

TEST_F(USBRemotePortSimulatorTest, AnUnansweredRequestFailsTheExchangeAndTheNextOneStillWorks)
{
    // Request 0 is a setup, request 4 a data piece of the second transfer.
    for (const int unanswered : {0, 4}) {
        // Each ControlOut takes three requests here, setup, data and closing, so numbers 0 to 2
        // belong to the first call and 3 to 5 to the second.
        SCOPED_TRACE(unanswered);
        port.reset();
        peer.reset();
        peer = std::make_unique<CSimulatorPeer>(kPrinter);
        peer->leaveUnanswered = unanswered;
        peer->vendorReplies[CSimulatorPeer::ReplyKey(1, kCode)] = Bytes(8, 40);
        ASSERT_TRUE(peer->Start());
        port = MakePort();
        port->SetPrinterName(kPrinter);
        ASSERT_TRUE(port->Open());

        const auto data = Bytes(10);
        // Real time is measured, as the port runs without a test clock here and has to sit out the
        // acknowledge timeout.
        const auto start = std::chrono::steady_clock::now();
        const bool first = port->ControlOut(kCode, data.data(), 10);
        const bool second = port->ControlOut(kCode, data.data(), 10);
        const auto waited = std::chrono::steady_clock::now() - start;
        // Just the transfer with the unanswered request fails: the first for number 0, the second
        // for number 4.
        EXPECT_EQ(first, unanswered != 0);
        EXPECT_EQ(second, unanswered != 4);
        EXPECT_GE(waited, std::chrono::milliseconds(SimulatorChannel::ACKNOWLEDGE_TIMEOUT_MS));
        // The abandoned setup must not stay marked as pending, or the peer could take it for a new
        // request later.
        EXPECT_EQ(peer->Block()[block::SETUP_PENDING], 0);

        std::array<unsigned char, 8> buf{};
        // The same connection is used again without reopening, so a timeout does not close the
        // port.
        ASSERT_EQ(port->ControlIn(kCode, buf.data(), 8), 8);
        EXPECT_EQ(std::vector<unsigned char>(buf.begin(), buf.end()), Bytes(8, 40));
    }
}

TEST_F(USBRemotePortSimulatorTest, NothingIsAskedOnceTheDeviceIsGone)
{
    StartAndOpen();
    peer->SetPresent(false);
    const auto data = Bytes(4);
    std::array<unsigned char, 8> buf{};
    EXPECT_FALSE(port->ControlOut(kCode, data.data(), 4));
    EXPECT_EQ(port->ControlIn(kCode, buf.data(), 8), -1);
    EXPECT_FALSE(port->BulkOut(data.data(), 4));
    EXPECT_EQ(port->BulkIn(buf.data(), 8), -1);
    EXPECT_FALSE(port->PrintFile(PortFile{-1, "/tmp/job.nc"}, nullptr));
    EXPECT_FALSE(port->IsAlive());
    // No Disconnect either: the simulator took the device away itself.
    ASSERT_TRUE(peer->AwaitFullLook());
    EXPECT_TRUE(peer->Trace().empty()) << peer->TraceText();
    // The one entry comes from opening; finding the device gone does not call the handler.
    EXPECT_EQ(notified.size(), 1u);
}

// A simulator that shrinks its block under the mapping: touching a page past the new end would
// kill the host (SIGBUS). The exchange fails instead, the connection ends with a Disconnect, and the
// port stays usable for a clean close.
TEST_F(USBRemotePortSimulatorTest, ABlockShrunkUnderTheMappingEndsTheConnection)
{
    StartAndOpen();
    ASSERT_TRUE(peer->Resize(0));
    std::array<unsigned char, 8> buf{};
    EXPECT_EQ(port->ControlIn(kCode, buf.data(), 8), -1);
    EXPECT_TRUE(peer->AwaitLine("Disconnect")) << peer->TraceText();
    const auto data = Bytes(4);
    EXPECT_FALSE(port->ControlOut(kCode, data.data(), 4));
    EXPECT_EQ(port->BulkIn(buf.data(), 8), -1);
    EXPECT_FALSE(port->IsAlive());
    EXPECT_TRUE(port->Close());
    // The failed read already sent the Disconnect. The later calls, Close included, must not add a
    // second one.
    EXPECT_EQ(peer->Trace(), std::vector<std::string>{"Disconnect"});
}

// The same while the simulator answers: the answer is not read from the vanished block.
TEST_F(USBRemotePortSimulatorTest, ABlockShrunkDuringAnExchangeFailsIt)
{
    const struct
    {
        const char* what;
        // Number of the request at which the peer shrinks its block. A control IN has its setup at
        // 0, so 1 is the moment its data piece is due.
        int shrinkAt;
        std::function<bool(CUSBRemotePortSimulator&)> exchange;
    } cases[] = {
        {"control IN data piece", 1,
         [](CUSBRemotePortSimulator& p) {
             // Each lambda returns true for success; for reads that means a count of 0 or more,
             // since -1 reports failure.
             std::array<unsigned char, 8> buf{};
             return p.ControlIn(kCode, buf.data(), 8) >= 0;
         }},
        {"control OUT setup", 0,
         [](CUSBRemotePortSimulator& p) {
             const auto data = Bytes(100);
             return p.ControlOut(kCode, data.data(), 100);
         }},
        {"bulk IN", 0,
         [](CUSBRemotePortSimulator& p) {
             std::array<unsigned char, 8> buf{};
             return p.BulkIn(buf.data(), 8) >= 0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        peer = std::make_unique<CSimulatorPeer>(kPrinter);
        peer->shrinkAt = c.shrinkAt;
        ASSERT_TRUE(peer->Start());
        port = MakePort();
        port->SetPrinterName(kPrinter);
        ASSERT_TRUE(port->Open());
        EXPECT_FALSE(c.exchange(*port));
        EXPECT_TRUE(peer->AwaitLine("Disconnect")) << peer->TraceText();
        EXPECT_FALSE(port->IsAlive());
        port.reset();
        peer.reset();
    }
}

// A write of 150 bytes goes as 64, 64 and 22. A read takes one piece per call and returns what
// that piece holds, 5 bytes here, although 100 were asked.
TEST_F(USBRemotePortSimulatorTest, BulkDataGoesInPiecesOfTheBuffers)
{
    StartAndOpen();
    peer->Stop();
    peer->bulkIn = {Bytes(5, 9), Bytes(64, 20)};
    ASSERT_TRUE(peer->Start());

    const auto data = Bytes(150);
    ASSERT_TRUE(port->BulkOut(data.data(), 150));
    EXPECT_EQ(peer->BulkOutData(), data);

    std::array<unsigned char, 100> buf{};
    ASSERT_EQ(port->BulkIn(buf.data(), 100), 5);
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 5, Bytes(5, 9).begin()));
    EXPECT_EQ(port->BulkIn(buf.data(), 10), 10) << "cut to the length asked";
    // The 64-byte piece was cut to 10 in the call before, and its other 54 bytes are not kept for
    // this one.
    EXPECT_EQ(port->BulkIn(buf.data(), 100), 0);
    EXPECT_EQ(peer->Trace(), (std::vector<std::string>{"BO:64", "BO:64", "BO:22", "BI:5", "BI:64", "BI:0"}));
}

TEST_F(USBRemotePortSimulatorTest, ABusyBufferDelaysAWriteForALimitedTime)
{
    StartAndOpen();
    const auto data = Bytes(20);

    // Freed while the port waits (at its first pause): everything arrives.
    CHookedClock freeing;
    auto freed = MakePort(&freeing);
    // The fixture's port lets go of the simulator before the second port connects to the same one.
    port->Close();
    freed->SetPrinterName(kPrinter);
    ASSERT_TRUE(freed->Open());
    peer->SetBusy(true);
    // The hook runs when the port pauses on its clock, so the buffer is freed during the wait and
    // not before the write starts.
    freeing.hook = [this](std::uint64_t) { peer->SetBusy(false); };
    EXPECT_TRUE(freed->BulkOut(data.data(), 20));
    EXPECT_GT(freeing.NowMs(), 0u) << "the port never waited";
    EXPECT_EQ(peer->BulkOutData(), data);
    freed->Close();

    // Never freed: the write gives up after the limit, without sending.
    CVirtualClock clock;
    auto waiting = MakePort(&clock);
    waiting->SetPrinterName(kPrinter);
    ASSERT_TRUE(waiting->Open());
    peer->SetBusy(true);
    EXPECT_FALSE(waiting->BulkOut(data.data(), 20));
    EXPECT_GE(clock.NowMs(), CUSBRemotePortSimulator::BULK_OUT_BUSY_LIMIT_MS);
    // These are still the 20 bytes of the first write; a second delivery would have changed the
    // count.
    EXPECT_EQ(peer->BulkOutData().size(), 20u);
}

TEST_F(USBRemotePortSimulatorTest, PrintFileHandsOverTheAbsolutePathThatFits)
{
    // Room for a path of 15 characters and its NUL.
    StartAndOpen(SimulatorLayout{16, 64, 64, 64, 64});
    // The descriptor is -1 throughout, since the simulator gets the path and opens nothing through
    // the port. This path has 14 characters, the next 15, which with its NUL fills the 16 bytes
    // exactly, and the third 16. The title is not passed on.
    EXPECT_TRUE(port->PrintFile(PortFile{-1, "/tmp/job-01.nc"}, "ignored"));
    EXPECT_TRUE(port->PrintFile(PortFile{-1, "/tmp/job-001.nc"}, nullptr));
    EXPECT_FALSE(port->PrintFile(PortFile{-1, "/tmp/job-0001.nc"}, nullptr)) << "one byte too long";
    // A relative path would depend on the working directory of the process that opens it, so it is
    // refused, as is an empty one.
    EXPECT_FALSE(port->PrintFile(PortFile{-1, "job.nc"}, nullptr));
    EXPECT_FALSE(port->PrintFile(PortFile{-1, ""}, nullptr));
    EXPECT_EQ(peer->Trace(), (std::vector<std::string>{"File /tmp/job-01.nc", "File /tmp/job-001.nc"}));
}

TEST_F(USBRemotePortSimulatorTest, ASimulatorInAnotherProcessServesAWholeSession)
{
    CSimulatorPeer remote(kPrinter);
    remote.deviceId = {0, 6, 'I', 'D', ':', 'X'};
    remote.vendorReplies[CSimulatorPeer::ReplyKey(1, 0x0207)] = Bytes(4, 7);
    remote.bulkIn = {Bytes(3, 50)};
    const auto data = Bytes(100);
    // The child exits 0 when everything the host sent arrived and the host said goodbye.
    ASSERT_TRUE(remote.StartProcess([&data](CSimulatorPeer& self) {
        const auto trace = self.Trace();
        const bool ended = !trace.empty() && trace.back() == "Disconnect";
        return self.BulkOutData() == data && self.ControlOutData() == Bytes(6) && ended ? 0 : 1;
    }));

    port = MakePort();
    port->SetPrinterName(kPrinter);
    ASSERT_TRUE(port->Open());
    EXPECT_TRUE(port->IsAlive());
    std::array<unsigned char, 4> status{};
    EXPECT_EQ(port->ControlIn(0x0207, status.data(), 4), 4);
    EXPECT_EQ(std::vector<unsigned char>(status.begin(), status.end()), Bytes(4, 7));
    const auto command = Bytes(6);
    EXPECT_TRUE(port->ControlOut(0x3006, command.data(), 6));
    EXPECT_TRUE(port->BulkOut(data.data(), 100));
    std::array<unsigned char, 8> reply{};
    EXPECT_EQ(port->BulkIn(reply.data(), 8), 3);
    // Destroying the open port tells the simulator too.
    port.reset();
    // Has to follow the reset above: the child accepts the session only if Disconnect is the last
    // line it recorded.
    EXPECT_EQ(remote.JoinProcess(), 0);
}

} // namespace
