#pragma once

#include "remote/UsbTransport.h"

struct libusb_context;
struct libusb_device_handle;

// The USB transport over libusb-1.0, with a context of its own so that no state is shared with other
// users of the library in the process.
class CLibusbTransport final : public IUsbTransport
{
public:
    CLibusbTransport();
    ~CLibusbTransport() override;
    CLibusbTransport(const CLibusbTransport&) = delete;
    CLibusbTransport& operator=(const CLibusbTransport&) = delete;

    bool Open(int busNumber, int deviceAddress, UsbDeviceIdentity& identity) override;
    bool ClaimInterface(int interfaceNumber, int& altSetting) override;
    int ControlTransfer(const UsbSetup& setup, unsigned char* data, std::uint16_t length,
                        std::uint32_t timeoutMs) override;
    int BulkTransfer(UsbBulkDirection direction, unsigned char* data, int length, std::uint32_t timeoutMs) override;
    bool GetStringDescriptor(std::uint8_t index, std::string& text) override;
    void Close() override;
    bool IsOpen() const override { return m_handle != nullptr; }

private:
    libusb_context* m_context = nullptr;
    libusb_device_handle* m_handle = nullptr;
    int m_claimed = -1; // the claimed interface number
    unsigned char m_bulkOut = 0;
    unsigned char m_bulkIn = 0;
};
