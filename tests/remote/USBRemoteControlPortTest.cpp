/*
 * Checks how the USB port finds, claims, locks and talks to one named machine, and how it lists
 * queues and submits print jobs. A printer name leads through the scheduler's queue and its device
 * URI to an entry in a fake device tree, and from there to a machine on a scripted transport that
 * records its calls as text. The three sources must therefore agree on address and serial, and
 * SetUp fills them to match. Lock tests probe from a second thread, and print tests read the
 * finished jobs back from the private scheduler.
 */
#include "remote/USBRemoteControlPort.h"

#include "platform/Spooler.h"
#include "platform/VirtualClock.h"
#include "tests/support/FakeUsbTransport.h"
#include "tests/support/FakeUsbDevices.h"
#include "tests/support/PrivateScheduler.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <thread>
#include <unistd.h>

namespace {

// Whether another thread of this process gets the printer's lock at once.
LockResult LockFromAnotherThread(const std::string& printer, const std::string& folder)
{
    // Stays Failed when the lock cannot even be opened, which keeps that case apart from TimedOut,
    // the answer while someone else holds it.
    LockResult result = LockResult::Failed;
    std::thread other([&] {
        CPrinterLock lock;
        if (lock.Open(printer, folder))
            result = lock.Lock(0);
    });
    // The thread writes to a local of this function by reference, so it has to end before the
    // result is read.
    other.join();
    return result;
}

// Two machines of one model on the bus and their queues, a queue that is not USB, and the port on a
// scripted transport.
class USBRemoteControlPortTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scheduler.Start()) << scheduler.Error().toStdString();
        const QString ppd = CPrivateScheduler::ShippedPpd(QStringLiteral("halvo"));
        ASSERT_TRUE(scheduler.AddQueue(QStringLiteral("Halvo1"), ppd, QString(),
                                       QStringLiteral("usb://Mevorn/Halvo?serial=HV0001")));
        // The interface named in this URI is the one claimed later: Halvo2 opens with "Claim 1",
        // Halvo1, whose URI names none, with "Claim 0".
        ASSERT_TRUE(scheduler.AddQueue(QStringLiteral("Halvo2"), ppd, QString(),
                                       QStringLiteral("usb://Mevorn/Halvo?serial=HV0002&interface=1")));
        ASSERT_TRUE(scheduler.AddQueue(QStringLiteral("Capture"), ppd));

        FakeUsbDevice first;
        first.serial = "HV0001";
        FakeUsbDevice second;
        // The default device already occupies the folder 1-1, whose devnum file the replug test
        // rewrites, so the second one needs a name of its own.
        second.name = "2-1";
        second.serial = "HV0002";
        second.busnum = "2";
        second.devnum = "3";
        // The printer class, 07, sits on the second interface here, so a port that took the first
        // one would be caught.
        second.interfaces = {{"00", "ff"}, {"01", "07"}};
        ASSERT_TRUE(devices.Add(first));
        ASSERT_TRUE(devices.Add(second));
        ASSERT_TRUE(lockDir.isValid());

        auto fake = std::make_unique<CFakeUsbTransport>();
        transport = fake.get();
        // Bus 2, address 3 and the serial repeat what the device tree says about the second
        // device. The default machine matches the first one, at 1:5.
        transport->machines = {FakeUsbMachine{}, FakeUsbMachine{2, 3, {0x0b4d, 0x1100, 3}, "HV0002", 1, 1}};
        transport->deviceId = {0, 12, 'M', 'F', 'G', ':', 'M', ';', 'M', 'D', 'L', ':'};
        port = std::make_unique<CUSBRemoteControlPort>(std::move(fake),
                                                       UsbPortSetup{devices.Root(), LockFolder(), &clock});
    }

    std::string LockFolder() const { return lockDir.path().toStdString(); }

    // Opens the printer and forgets the calls that took.
    void OpenQuietly(const char* printer)
    {
        port->SetPrinterName(printer);
        // ASSERT_TRUE leaves just this helper when it fails; the calling test carries on with a
        // closed port.
        ASSERT_TRUE(port->Open()) << printer << ": " << transport->Trace();
        transport->trace.clear();
    }

    CPrivateScheduler scheduler;
    CFakeUsbDevices devices;
    QTemporaryDir lockDir;
    CVirtualClock clock;
    CFakeUsbTransport* transport = nullptr;
    // Declared after the vector, clock and folder it works with, so it is destroyed before them.
    // It owns the transport that the pointer above looks at.
    std::unique_ptr<CUSBRemoteControlPort> port;
};

TEST_F(USBRemoteControlPortTest, OpenClaimsTheNamedMachineOnceAndTakesItsLock)
{
    EXPECT_FALSE(port->Lock(0)); // no printer yet, so no lock
    port->SetPrinterName("Halvo1");
    ASSERT_TRUE(port->Open());
    EXPECT_EQ(transport->Trace(), "Open 1:5 Str 3 Claim 0");
    // The parts are bus, address, interface, vendor, product and serial.
    EXPECT_EQ(port->GetDevicePath(), "1:5:0:0b4d:1100:HV0001");
    EXPECT_EQ(port->GetPrinterName(), "Halvo1");

    ASSERT_TRUE(port->Open());
    ASSERT_TRUE(port->EnsureOpen());
    // The second Open adds nothing to the trace. EnsureOpen adds one device ID request, its way of
    // finding out whether the machine still answers.
    EXPECT_EQ(transport->Trace(), "Open 1:5 Str 3 Claim 0 Ctl a1 00 0000 0000 :4095");

    ASSERT_TRUE(port->Lock(0));
    EXPECT_EQ(port->GetLockCount(), 1);
    // A wait of 0 makes the probe return at once, so TimedOut proves that the port holds the lock.
    EXPECT_EQ(LockFromAnotherThread("Halvo1", LockFolder()), LockResult::TimedOut);
    port->Unlock();
    port->Unlock(); // one too many changes nothing
    EXPECT_EQ(port->GetLockCount(), 0);
    EXPECT_EQ(LockFromAnotherThread("Halvo1", LockFolder()), LockResult::Acquired);
}

// Each trace ends where the check failed. Address, vendor, product and serial are verified before
// the interface is claimed, so a stranger at the right address is never claimed, and whatever was
// opened is closed again.
TEST_F(USBRemoteControlPortTest, OpenRefusesAnythingButTheNamedMachine)
{
    const struct
    {
        const char* what;
        const char* printer;
        std::function<void(CFakeUsbTransport&)> change;
        const char* trace;
    } cases[] = {
        {"no printer name", "", nullptr, ""},
        {"no such queue", "Halvo9", nullptr, ""},
        {"queue not on USB", "Capture", nullptr, ""},
        {"nothing at the address", "Halvo1", [](CFakeUsbTransport& t) { t.machines.clear(); }, "Open 1:5"},
        {"other vendor", "Halvo1", [](CFakeUsbTransport& t) { t.machines[0].identity.vendorId = 0x0b4e; },
         "Open 1:5 Str 3 Close"},
        {"other product", "Halvo1", [](CFakeUsbTransport& t) { t.machines[0].identity.productId = 0x1200; },
         "Open 1:5 Str 3 Close"},
        {"other serial", "Halvo1", [](CFakeUsbTransport& t) { t.machines[0].serial = "HV0009"; },
         "Open 1:5 Str 3 Close"},
        {"no serial", "Halvo1", [](CFakeUsbTransport& t) { t.machines[0].identity.serialIndex = 0; },
         "Open 1:5 Close"},
        {"interface taken", "Halvo1", [](CFakeUsbTransport& t) { t.failClaim = true; },
         "Open 1:5 Str 3 Claim 0 Close"},
    };
    const std::vector<FakeUsbMachine> machines = transport->machines;
    for (const auto& c : cases) {
        // The changes edit the machine list in place, so it is restored for each row; otherwise
        // one row's wrong vendor would make the next rows fail for the wrong reason.
        transport->machines = machines;
        transport->failClaim = false;
        transport->trace.clear();
        if (c.change)
            c.change(*transport);
        port->SetPrinterName(c.printer);
        EXPECT_FALSE(port->Open()) << c.what;
        EXPECT_EQ(transport->Trace(), c.trace) << c.what;
        EXPECT_FALSE(port->IsDeviceOpen()) << c.what;
        EXPECT_FALSE(transport->IsOpen()) << c.what;
        // Knowing the queue is not enough for a lock: the port refuses one until a machine has
        // been opened.
        EXPECT_FALSE(port->Lock(0)) << c.what;
    }
}

TEST_F(USBRemoteControlPortTest, MachinePluggedInAgainIsNoticedAndFoundAtItsNewAddress)
{
    OpenQuietly("Halvo1");
    ASSERT_TRUE(port->Lock(10000));

    // Unplugged; a stranger takes the old address and the machine comes back at another.
    FakeUsbMachine stranger;
    stranger.serial = "XY0001";
    transport->machines[0].deviceAddress = 7;
    transport->machines.push_back(stranger);
    // The device tree has to show the new address too, since the port looks the machine up there
    // once the remembered address turns out wrong.
    std::ofstream(devices.Root() + "/1-1/devnum") << "7\n";

    EXPECT_FALSE(port->IsAlive());
    EXPECT_FALSE(port->IsDeviceOpen());
    EXPECT_EQ(transport->Trace(), "Ctl a1 00 0000 0000 :4095 Close");
    transport->trace.clear();
    // A closed port refuses transfers by itself. The trace was just cleared, and the comparison
    // after EnsureOpen would show a call made here.
    EXPECT_EQ(port->ControlIn(1, nullptr, 0), -1);
    EXPECT_FALSE(port->BulkOut("x", 1));

    ASSERT_TRUE(port->EnsureOpen());
    // The remembered address 1:5 is tried first; its serial reads XY0001, so it is closed
    // unclaimed. A fresh lookup then gives 1:7, where the serial matches.
    EXPECT_EQ(transport->Trace(), "Open 1:5 Str 3 Close Open 1:7 Str 3 Claim 0");
    EXPECT_EQ(port->GetDevicePath(), "1:7:0:0b4d:1100:HV0001");
    // The caller's hold went through the reopening.
    EXPECT_EQ(port->GetLockCount(), 1);
    EXPECT_EQ(LockFromAnotherThread("Halvo1", LockFolder()), LockResult::TimedOut);
}

TEST_F(USBRemoteControlPortTest, NewPrinterNameMovesTheHoldsToItsLock)
{
    OpenQuietly("Halvo1");
    ASSERT_TRUE(port->Lock(10000));
    // Two nested holds, to show that the count moves as a whole and not just the fact of being
    // locked.
    ASSERT_TRUE(port->Lock(10000));

    port->SetPrinterName("Halvo2");
    ASSERT_TRUE(port->Open());
    // Setting another name gives up the open machine. The next Open then claims Halvo2's interface
    // 1 and takes its lock as often as Halvo1's was held.
    EXPECT_EQ(transport->Trace(), "Close Open 2:3 Str 3 Claim 1");
    EXPECT_EQ(port->GetLockCount(), 2);
    EXPECT_EQ(LockFromAnotherThread("Halvo1", LockFolder()), LockResult::Acquired);
    EXPECT_EQ(LockFromAnotherThread("Halvo2", LockFolder()), LockResult::TimedOut);

    // The same name again keeps the open machine.
    transport->trace.clear();
    port->SetPrinterName("Halvo2");
    ASSERT_TRUE(port->Open());
    EXPECT_EQ(transport->Trace(), "");

    // Close forgets the machine and its name, not the holds.
    ASSERT_TRUE(port->Close());
    EXPECT_EQ(port->GetPrinterName(), "");
    EXPECT_EQ(port->GetDevicePath(), "");
    EXPECT_FALSE(transport->IsOpen());
    // Close cleared the name, so there is nothing left to look up until SetPrinterName is called
    // again.
    EXPECT_FALSE(port->Open());
    EXPECT_EQ(port->GetLockCount(), 2);
    port->Unlock();
    // The second Unlock matches the second Lock made under the old name; after one alone, Halvo2
    // would still be held.
    port->Unlock();
    EXPECT_EQ(LockFromAnotherThread("Halvo2", LockFolder()), LockResult::Acquired);
}

// A control call is traced as request type, request, value, index and length. Types 40 and c0 are
// vendor requests out and in, and the 16-bit code travels in the value field.
TEST_F(USBRemoteControlPortTest, VendorRequestsCarryTheCodeInValue)
{
    OpenQuietly("Halvo1");
    const std::vector<unsigned char> payload = {1, 2, 3, 4};
    ASSERT_TRUE(port->ControlOut(0x0207, payload.data(), 4));
    // A null pointer is accepted together with length 0; further down, null with length 4 is
    // refused.
    ASSERT_TRUE(port->ControlOut(0x3006, nullptr, 0));
    const std::vector<unsigned char> largest(CUSBRemoteControlPort::MAX_VENDOR_DATA, 0x5a);
    ASSERT_TRUE(port->ControlOut(0x0300, largest.data(), CUSBRemoteControlPort::MAX_VENDOR_DATA));
    // Refused before the device is asked.
    const std::vector<unsigned char> tooLong(CUSBRemoteControlPort::MAX_VENDOR_DATA + 1);
    EXPECT_FALSE(port->ControlOut(0x0300, tooLong.data(), CUSBRemoteControlPort::MAX_VENDOR_DATA + 1));
    EXPECT_FALSE(port->ControlOut(0x0300, payload.data(), -1));
    EXPECT_FALSE(port->ControlOut(0x0300, nullptr, 4));
    // Three entries for six calls: the overlong, the negative and the null one never reached the
    // transport.
    EXPECT_EQ(transport->Trace(), "Ctl 40 01 0207 0000 :4 Ctl 40 01 3006 0000 :0 Ctl 40 01 0300 0000 :4089");
    ASSERT_EQ(transport->outData.size(), 3u);
    EXPECT_EQ(transport->outData[0], payload);
    EXPECT_EQ(transport->outData[2], largest);

    transport->vendorReplies = {{0x0001, {1, 2, 3, 4, 5, 6, 7, 8}}, {0x0002, {0x34, 0x12, 1, 0}}, {0x0003, {9, 8}}};
    const struct
    {
        std::uint16_t code;
        int asked;
        int result;
        const char* call;
    } cases[] = {
        {0x0001, 8, 8, "Ctl c0 01 0001 0000 :8"},
        {0x0002, 4, 4, "Ctl c0 01 0002 0000 :4"},
        {0x0002, 1, 1, "Ctl c0 01 0002 0000 :3"}, // never fewer than 3 bytes asked
        {0x0002, 2, 2, "Ctl c0 01 0002 0000 :3"},
        {0x0002, 0, 0, "Ctl c0 01 0002 0000 :3"},
        {0x0003, 24, 2, "Ctl c0 01 0003 0000 :24"}, // the device gives less
        {0x0003, 1, 1, "Ctl c0 01 0003 0000 :3"},
        {0x0999, 8, -1, "Ctl c0 01 0999 0000 :8"}, // stalled
        {0x0999, 1, -1, "Ctl c0 01 0999 0000 :3"},
        {0x0001, -1, -1, nullptr},
    };
    for (const auto& c : cases) {
        transport->trace.clear();
        // The fill byte marks what was left untouched. At 32 bytes the buffer is longer than the
        // largest request, 24, so the byte after the requested ones can be inspected in every row.
        std::vector<unsigned char> buf(32, 0xee);
        EXPECT_EQ(port->ControlIn(c.code, buf.data(), c.asked), c.result) << c.code << " " << c.asked;
        EXPECT_EQ(transport->Trace(), c.call ? c.call : "") << c.code << " " << c.asked;
        // With a result of -1 the loop does not run, so at() is not called for code 0x0999, which
        // has no reply and would make it throw.
        for (int i = 0; i < c.result; ++i)
            EXPECT_EQ(buf[i], transport->vendorReplies.at(c.code)[i]) << c.code << " " << c.asked;
        // Nothing beyond the bytes asked is written, even through the 3-byte transfer.
        EXPECT_EQ(buf[std::max(c.asked, 0)], 0xee) << c.code << " " << c.asked;
    }
    // Even the shortest timeout handed to a transfer was above zero.
    EXPECT_GT(transport->shortestTimeoutMs, 0u);
}

TEST_F(USBRemoteControlPortTest, DeviceIdIsTheTextAfterItsLength)
{
    OpenQuietly("Halvo2");
    // Builds an answer whose announced length, high byte first, may disagree with its real size:
    // 1000 becomes the bytes 3 and 232.
    const auto raw = [](int announced, const std::string& text) {
        std::vector<unsigned char> bytes(text.size() + 2);
        bytes[0] = static_cast<unsigned char>(announced >> 8);
        bytes[1] = static_cast<unsigned char>(announced & 0xff);
        std::copy(text.begin(), text.end(), bytes.begin() + 2);
        return bytes;
    };
    const std::string id = "MFG:Mevorn;MDL:Halvo;CMD:HV;";
    // The length field counts itself: 28 characters + 2 = 30. Announcing 26 therefore leaves 24
    // characters, which cuts the text after "CMD".
    const int whole = static_cast<int>(id.size()) + 2;
    const struct
    {
        const char* what;
        std::vector<unsigned char> answer;
        const char* text; // nullptr: no id, the port closes
    } cases[] = {
        {"whole", raw(whole, id), "MFG:Mevorn;MDL:Halvo;CMD:HV;"},
        {"length shorter than the answer", raw(whole - 4, id + "junk"), "MFG:Mevorn;MDL:Halvo;CMD"},
        {"length longer than the answer", raw(1000, id), "MFG:Mevorn;MDL:Halvo;CMD:HV;"},
        {"NUL inside", raw(whole, std::string("MFG:Mevorn;\0MDL", 15)), "MFG:Mevorn;"},
        {"length only", raw(2, ""), ""},
        {"one byte", {0}, nullptr},
    };
    for (const auto& c : cases) {
        // Comes before the new answer is set, because its own check reads the device ID and would
        // otherwise meet the answer under test.
        ASSERT_TRUE(port->EnsureOpen()) << c.what;
        transport->deviceId = c.answer;
        transport->trace.clear();
        // A failed read must leave the caller's string as it was, so it starts with a recognizable
        // value.
        std::string text = "kept";
        EXPECT_EQ(port->ReadDeviceId(text), c.text != nullptr) << c.what;
        EXPECT_EQ(text, c.text ? c.text : "kept") << c.what;
        // The printer-class request on the claimed interface 1, alternate setting 1.
        EXPECT_EQ(transport->Trace(), c.text ? "Ctl a1 00 0000 0101 :4095" : "Ctl a1 00 0000 0101 :4095 Close")
            << c.what;
        EXPECT_EQ(port->IsDeviceOpen(), c.text != nullptr) << c.what;
    }
    // The last row left a one-byte answer behind and the port closed, so a good answer is restored
    // before the failure of the transfer itself is tried.
    transport->deviceId = raw(whole, id);
    transport->failControl = true;
    ASSERT_TRUE(port->EnsureOpen());
    EXPECT_FALSE(port->IsAlive());
    transport->failControl = false;
    EXPECT_TRUE(port->EnsureOpen());
    EXPECT_TRUE(port->IsAlive());
}

// For writes, anything short of the full length is a failure. Reads tell three outcomes apart: a
// byte count, 0 when no data came, and -1 for an error or a bad length.
TEST_F(USBRemoteControlPortTest, BulkTransfersReportShortWritesAndEmptyReads)
{
    OpenQuietly("Halvo1");
    const std::string data = "G0 X10 Y20\n";
    EXPECT_TRUE(port->BulkOut(data.data(), static_cast<int>(data.size())));
    EXPECT_EQ(std::string(transport->bulkOutData.begin(), transport->bulkOutData.end()), data);
    // 4 of the 11 bytes are taken, and the port reports failure instead of a partial count.
    transport->bulkOutAccepted = 4; // the machine stopped taking data
    EXPECT_FALSE(port->BulkOut(data.data(), static_cast<int>(data.size())));
    EXPECT_FALSE(port->BulkOut(data.data(), -1));

    transport->bulkIn = {{'a', 'b', 'c'}};
    char buf[8] = {};
    EXPECT_EQ(port->BulkIn(buf, sizeof buf), 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
    EXPECT_EQ(port->BulkIn(buf, sizeof buf), 0); // nothing ready in time
    EXPECT_EQ(port->BulkIn(buf, -1), -1);
    transport->failBulk = true;
    EXPECT_EQ(port->BulkIn(buf, sizeof buf), -1);
    // The calls with length -1 leave no entry; the last BI:8 belongs to the read that failed on
    // the bus.
    EXPECT_EQ(transport->Trace(), "BO:11 BO:11 BI:8 BI:8 BI:8");
    EXPECT_GT(transport->shortestTimeoutMs, 0u);
}

TEST_F(USBRemoteControlPortTest, PrintersOfOneDriverAreListedInTheSchedulersOrder)
{
    ASSERT_TRUE(scheduler.AddQueue(QStringLiteral("Lathe"), scheduler.PpdWithDriverName(QStringLiteral("Other Lathe"))));
    std::vector<spooler::QueueInfo> queues;
    ASSERT_TRUE(spooler::ListQueues(queues));
    std::vector<std::string> halvo;
    for (const spooler::QueueInfo& q : queues)
        if (q.name != "Lathe")
            halvo.push_back(q.name);
    ASSERT_EQ(halvo.size(), 3u);

    // The second spelling shows that case does not matter. The whole name has to match, though:
    // "Mevorn" alone finds nothing further down.
    for (const char* driver : {"Mevorn Halvo", "mevorn HALVO"}) {
        ASSERT_EQ(port->EnumeratePrinters(driver), 3) << driver;
        for (int i = 0; i < 3; ++i)
            EXPECT_STREQ(port->GetPrinterNameAt(i), halvo[static_cast<std::size_t>(i)].c_str()) << driver;
        EXPECT_EQ(port->GetPrinterNameAt(3), nullptr);
        EXPECT_EQ(port->GetPrinterNameAt(-1), nullptr);
    }
    // A null driver means no filter, so Lathe is counted as well: 3 + 1 = 4.
    EXPECT_EQ(port->EnumeratePrinters(nullptr), 4);
    EXPECT_EQ(port->EnumeratePrinters("Mevorn"), 0);
    // An enumeration without matches replaces the earlier list, so the old names are gone.
    EXPECT_EQ(port->GetPrinterNameAt(0), nullptr);
    scheduler.Stop();
    EXPECT_EQ(port->EnumeratePrinters("Mevorn Halvo"), -1);
}

TEST_F(USBRemoteControlPortTest, PrintFileSendsTheFileFromItsPositionAsOneRawJob)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto makeFile = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return dir.filePath(name).toStdString();
    };
    QByteArray big;
    // The pattern repeats after 251 bytes, which does not divide the usual power-of-two block
    // sizes, so a lost, doubled or shifted block would show. It also holds zeros and line ends,
    // which a text filter might alter.
    for (int i = 0; i < 100000; ++i)
        big.append(static_cast<char>(i * 7 % 251));
    const std::string bigPath = makeFile(QStringLiteral("big.prn"), big);
    const std::string emptyPath = makeFile(QStringLiteral("empty.prn"), QByteArray());

    // The name is enough for printing: the port is never opened in this test.
    port->SetPrinterName("Capture");
    const int bigFd = ::open(bigPath.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(bigFd, 0);
    // The job starts at the descriptor's current position, so this one lacks the first 3 bytes.
    // The rewind before the second job makes that one complete.
    ASSERT_EQ(::lseek(bigFd, 3, SEEK_SET), 3);
    EXPECT_TRUE(port->PrintFile({bigFd, bigPath}, nullptr));
    ASSERT_EQ(::lseek(bigFd, 0, SEEK_SET), 0);
    EXPECT_TRUE(port->PrintFile({bigFd, bigPath}, "Pocket.prn"));
    ::close(bigFd);

    QByteArray got;
    QString title;
    ASSERT_TRUE(scheduler.WaitForJob(1, &got, &title));
    EXPECT_EQ(got, big.mid(3));
    // Without a title from the caller, the port supplies its own.
    EXPECT_EQ(title, QStringLiteral("RemoteController"));
    ASSERT_TRUE(scheduler.WaitForJob(2, &got, &title));
    EXPECT_EQ(got, big);
    EXPECT_EQ(title, QStringLiteral("Pocket.prn"));

    const int emptyFd = ::open(emptyPath.c_str(), O_RDONLY | O_CLOEXEC);
    // An empty file counts as success although no job is made for it.
    EXPECT_TRUE(port->PrintFile({emptyFd, emptyPath}, "Empty"));
    ::close(emptyFd);

    // A folder can be opened for reading, but reading from the descriptor fails, which gives a
    // read error without damaging a file.
    const int folderFd = ::open(dir.path().toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_FALSE(port->PrintFile({folderFd, dir.path().toStdString()}, "Folder"));
    ::close(folderFd);
    // Neither the empty file nor the unreadable one left a job.
    EXPECT_EQ(scheduler.JobState(3), 0);
    // The path is valid, yet the call fails: this port reads through the descriptor and does not
    // fall back to the path.
    EXPECT_FALSE(port->PrintFile({-1, bigPath}, nullptr));
    port->SetPrinterName("Halvo9");
    const int again = ::open(bigPath.c_str(), O_RDONLY | O_CLOEXEC);
    // Here the file is readable and the queue is what does not exist.
    EXPECT_FALSE(port->PrintFile({again, bigPath}, nullptr));
    ::close(again);
}

} // namespace
