/*
 * Checks how a USB device URI or a printer name is turned into the path of one connected machine.
 * The fixture builds a fake tree of USB devices with look-alikes, and the searches take its root
 * as an argument. A URI is parsed and matched against model, serial number and interface; a
 * printer name first goes through its scheduler queue to get that URI. A search must find exactly
 * one machine, and otherwise it fails and leaves the caller's result untouched.
 */
#include "remote/DeviceDiscovery.h"
#include "tests/support/FakeUsbDevices.h"
#include "tests/support/PrivateScheduler.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Sets only what differs between the devices. The rest, such as the vendor and product ids and the
// interfaces, keeps the defaults of FakeUsbDevice unless a test changes it.
FakeUsbDevice Device(const std::string& name, const std::string& serial, const std::string& product,
                     const std::string& devnum)
{
    FakeUsbDevice d;
    d.name = name;
    d.serial = serial;
    d.product = product;
    d.devnum = devnum;
    return d;
}

// One bus as a small workshop might show it: a hub, two machines of one model, one of another that
// speaks on its second interface, and devices that must never be taken for a machine.
class DeviceDiscoveryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        FakeUsbDevice hub = Device("usb1", "0000:00:14.0", "xHCI Host Controller", "1");
        hub.manufacturer = "Linux";
        // Each pair is an interface number and its USB class; 09 is the class of hubs.
        hub.interfaces = {{"00", "09"}};
        FakeUsbDevice tobrin = Device("1-2.4", "TB01", "Mevorn Tobrin", "9");
        tobrin.productId = "1200";
        // Class ff is vendor specific and 07 is printer, so a search has to pass over interface 0
        // and settle on interface 1.
        tobrin.interfaces = {{"00", "ff"}, {"01", "07"}};
        // Same strings as a machine, but only a vendor interface: not a printer.
        FakeUsbDevice vendorOnly = Device("1-3", "VO01", "Mevorn Halvo", "10");
        vendorOnly.interfaces = {{"00", "ff"}};
        // Two machines sold with one serial number.
        FakeUsbDevice cloneA = Device("1-5", "SAME", "Mevorn Vesko", "12");
        FakeUsbDevice cloneB = Device("1-6", "SAME", "Mevorn Vesko", "13");
        // Has no device number, so no usable path can be formed for it.
        FakeUsbDevice noAddress = Device("1-7", "NA01", "Mevorn Halvo", "");

        for (const FakeUsbDevice& d : {hub, Device("1-1", "HV0001", "Mevorn Halvo", "5"), tobrin, vendorOnly, cloneA,
                                       cloneB, noAddress})
            ASSERT_TRUE(devices.Add(d));
        // Listed through symbolic links, as the kernel lists every device.
        FakeUsbDevice second = Device("2-1", "HV0002", "Mevorn Halvo", "3");
        // On a bus of its own, which shows that the bus number in the path comes from the device.
        second.busnum = "2";
        ASSERT_TRUE(devices.Add(second, true));
        ASSERT_TRUE(devices.Add(Device("1-8", "", "Drumo", "14")));
        // A pipe where an attribute should be must not stall the search.
        ASSERT_EQ(::mkfifo((devices.Root() + "/1-8/serial").c_str(), 0600), 0);
    }

    CFakeUsbDevices devices;
};

TEST_F(DeviceDiscoveryTest, UriFindsItsOneMachine)
{
    // A path reads bus, address, interface, vendor, product and serial. The Tobrin on bus 1 with
    // device number 9, its printer interface 1 and product 1200 thus gives "1:9:1:0b4d:1200:TB01".
    struct Case
    {
        const char* uri;
        const char* path; // nullptr: not found
    } const cases[] = {
        {"usb://Mevorn/Halvo?serial=HV0001", "1:5:0:0b4d:1100:HV0001"},
        {"usb://mevorn/MEVORN%20HALVO?serial=HV0001", "1:5:0:0b4d:1100:HV0001"},
        {"usb://Mevorn/Halvo?serial=HV0002", "2:3:0:0b4d:1100:HV0002"},
        {"usb://Mevorn/Tobrin?serial=TB01&interface=1", "1:9:1:0b4d:1200:TB01"},
        {"usb://Mevorn/Tobrin?serial=TB01", "1:9:1:0b4d:1200:TB01"},
        {"usb://Mevorn/Tobrin", "1:9:1:0b4d:1200:TB01"},
        {"usb://Mevorn/Tobrin?serial=TB01&interface=0", nullptr}, // a vendor interface
        {"usb://Mevorn/Tobrin?serial=tb01", nullptr},             // serials are exact
        {"usb://Mevorn/Halvo?serial=TB01", nullptr},              // the serial of another model
        {"usb://Mevorn/Halvo?serial=HV0009", nullptr},
        {"usb://Mevorn/Halvo", nullptr}, // several Halvo machines and no serial to choose
        {"usb://Mevorn/Halvo?serial=VO01", nullptr},
        {"usb://Mevorn/Vesko?serial=SAME", nullptr},
        {"usb://Mevorn/Halvo?serial=NA01", nullptr},
        {"usb://Linux/xHCI%20Host%20Controller", nullptr},
        {"usb://Mevorn/Drumo", "1:14:0:0b4d:1100:"},
        {"usb://Mevorn/Drumo?serial=DR01", nullptr},
    };
    for (const Case& c : cases) {
        UsbDeviceUri uri;
        ASSERT_TRUE(ParseUsbDeviceUri(c.uri, uri)) << c.uri;
        UsbDevicePath path;
        // A marker that must survive each failed search.
        path.serial = "kept";
        const bool found = FindUsbDevice(devices.Root(), uri, path);
        EXPECT_EQ(found, c.path != nullptr) << c.uri;
        // Checks the whole path on success and the marker on failure in one comparison.
        EXPECT_EQ(found ? FormatDevicePath(path) : path.serial, c.path ? c.path : "kept") << c.uri;
    }
}

TEST_F(DeviceDiscoveryTest, MissingRootFindsNothing)
{
    UsbDeviceUri uri;
    ASSERT_TRUE(ParseUsbDeviceUri("usb://Mevorn/Halvo?serial=HV0001", uri));
    UsbDevicePath path;
    // Shows first that the URI works with the right root, so the two failures below can only come
    // from the root.
    EXPECT_TRUE(FindUsbDevice(devices.Root(), uri, path));
    EXPECT_FALSE(FindUsbDevice(devices.Root() + "/none", uri, path));
    // This root is a plain file, not a folder.
    EXPECT_FALSE(FindUsbDevice(devices.Root() + "/1-1/idVendor", uri, path));
}

TEST_F(DeviceDiscoveryTest, PrinterNameLeadsThroughItsQueueToTheDevice)
{
    // Needed here only, as the other tests search the device tree directly.
    CPrivateScheduler scheduler;
    ASSERT_TRUE(scheduler.Start()) << scheduler.Error().toStdString();
    const QString halvoPpd = CPrivateScheduler::ShippedPpd(QStringLiteral("halvo"));
    const struct
    {
        const char* name;
        const char* uri; // empty: the fixture's capture device
    } queues[] = {
        {"Halvo1", "usb://Mevorn/Halvo?serial=HV0001"},
        {"Halvo2", "usb://Mevorn/Halvo?serial=HV0002"},
        {"Tobrin1", "usb://Mevorn/Tobrin?serial=TB01&interface=1"},
        {"Unplugged", "usb://Mevorn/Halvo?serial=HV0077"},
        {"ToFile", ""},
    };
    // All queues get the same Halvo driver, even the one whose URI names a Tobrin.
    for (const auto& q : queues)
        ASSERT_TRUE(scheduler.AddQueue(QString::fromUtf8(q.name), halvoPpd, QString(), QString::fromUtf8(q.uri)))
            << q.name << ": " << scheduler.Error().toStdString();

    std::string driver;
    std::string port;
    // Driver and port are reported independently. The driver says Halvo while the port names a
    // Tobrin, so the path found for Tobrin1 below must come from the URI.
    ASSERT_TRUE(GetPrinterPortAndDriver("Tobrin1", driver, port));
    EXPECT_EQ(driver, "Mevorn Halvo");
    EXPECT_EQ(port, "usb://Mevorn/Tobrin?serial=TB01&interface=1");

    const struct
    {
        const char* printer;
        const char* path;
    } cases[] = {
        {"Halvo1", "1:5:0:0b4d:1100:HV0001"},
        {"Halvo2", "2:3:0:0b4d:1100:HV0002"},
        {"Tobrin1", "1:9:1:0b4d:1200:TB01"},
        {"Unplugged", nullptr},
        {"ToFile", nullptr},
        {"NoSuchQueue", nullptr},
        {"halvo1", nullptr},
        {"", nullptr},
        {"Halvo1/../Tobrin1", nullptr},
    };
    // The failures happen at different stages: "Unplugged" has a valid URI but no device, "ToFile"
    // has no USB port, and the rest name no queue. "halvo1" shows that case matters in queue
    // names.
    for (const auto& c : cases) {
        std::string path = "kept";
        const bool found = FindDevicePath(c.printer, path, devices.Root());
        EXPECT_EQ(found, c.path != nullptr) << c.printer;
        EXPECT_EQ(path, c.path ? c.path : "kept") << c.printer;
    }
    std::string path = "kept";
    // A null name is refused like an unknown one.
    EXPECT_FALSE(FindDevicePath(nullptr, path, devices.Root()));
    // The queue exists here, so the failure comes from the device search.
    EXPECT_FALSE(FindDevicePath("Halvo1", path, devices.Root() + "/none"));
    EXPECT_EQ(path, "kept");
}

} // namespace
