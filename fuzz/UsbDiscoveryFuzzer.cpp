// USB discovery on any input: the first line is a print queue's device URI, the next lines are the
// attribute files of one device and its interface in a sysfs tree of the fuzzer's own. A device
// found must give a device path that reads back the same.
#include "fuzz/FuzzInput.h"
#include "remote/DeviceDiscovery.h"

#include <array>
#include <string>
#include <string_view>

namespace {

constexpr std::array<const char*, 9> kAttributes = {
    "1-1/idVendor", "1-1/idProduct", "1-1/serial", "1-1/manufacturer", "1-1/product",
    "1-1/busnum",   "1-1/devnum",    "1-1/1-1:1.0/bInterfaceClass", "1-1/1-1:1.0/bInterfaceNumber",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CFuzzFolder sysfs;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const auto nextLine = [&rest] {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        return std::string(line);
    };
    UsbDeviceUri uri;
    if (!ParseUsbDeviceUri(nextLine(), uri))
        return 0;
    for (const char* attribute : kAttributes) {
        const std::string value = nextLine() + '\n';
        sysfs.Write(attribute, value.data(), value.size());
    }
    UsbDevicePath path;
    if (FindUsbDevice(sysfs.Path(), uri, path)) {
        UsbDevicePath again;
        if (!ParseDevicePath(FormatDevicePath(path), again) || !(again == path))
            __builtin_trap();
    }
    return 0;
}
