/*
 * Turns a print queue name into the path of one USB device. The queue's device URI comes from the
 * scheduler, is parsed, and is then compared with the device folders under the sysfs root; the
 * fields of the single match are formatted as the path. Below the root, folders and attributes are
 * opened relative to an open parent descriptor. Helpers report a missing or malformed attribute as
 * nullopt, which drops that candidate or leaves the field empty, and the public functions turn a
 * failed allocation into false.
 */
#include "remote/DeviceDiscovery.h"

#include "platform/FileDescriptor.h"
#include "platform/RegularFile.h"
#include "platform/Spooler.h"

#include <algorithm>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kPrinterClass = 0x07;
// A sysfs attribute never exceeds one page.
constexpr std::size_t kAttributeLimit = 4096;

// Every name is one directory entry read from the folder itself, never a path made from outside text.
int OpenFolder(int parent, const char* name)
{
    // Symbolic links are followed on purpose of the layout: sysfs lists its USB devices as links
    // to the real folders.
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The text of one attribute file without its closing newline; nullopt when it is missing or not a
// plain file (a pipe planted in the tree must not stall the search).
std::optional<std::string> ReadAttribute(int folder, const char* name)
{
    std::string text;
    if (ReadRegularFile(name, kAttributeLimit, text, folder, false) != FileReadStatus::Ok)
        return std::nullopt;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// Accepts the attribute only when its whole text is a number from low to high. In base 16, "00ff"
// gives 255, while "0x07" is refused because parsing stops at the x.
std::optional<int> ReadNumber(int folder, const char* name, int base, int low, int high)
{
    const std::optional<std::string> text = ReadAttribute(folder, name);
    if (!text || text->empty())
        return std::nullopt;
    int value = 0;
    const char* last = text->data() + text->size();
    const auto [end, ec] = std::from_chars(text->data(), last, value, base);
    if (ec != std::errc() || end != last || value < low || value > high)
        return std::nullopt;
    return value;
}

// The entries of a folder in name order, "." and ".." left out.
std::vector<std::string> FolderEntries(int folder)
{
    std::vector<std::string> names;
    // Opening "." again gives the listing its own descriptor and read position. closedir closes
    // that one, and the caller's folder stays open.
    const int fd = OpenFolder(folder, ".");
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        // The descriptor belongs to the directory stream only once fdopendir succeeds, so it is
        // closed by hand here.
        if (fd >= 0)
            ::close(fd);
        return names;
    }
    try {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
    } catch (...) {
        ::closedir(dir);
        throw;
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// The bInterfaceNumber of the device's printer-class interface: the one asked for, or the lowest.
std::optional<int> PrinterInterface(int device, const std::string& deviceName, int wanted)
{
    std::optional<int> found;
    // The colon matters: for device "1-2" it admits the interface "1-2:1.0" but not "1-2.4", a
    // device plugged in behind it.
    const std::string prefix = deviceName + ':';
    for (const std::string& name : FolderEntries(device)) {
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        CFileDescriptor iface(OpenFolder(device, name.c_str()));
        // A missing or malformed class is an empty optional, which never equals the printer class,
        // so the entry is skipped.
        if (!iface.IsOpen() || ReadNumber(iface.Get(), "bInterfaceClass", 16, 0, 0xff) != kPrinterClass)
            continue;
        const std::optional<int> number = ReadNumber(iface.Get(), "bInterfaceNumber", 16, 0, 0xff);
        if (!number || (wanted >= 0 && *number != wanted))
            continue;
        // Compared by number because name order differs: "1-2:1.10" sorts before "1-2:1.2", yet
        // interface 2 must win over 10.
        if (!found || *number < *found)
            found = number;
    }
    return found;
}

// The device's path when it is the one the URI names; nullopt otherwise.
std::optional<UsbDevicePath> MatchDevice(int device, const std::string& deviceName, const UsbDeviceUri& uri)
{
    // The ids are not compared with the URI; they are required because the resulting path carries
    // them.
    const std::optional<int> vendor = ReadNumber(device, "idVendor", 16, 0, 0xffff);
    const std::optional<int> product = ReadNumber(device, "idProduct", 16, 0, 0xffff);
    if (!vendor || !product)
        return std::nullopt;
    const std::string serial = ReadAttribute(device, "serial").value_or(std::string());
    // A serial in the URI must match exactly. Without one, the device's serial is not tested but
    // still goes into the path.
    if (!uri.serial.empty() && serial != uri.serial)
        return std::nullopt;
    if (!NamesMakeAndModel(uri, ReadAttribute(device, "manufacturer").value_or(std::string()),
                           ReadAttribute(device, "product").value_or(std::string())))
        return std::nullopt;
    const std::optional<int> bus = ReadNumber(device, "busnum", 10, 1, 255);
    const std::optional<int> address = ReadNumber(device, "devnum", 10, 1, 127);
    // A negative wanted number takes any printer interface. A device with none, such as a hub,
    // drops out here.
    const std::optional<int> iface = PrinterInterface(device, deviceName, uri.interfaceNumber);
    if (!bus || !address || !iface)
        return std::nullopt;
    UsbDevicePath path;
    path.busNumber = *bus;
    path.deviceAddress = *address;
    path.interfaceNumber = *iface;
    path.vendorId = static_cast<std::uint16_t>(*vendor);
    path.productId = static_cast<std::uint16_t>(*product);
    path.serial = serial;
    return path;
}

bool FindUsbDeviceOrThrow(const std::string& sysfsRoot, const UsbDeviceUri& uri, UsbDevicePath& path)
{
    CFileDescriptor root(::open(sysfsRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.IsOpen())
        return false;
    std::optional<UsbDevicePath> match;
    for (const std::string& name : FolderEntries(root.Get())) {
        // Interfaces are listed beside the devices as "<device>:<configuration>.<interface>".
        if (name.find(':') != std::string::npos)
            continue;
        CFileDescriptor device(OpenFolder(root.Get(), name.c_str()));
        if (!device.IsOpen())
            continue;
        std::optional<UsbDevicePath> found = MatchDevice(device.Get(), name, uri);
        if (!found)
            continue;
        // A URI without a serial can fit two machines of the same model. The second match ends the
        // search, and path keeps its old value.
        if (match)
            return false;
        match = std::move(found);
    }
    if (!match)
        return false;
    path = std::move(*match);
    return true;
}

} // namespace

bool GetPrinterPortAndDriver(const char* printerName, std::string& driverName, std::string& portName)
{
    // Tested first because a std::string must not be built from a null pointer.
    if (!printerName)
        return false;
    try {
        spooler::QueueInfo info;
        if (!spooler::QueryQueue(printerName, info))
            return false;
        driverName = info.makeAndModel;
        portName = info.deviceUri;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool FindUsbDevice(const std::string& sysfsRoot, const UsbDeviceUri& uri, UsbDevicePath& path)
{
    try {
        return FindUsbDeviceOrThrow(sysfsRoot, uri, path);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool FindDevicePath(const char* printerName, std::string& devicePath, const std::string& sysfsRoot)
{
    try {
        std::string driverName;
        std::string portName;
        UsbDeviceUri uri;
        UsbDevicePath path;
        // The order is fixed: each step reads what the one before it filled in, and the first
        // failure skips the rest.
        if (!GetPrinterPortAndDriver(printerName, driverName, portName) || !ParseUsbDeviceUri(portName, uri) ||
            !FindUsbDevice(sysfsRoot, uri, path))
            return false;
        devicePath = FormatDevicePath(path);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
