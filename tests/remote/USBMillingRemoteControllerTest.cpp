/*
 * Runs the milling controller over both of its connections, a USB port on a scripted transport and
 * a simulator peer, while a private print scheduler supplies the queues. SetUp works in dependency
 * order: scheduler and queues first, then the fake device tree, then the controller, which takes
 * over the transport. The tests drive the controller and compare its state with what the other
 * side recorded: the transport's trace for USB, the peer's lines for the simulator, and the
 * windows passed to the change handler. Traces are cleared between steps so that a comparison
 * covers the latest step.
 */
#include "remote/USBMillingRemoteController.h"

#include "platform/Spooler.h"
#include "platform/VirtualClock.h"
#include "tests/support/FakeUsbTransport.h"
#include "tests/support/FakeUsbDevices.h"
#include "tests/support/PrivateScheduler.h"
#include "tests/support/SimulatorPeer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>


namespace {

// Has to equal the make and model the scheduler reports for the shipped halvo PPD, because queues
// are matched against it. The simulator peer is created under the same text.
constexpr char kDriver[] = "Mevorn Halvo";
constexpr std::uint32_t kWindow = 0x4321;
// Identification 1, then the byte-order probe in the host's order.
const std::vector<unsigned char> kIdentifyOurs = {1, 0, 0x34, 0x12};

// A Halvo on USB with its queue, a queue of the same driver that is no USB machine, a queue of another
// driver, and the controller on a scripted transport; simulators get a name prefix of the test's own.
class USBMillingRemoteControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(names.IsValid());
        ASSERT_TRUE(lockDir.isValid());
        ASSERT_TRUE(scheduler.Start()) << scheduler.Error().toStdString();
        const QString ppd = CPrivateScheduler::ShippedPpd(QStringLiteral("halvo"));
        ASSERT_TRUE(scheduler.AddQueue(QStringLiteral("Halvo1"), ppd, QString(),
                                       QStringLiteral("usb://Mevorn/Halvo?serial=HV0001")));
        ASSERT_TRUE(scheduler.AddQueue(QStringLiteral("Capture"), ppd));
        ASSERT_TRUE(scheduler.AddQueue(QStringLiteral("Vesko1"),
                                       scheduler.PpdWithDriverName(QStringLiteral("Mevorn Vesko"))));

        FakeUsbDevice device;
        device.serial = "HV0001";
        ASSERT_TRUE(devices.Add(device));

        // Ownership moves into the controller below, so a raw pointer is kept for scripting
        // replies and reading the trace. It is valid as long as the controller lives.
        auto fake = std::make_unique<CFakeUsbTransport>();
        transport = fake.get();
        transport->machines = {FakeUsbMachine{}};
        transport->vendorReplies = {{CRemoteController::REQUEST_IDENTIFY, kIdentifyOurs}};
        // The first two bytes are the total length, high byte first, and count themselves: 10 = 2
        // + the 8 characters of "MDL:USB;". The simulator's answer differs in its text, which lets
        // a test tell which machine replied.
        transport->deviceId = {0, 10, 'M', 'D', 'L', ':', 'U', 'S', 'B', ';'};
        controller = std::make_unique<CUSBMillingRemoteController>(
            kDriver, std::move(fake), UsbPortSetup{devices.Root(), lockDir.path().toStdString(), &clock});
        controller->SimulatorPort().SetDeviceChangeHandler([this](std::uint32_t window) { notified.push_back(window); });
    }

    // A simulator of the driver's machine that identifies as ours; started unless told otherwise.
    CSimulatorPeer& MakePeer(bool start = true)
    {
        peer = std::make_unique<CSimulatorPeer>(kDriver);
        peer->vendorReplies[CSimulatorPeer::ReplyKey(CUSBRemoteControlPort::VENDOR_REQUEST,
                                                     CRemoteController::REQUEST_IDENTIFY)] = kIdentifyOurs;
        peer->deviceId = {0, 10, 'M', 'D', 'L', ':', 'S', 'I', 'M', ';'};
        // EXPECT is used because ASSERT needs a function returning void; a peer that fails to
        // start is reported, but the test goes on.
        if (start) {
            EXPECT_TRUE(peer->Start());
        }
        return *peer;
    }

    CSharedNameScope names;
    QTemporaryDir lockDir;
    CPrivateScheduler scheduler;
    CFakeUsbDevices devices;
    CVirtualClock clock;
    CFakeUsbTransport* transport = nullptr;
    std::vector<std::uint32_t> notified;
    std::unique_ptr<CSimulatorPeer> peer;
    // Declared last so that it is destroyed first: closing a simulator calls the handler, which
    // still needs the vector above.
    std::unique_ptr<CUSBMillingRemoteController> controller;
};

// The trace shows how far each attempt got. A queue that is unknown or not on USB fails before the
// bus is touched, while a wrong identification costs a full open and a Close.
TEST_F(USBMillingRemoteControllerTest, ConnectOpensOnlyAMachineThatIdentifiesAsOurs)
{
    const struct
    {
        const char* printer;
        std::vector<unsigned char> identify;
        bool connected;
        const char* nameAfter; // a machine closed after its handshake forgets the name
        const char* trace;
    } cases[] = {
        {"Halvo1", kIdentifyOurs, true, "Halvo1", "Open 1:5 Str 3 Claim 0 Ctl c0 01 0002 0000 :4"},
        {"Halvo1", {2, 0, 0x34, 0x12}, false, "", "Open 1:5 Str 3 Claim 0 Ctl c0 01 0002 0000 :4 Close"},
        {"Capture", kIdentifyOurs, false, "Capture", ""},
        {"Halvo9", kIdentifyOurs, false, "Halvo9", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.printer) + (c.connected ? " connects" : " fails"));
        transport->vendorReplies[CRemoteController::REQUEST_IDENTIFY] = c.identify;
        transport->trace.clear();
        EXPECT_EQ(controller->Connect(c.printer), c.connected);
        EXPECT_EQ(transport->Trace(), c.trace);
        EXPECT_EQ(controller->GetPrinterName(), c.nameAfter);
        EXPECT_FALSE(controller->IsUsingSimulator());

        std::string id;
        // Runs after the trace was compared, so the request it may send does not count there; the
        // trace is cleared again before Disconnect.
        EXPECT_EQ(controller->GetDeviceId(id), c.connected);
        if (c.connected) {
            EXPECT_EQ(id, "MDL:USB;");
        }

        transport->trace.clear();
        controller->Disconnect();
        EXPECT_EQ(controller->GetPrinterName(), "");
        // After a failed attempt nothing is open any more, so Disconnect must not send a second
        // Close.
        EXPECT_EQ(transport->Trace(), c.connected ? "Close" : "");
    }
}

TEST_F(USBMillingRemoteControllerTest, EnumeratePrintersListsTheDriversQueuesInSchedulerOrder)
{
    // The expected order is taken from the scheduler itself, so the test does not depend on how
    // queues are sorted. Capture counts although it is not on USB, since the match is by make and
    // model.
    std::vector<spooler::QueueInfo> queues;
    ASSERT_TRUE(spooler::ListQueues(queues));
    std::vector<std::string> expected;
    for (const auto& queue : queues) {
        if (queue.makeAndModel == kDriver)
            expected.push_back(queue.name);
    }
    ASSERT_EQ(expected.size(), 2u) << "Halvo1 and Capture";

    ASSERT_EQ(controller->EnumeratePrinters(), 2);
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(controller->GetPrinterNameAt(i), nullptr);
        EXPECT_EQ(*controller->GetPrinterNameAt(i), expected[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(controller->GetPrinterNameAt(2), nullptr);
    EXPECT_EQ(controller->GetPrinterNameAt(-1), nullptr);

    scheduler.Stop();
    // A failed listing gives -1, not 0, and also drops the names found before.
    EXPECT_EQ(controller->EnumeratePrinters(), -1);
    EXPECT_EQ(controller->GetPrinterNameAt(0), nullptr);
}

TEST_F(USBMillingRemoteControllerTest, UseSimulatorLeavesTheUsbMachineAndDisconnectComesBack)
{
    ASSERT_TRUE(controller->Connect("Halvo1"));
    MakePeer();
    transport->trace.clear();

    // Switching closes the USB machine first, then opens the simulator, whose opening notifies the
    // window once. Disconnect notifies it a second time.
    ASSERT_TRUE(controller->UseSimulator(kWindow));
    EXPECT_EQ(transport->Trace(), "Close");
    EXPECT_TRUE(controller->IsUsingSimulator());
    EXPECT_EQ(controller->GetPrinterName(), kDriver);
    EXPECT_EQ(notified, std::vector<std::uint32_t>{kWindow});
    std::string id;
    ASSERT_TRUE(controller->GetDeviceId(id));
    EXPECT_EQ(id, "MDL:SIM;");
    // The driver's printers are still listed while the simulator is current.
    EXPECT_EQ(controller->EnumeratePrinters(), 2);

    controller->Disconnect();
    EXPECT_TRUE(peer->AwaitLine("Disconnect")) << peer->TraceText();
    EXPECT_EQ(notified, (std::vector<std::uint32_t>{kWindow, kWindow}));
    EXPECT_FALSE(controller->IsUsingSimulator());
    EXPECT_EQ(controller->GetPrinterName(), "");

    // The USB machine is the one connected again.
    transport->trace.clear();
    ASSERT_TRUE(controller->Connect("Halvo1"));
    // rfind with position 0 tests for a prefix; the rest of the handshake is covered by the
    // connect test.
    EXPECT_EQ(transport->Trace().rfind("Open 1:5", 0), 0u) << transport->Trace();
}

TEST_F(USBMillingRemoteControllerTest, FailedUseSimulatorKeepsTheSimulatorOnlyForANotifyWindow)
{
    // Without a window, the USB port comes back, closed.
    ASSERT_TRUE(controller->Connect("Halvo1"));
    EXPECT_FALSE(controller->UseSimulator(0));
    EXPECT_FALSE(controller->IsUsingSimulator());
    EXPECT_EQ(controller->GetPrinterName(), "");
    EXPECT_TRUE(notified.empty());
    ASSERT_TRUE(controller->Connect("Halvo1"));

    // With one, the simulator stays current under the driver's name, so connecting again finds it
    // once it runs and reports its machine present.
    EXPECT_FALSE(controller->UseSimulator(kWindow));
    EXPECT_TRUE(controller->IsUsingSimulator());
    EXPECT_EQ(controller->GetPrinterName(), kDriver);

    CSimulatorPeer& simulator = MakePeer();
    simulator.SetPresent(false);
    // A simulator that runs without its machine present still fails to connect, yet stays current.
    // The handler hears nothing until the connect that succeeds, hence the single entry below.
    EXPECT_FALSE(controller->Connect(controller->GetPrinterName()));
    simulator.SetPresent(true);
    ASSERT_TRUE(controller->Connect(controller->GetPrinterName()));
    EXPECT_TRUE(controller->IsUsingSimulator());
    EXPECT_EQ(notified, std::vector<std::uint32_t>{kWindow});
}

TEST_F(USBMillingRemoteControllerTest, SimulatorOfAnotherMachineIsLetGo)
{
    // The identification is replaced before the peer starts, so the first handshake already sees
    // the wrong one. With no window given, the controller goes back to USB.
    MakePeer(false).vendorReplies[CSimulatorPeer::ReplyKey(CUSBRemoteControlPort::VENDOR_REQUEST,
                                                           CRemoteController::REQUEST_IDENTIFY)] = {2, 0, 0x34, 0x12};
    ASSERT_TRUE(peer->Start());
    EXPECT_FALSE(controller->UseSimulator(0));
    EXPECT_FALSE(controller->IsUsingSimulator());
    EXPECT_TRUE(peer->AwaitLine("Disconnect")) << peer->TraceText();

    // A window id the simulator's block cannot hold changes nothing.
    if constexpr (sizeof(NotifyWindow) > sizeof(std::uint32_t)) {
        // The low 32 bits of this id are all zero, so cutting it to the block's field would turn
        // it into a call without a window.
        EXPECT_FALSE(controller->UseSimulator(NotifyWindow{1} << 32));
        EXPECT_FALSE(controller->IsUsingSimulator());
    }
}

TEST_F(USBMillingRemoteControllerTest, DestroyingTheControllerTellsTheSimulator)
{
    MakePeer();
    ASSERT_TRUE(controller->UseSimulator(kWindow));
    // No Disconnect is called first: the destructor alone has to end the connection.
    controller.reset();
    EXPECT_TRUE(peer->AwaitLine("Disconnect")) << peer->TraceText();
}

} // namespace
