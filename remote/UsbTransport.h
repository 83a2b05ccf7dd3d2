#pragma once

#include <cstdint>
#include <string>

// What a USB device says about itself when it is opened.
struct UsbDeviceIdentity
{
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint8_t serialIndex = 0; // string descriptor of the serial number; 0 when it has none
};

// The setup stage of a control transfer; the direction is bit 7 of requestType.
struct UsbSetup
{
    std::uint8_t requestType = 0;
    std::uint8_t request = 0;
    std::uint16_t value = 0;
    std::uint16_t index = 0;
};

inline constexpr std::uint8_t USB_DIRECTION_IN = 0x80;

enum class UsbBulkDirection
{
    Out,
    In,
};

// The lowest seam of a USB port: one device at a time, opened by where it sits on the bus. Every
// transfer takes a finite time limit in milliseconds (0 is refused: it would wait for ever).
class IUsbTransport
{
public:
    virtual ~IUsbTransport() = default;

    // Opens the device at that bus number and address (closing one opened before); false when none is
    // there or it cannot be opened.
    virtual bool Open(int busNumber, int deviceAddress, UsbDeviceIdentity& identity) = 0;
    // Claims the interface for this process (a kernel driver bound to it steps aside until Close) and
    // selects its alternate setting with bulk endpoints; altSetting tells which one.
    virtual bool ClaimInterface(int interfaceNumber, int& altSetting) = 0;
    // The bytes moved in the data stage, -1 on failure.
    virtual int ControlTransfer(const UsbSetup& setup, unsigned char* data, std::uint16_t length,
                                std::uint32_t timeoutMs) = 0;
    // The bytes moved on the claimed interface's bulk endpoint, also when the limit ran out part way
    // (0 when nothing came in time); -1 on failure.
    virtual int BulkTransfer(UsbBulkDirection direction, unsigned char* data, int length, std::uint32_t timeoutMs) = 0;
    // A string descriptor as UTF-8; false when the device does not give it.
    virtual bool GetStringDescriptor(std::uint8_t index, std::string& text) = 0;
    // Gives back the interface and closes the device; nothing when none is open.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
};
