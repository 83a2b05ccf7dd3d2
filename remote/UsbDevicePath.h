#pragma once

#include <cstdint>
#include <string>

// The one USB machine a port opens: where libusb finds it now (bus number and device address, as
// libusb_get_bus_number and libusb_get_device_address report them), the printer-class interface to
// claim, and who it must be (vendor, product, serial), so that an address taken over by another
// device after a re-plug is noticed when the port opens it.
struct UsbDevicePath
{
    int busNumber = 0;       // 1-255
    int deviceAddress = 0;   // 1-127
    int interfaceNumber = 0; // bInterfaceNumber of the printer-class interface
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string serial; // empty for a device without a serial number

    bool operator==(const UsbDevicePath&) const = default;
};

// The path as the port caches it: "<bus>:<address>:<interface>:<vvvv>:<pppp>:<serial>", decimal
// numbers, four lower-case hexadecimal digits for the ids, the serial as it stands to the end.
std::string FormatDevicePath(const UsbDevicePath& path);
// Reads that text back; false for a malformed text or a number out of its range.
bool ParseDevicePath(const std::string& text, UsbDevicePath& path);
