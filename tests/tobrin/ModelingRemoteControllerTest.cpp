/*
 * Tests the position read from the controller up to the library's export bodies, and then over a
 * scripted USB transport. A read connects, asks for the current position and the origin, subtracts
 * them, scales the difference and disconnects. The first tests script replies at the port and
 * compare its trace; the library tests put the same machine behind a factory; the fixture tests go
 * through a scheduler queue and fake device entries to reach the transport. Virtual clocks let the
 * time limit be measured without real waiting.
 */
#include "tobrin/ModelingRemoteController.h"
#include "tobrin/PositionLibrary.h"
#include "tobrin/TobrinRemoteController.h"

#include "platform/VirtualClock.h"
#include "tests/support/FakeUsbTransport.h"
#include "tests/support/ConnectionlessController.h"
#include "tests/support/FakeRemotePort.h"
#include "tests/support/FakeUsbDevices.h"
#include "tests/support/PrivateScheduler.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <climits>
#include <functional>
#include <stdexcept>

namespace {

using Bytes = std::vector<std::uint8_t>;
using CFakeModelingController = TConnectionlessController<CModelingRemoteController>;

// A position-reading machine scripted at the port, on virtual time; it identifies as the earlier
// revision and sends one status word.
struct Machine
{
    Machine()
    {
        port.identification = 0;
        // Status reads therefore show up as I0001:4 in the expected traces.
        port.statusBytes = 4;
    }
    // Queues the reply of four values.
    void QueuePosition(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d)
    {
        Bytes reply;
        for (const std::int32_t v : {a, b, c, d}) {
            // The cast keeps the bit pattern, so negative positions travel as their two's
            // complement words.
            const Bytes word = port.Dword(static_cast<std::uint32_t>(v));
            reply.insert(reply.end(), word.begin(), word.end());
        }
        port.QueueReply(reply);
    }

    // The port refers to the clock and the controller to both, so the members must stay in this
    // order: they are built top down and destroyed in reverse.
    CVirtualClock clock{1000};
    CFakeRemotePort port{clock};
    CFakeModelingController controller{&port, clock};
};

// Differs from every result the cases expect, so an output that still holds it was not written.
constexpr double kUntouched = -777.0;

TEST(ModelingRemoteControllerTest, ReadActualPositionConnectsReadsBothPositionsAndDisconnects)
{
    struct Case
    {
        const char* name;
        std::function<void(Machine&)> script;
        bool result;
        double x, y, z;
        const char* trace;
    };
    // Identification comes first, then two exchanges of the same shape: the request goes out, four
    // status bytes come in, then the 16-byte reply. Each exchange sits inside its own L and U
    // pair.
    const char* both = "Open L I0002:4 U L O0301 I0001:4 I0003:16 U L O030B I0001:4 I0003:16 U Close";
    const Case cases[] = {
        {"little-endian device",
         [](Machine& m) {
             // Current minus origin, times 0.001: 1000 - 400 gives 0.6, 2000 - 500 gives 1.5 and
             // 3000 - 600 gives 2.4. The fourth value of each reply reaches no output.
             m.QueuePosition(1000, 2000, 3000, 0);
             m.QueuePosition(400, 500, 600, 0);
         },
         true, 0.6, 1.5, 2.4, both},
        {"negative and wrapping differences",
         [](Machine& m) {
             // With the origin below, x is -5 - 10 = -15, so -0.015. For y, INT32_MIN - 1 wraps
             // round to INT32_MAX. For z, 0 - (INT32_MIN + 1) is exactly INT32_MAX, the largest
             // difference that still fits.
             m.QueuePosition(-5, INT32_MIN, 0, 99);
             m.QueuePosition(10, 1, INT32_MIN + 1, 7);
         },
         true, -0.015, INT32_MAX * 0.001, INT32_MAX * 0.001, both},
        {"current position read fails", [](Machine& m) { m.port.failOut = {0x0301}; }, false, kUntouched, kUntouched,
         kUntouched, "Open L I0002:4 U L O0301 U Close"},
        {"origin read fails",
         [](Machine& m) {
             m.QueuePosition(1000, 2000, 3000, 0);
             m.port.failOut = {0x030B};
         },
         false, kUntouched, kUntouched, kUntouched, "Open L I0002:4 U L O0301 I0001:4 I0003:16 U L O030B U Close"},
        {"device of the current revision", [](Machine& m) { m.port.identification = 1; }, false, kUntouched,
         kUntouched, kUntouched, "Open L I0002:4 U Close"},
        {"error bit while waiting",
         [](Machine& m) { m.port.QueueReply(Bytes(16, 1), 2, CModelingRemoteController::EARLIER_STATUS_ERROR); },
         false, kUntouched, kUntouched, kUntouched, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        c.script(m);
        double x = kUntouched, y = kUntouched, z = kUntouched;
        EXPECT_EQ(ReadActualPosition(m.controller, "Tobrin1", &x, &y, &z, 0.001), c.result);
        EXPECT_NEAR(x, c.x, 1e-9);
        EXPECT_NEAR(y, c.y, 1e-9);
        EXPECT_NEAR(z, c.z, 1e-9);
        // The error-bit case has no expected trace; its result, outputs and final port state are
        // still checked.
        if (c.trace) {
            EXPECT_EQ(m.port.Trace(), c.trace);
        }
        // Holds for the failing cases too: whichever step stops the read, the port must end closed
        // with its locks released.
        EXPECT_FALSE(m.port.isOpen);
        EXPECT_EQ(m.port.lockDepth, 0);
        EXPECT_FALSE(m.port.unbalanced);
    }
}

TEST(ModelingRemoteControllerTest, ReplyNeverAnnouncedFailsAfterTheReplyLimitWithoutSleeping)
{
    Machine m;
    // No reply is queued and no sleep is counted, so virtual time can pass the limit only through
    // what the transfers cost.
    m.port.transferMs = 1;
    double x = kUntouched, y = kUntouched, z = kUntouched;
    const std::uint64_t start = m.clock.NowMs();
    EXPECT_FALSE(ReadActualPosition(m.controller, "Tobrin1", &x, &y, &z, 0.001));
    EXPECT_EQ(m.clock.SleptMs(), 0u);
    // The current position's reply is polled for just over the limit; the origin is not asked.
    EXPECT_GT(m.clock.NowMs() - start, CRemoteController::REPLY_TIMEOUT_MS);
    // The margin of 10 ms leaves room for the transfers of connecting, which also fall between the
    // two clock readings.
    EXPECT_LT(m.clock.NowMs() - start, CRemoteController::REPLY_TIMEOUT_MS + 10);
    EXPECT_EQ(m.port.Trace().find("O030B"), std::string::npos);
    EXPECT_EQ(x, kUntouched);
}

// The library's export bodies over a scripted machine.
struct LibraryFixture
{
    LibraryFixture()
        : library([this]() -> std::unique_ptr<CModelingRemoteController> {
              // Counted before the possible throw, so built counts attempts, failed ones included.
              // The flag is read at each call, which lets a test set failBuild after the fixture
              // is constructed.
              ++built;
              if (failBuild)
                  throw std::runtime_error("no transport");
              return std::make_unique<CFakeModelingController>(&machine.port, machine.clock);
          })
    {
    }
    Machine machine;
    int built = 0;
    bool failBuild = false;
    // Declared last because its factory uses the members above; they exist before it and outlive
    // it.
    CPositionLibrary library;
};

TEST(ModelingRemoteControllerTest, LibraryOpenStaysOpenAndPositionReadEndsDisconnected)
{
    LibraryFixture f;
    EXPECT_EQ(f.library.OpenPrinter("Tobrin1"), 1);
    EXPECT_TRUE(f.machine.port.isOpen);
    EXPECT_EQ(f.machine.port.Trace(), "Open L I0002:4 U");

    // Drops the entries of the first open, so that the front entry checked below belongs to the
    // read.
    f.machine.port.trace.clear();
    f.machine.QueuePosition(1000, 2000, 3000, 0);
    f.machine.QueuePosition(400, 500, 600, 0);
    double xyz[3] = {};
    EXPECT_EQ(f.library.GetActualPosition("Tobrin1", &xyz[0], &xyz[1], &xyz[2], 0.001), 1);
    EXPECT_DOUBLE_EQ(xyz[1], 1.5);
    // The read opens again with the name it was given and ends disconnected.
    EXPECT_EQ(f.machine.port.trace.front(), "Open");
    EXPECT_FALSE(f.machine.port.isOpen);
    f.library.Close();
    // One build for both calls: the read reuses the controller that the open created.
    EXPECT_EQ(f.built, 1);
}

TEST(ModelingRemoteControllerTest, LibraryFailuresAreResultsNeverThrows)
{
    LibraryFixture f;
    double x = kUntouched;
    // Close before anything was opened builds nothing.
    f.library.Close();
    EXPECT_EQ(f.built, 0);
    EXPECT_EQ(f.library.OpenPrinter(nullptr), 0);
    EXPECT_EQ(f.library.GetActualPosition(nullptr, &x, &x, &x, 0.001), 0);
    EXPECT_EQ(f.library.GetActualPosition("Tobrin1", nullptr, &x, &x, 0.001), 0);
    // Null arguments are refused before the port is touched; a single null output is enough to
    // refuse the read.
    EXPECT_TRUE(f.machine.port.trace.empty());
    EXPECT_EQ(x, kUntouched);

    f.machine.port.openResult = false;
    EXPECT_EQ(f.library.OpenPrinter("Tobrin1"), 0);
    f.library.Close(); // harmless after a failed open
    EXPECT_FALSE(f.machine.port.isOpen);

    LibraryFixture broken;
    // The factory now throws, and each call must turn that into a 0 instead of letting the
    // exception out.
    broken.failBuild = true;
    EXPECT_EQ(broken.library.OpenPrinter("Tobrin1"), 0);
    EXPECT_EQ(broken.library.GetActualPosition("Tobrin1", &x, &x, &x, 0.001), 0);
    broken.library.Close();
    EXPECT_EQ(x, kUntouched);
}

// A Tobrin machine with its queue on the private scheduler, found in a fake sysfs, on a scripted
// transport.
class TobrinRemoteControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(lockDir.isValid());
        ASSERT_TRUE(scheduler.Start()) << scheduler.Error().toStdString();
        ASSERT_TRUE(scheduler.AddQueue(QStringLiteral("Tobrin1"),
                                       scheduler.PpdWithDriverName(QString::fromLatin1(TOBRIN_MODEL_NAME)), QString(),
                                       QStringLiteral("usb://Mevorn/Tobrin?serial=TB0001")));
        // The serial TB0001 ties the three parts together: the queue's URI, the device entry and
        // the machine on the transport must all carry it for a connect to succeed.
        FakeUsbDevice device;
        device.serial = "TB0001";
        device.product = "Mevorn Tobrin";
        ASSERT_TRUE(devices.Add(device));
        auto fake = std::make_unique<CFakeUsbTransport>();
        // Taken before the pointer is moved into the controller, which owns the transport from
        // then on; the raw pointer is valid only while the controller lives.
        transport = fake.get();
        FakeUsbMachine machine;
        machine.serial = "TB0001";
        transport->machines = {machine};
        controller = std::make_unique<CTobrinRemoteController>(
            std::move(fake), UsbPortSetup{devices.Root(), lockDir.path().toStdString(), &clock});
    }

    QTemporaryDir lockDir;
    CPrivateScheduler scheduler;
    CFakeUsbDevices devices;
    CVirtualClock clock;
    CFakeUsbTransport* transport = nullptr;
    // Last member, so it is destroyed before the clock, device tree and lock directory it was set
    // up with.
    std::unique_ptr<CTobrinRemoteController> controller;
};

TEST_F(TobrinRemoteControllerTest, ConnectKeepsOnlyAMachineOfTheEarlierRevision)
{
    // This reply and the accepted one below differ only in the first byte: 1 is refused, 0 is
    // kept.
    transport->vendorReplies = {{CRemoteController::REQUEST_IDENTIFY, {1, 0, 0x34, 0x12}}};
    EXPECT_FALSE(controller->Connect("Tobrin1"));
    // Refusing the revision must also close the transport, because identification could only be
    // read after opening it.
    EXPECT_FALSE(transport->IsOpen());

    transport->vendorReplies = {{CRemoteController::REQUEST_IDENTIFY, {0, 0, 0x34, 0x12}}};
    EXPECT_TRUE(controller->Connect("Tobrin1"));
    EXPECT_TRUE(transport->IsOpen());
    EXPECT_EQ(controller->GetPrinterName(), "Tobrin1");
    controller->Disconnect();
    EXPECT_FALSE(transport->IsOpen());

    EXPECT_FALSE(controller->Connect("No such printer"));
}

TEST_F(TobrinRemoteControllerTest, PositionReadUsesOneStatusWordAndSixteenByteReplies)
{
    // Both position requests get the same answer here: 16 bytes announced, then (7, -3, 5, 0).
    transport->vendorReplies = {{CRemoteController::REQUEST_IDENTIFY, {0, 0, 0x34, 0x12}},
                                {CRemoteController::REQUEST_STATUS, {0, 0, 0, 0x10}},
                                {CRemoteController::REQUEST_PENDING_REPLY,
                                 {7, 0, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0, 0, 0, 0, 0}}};
    // Equal answers make every difference zero, for example -3 - (-3), so starting from kUntouched
    // proves that the zeros were written by the read.
    double x = kUntouched, y = kUntouched, z = kUntouched;
    ASSERT_TRUE(ReadActualPosition(*controller, "Tobrin1", &x, &y, &z, 0.001));
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    EXPECT_EQ(z, 0.0);
    EXPECT_FALSE(transport->IsOpen());
    const std::string trace = transport->Trace();
    // In these entries 40 marks a vendor request to the device and c0 one from it, followed by
    // request, value, index and length. Each search stands alone, so the order of the transfers is
    // not checked here.
    EXPECT_NE(trace.find("Ctl 40 01 0301 0000 :0"), std::string::npos) << trace;
    EXPECT_NE(trace.find("Ctl c0 01 0001 0000 :4"), std::string::npos) << trace;
    EXPECT_NE(trace.find("Ctl c0 01 0003 0000 :16"), std::string::npos) << trace;
    EXPECT_NE(trace.find("Ctl 40 01 030b 0000 :0"), std::string::npos) << trace;
}

} // namespace
