#pragma once

#include <string>
#include <utility>
#include <vector>

// One USB device as the kernel lists it; an empty text leaves that attribute file out.
struct FakeUsbDevice
{
    std::string name = "1-1"; // the device's folder, "<bus>-<port>[.<port>...]"
    std::string vendorId = "0b4d";
    std::string productId = "1100";
    std::string serial;
    std::string manufacturer = "Mevorn";
    std::string product = "Mevorn Halvo";
    std::string busnum = "1";
    std::string devnum = "5";
    std::vector<std::pair<std::string, std::string>> interfaces = {{"00", "07"}}; // number, class
};

// A USB device listing of the test's own in a temporary folder, laid out as /sys/bus/usb/devices:
// a folder per device with its attribute files (each ending with a newline) and a
// "<device>:1.<n>" folder per interface. Removed with the object.
class CFakeUsbDevices
{
public:
    CFakeUsbDevices();
    ~CFakeUsbDevices();
    CFakeUsbDevices(const CFakeUsbDevices&) = delete;
    CFakeUsbDevices& operator=(const CFakeUsbDevices&) = delete;

    // The folder to search, as SYSFS_USB_DEVICES would be.
    const std::string& Root() const { return m_root; }
    // Adds a device. asLink lists it as the kernel does: the device and interface entries are
    // symbolic links to folders elsewhere in the temporary folder.
    bool Add(const FakeUsbDevice& device, bool asLink = false);
    // The temporary folder around the root, for what a test plants there itself.
    std::string Base() const { return m_base; }

private:
    std::string m_base;
    std::string m_root;
};
