/*
 * Builds a throwaway copy of the kernel's USB device listing on disk, so device search code can
 * run against known devices. The constructor makes the temporary folder and the listing root
 * inside it, Add writes one device with its interfaces, and the destructor removes the whole tree.
 * An empty m_base means the folder could not be made; Add then fails and nothing is removed.
 */
#include "tests/support/FakeUsbDevices.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

bool WriteAttribute(const fs::path& folder, const char* name, const std::string& value)
{
    if (value.empty())
        return true;
    std::ofstream out(folder / name, std::ios::binary);
    out << value << '\n';
    return static_cast<bool>(out);
}

} // namespace

CFakeUsbDevices::CFakeUsbDevices()
{
    // mkdtemp replaces the X characters in place, so the pattern must be a writable string.
    std::string pattern = (fs::temp_directory_path() / "dravik-usb-XXXXXX").string();
    if (::mkdtemp(pattern.data())) {
        m_base = pattern;
        m_root = m_base + "/bus/usb/devices";
        std::error_code ec;
        fs::create_directories(m_root, ec);
        fs::create_directories(m_base + "/devices", ec);
    }
}

CFakeUsbDevices::~CFakeUsbDevices()
{
    std::error_code ec;
    if (!m_base.empty())
        fs::remove_all(m_base, ec);
}

bool CFakeUsbDevices::Add(const FakeUsbDevice& device, bool asLink)
{
    if (m_base.empty())
        return false;
    const fs::path folder = fs::path(asLink ? m_base + "/devices" : m_root) / device.name;
    std::error_code ec;
    // This also returns false when the folder already exists, so a second device of the same name
    // is refused.
    if (!fs::create_directories(folder, ec))
        return false;
    bool ok = WriteAttribute(folder, "idVendor", device.vendorId) &&
              WriteAttribute(folder, "idProduct", device.productId) && WriteAttribute(folder, "serial", device.serial) &&
              WriteAttribute(folder, "manufacturer", device.manufacturer) &&
              WriteAttribute(folder, "product", device.product) && WriteAttribute(folder, "busnum", device.busnum) &&
              WriteAttribute(folder, "devnum", device.devnum);
    for (const auto& [number, cls] : device.interfaces) {
        // The interface number is hexadecimal in the attribute file but decimal in the folder
        // name: "0a" on device 1-1 gives "1-1:1.10".
        const std::string name = device.name + ":1." + std::to_string(std::stoi(number, nullptr, 16));
        const fs::path iface = folder / name;
        ok = ok && fs::create_directory(iface, ec) && WriteAttribute(iface, "bInterfaceNumber", number) &&
             WriteAttribute(iface, "bInterfaceClass", cls);
        if (ok && asLink) {
            // Interfaces get their own links directly under the root, beside the device's link,
            // and stay reachable through the device folder as well.
            fs::create_directory_symlink(iface, fs::path(m_root) / name, ec);
            ok = !ec;
        }
    }
    if (ok && asLink) {
        fs::create_directory_symlink(folder, fs::path(m_root) / device.name, ec);
        ok = !ec;
    }
    return ok;
}
