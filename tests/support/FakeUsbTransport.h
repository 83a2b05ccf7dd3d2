#pragma once

#include "remote/UsbTransport.h"
#include "tests/support/VendorDevice.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

// One device on the fake bus.
struct FakeUsbMachine
{
    int busNumber = 1;
    int deviceAddress = 5;
    UsbDeviceIdentity identity{0x0b4d, 0x1100, 3};
    std::string serial = "HV0001";
    int interfaceNumber = 0; // the one printer-class interface it lets be claimed
    int altSetting = 0;
};

// A USB transport scripted by the test: the devices on the bus, the answers of the open one, and a
// record of every call.
//
// The trace lists the calls: "Open 1:5", "Claim 0", "Str 3", "Ctl c0 01 0001 0000 :3" (request type,
// request, value, index in hex, then the length), "BO:n", "BI:n", "Close".
class CFakeUsbTransport final : public IUsbTransport
{
public:
    // Script --------------------------------------------------------------------------------------
    std::vector<FakeUsbMachine> machines;
    std::map<std::uint16_t, std::vector<unsigned char>> vendorReplies; // vendor IN answers by value
    std::vector<unsigned char> deviceId; // the class request's answer, length prefix included
    bool failControl = false;
    bool failClaim = false;
    bool failBulk = false;
    int bulkOutAccepted = -1; // bytes a bulk OUT takes before its limit runs out (-1: all)
    std::deque<std::vector<unsigned char>> bulkIn; // pieces of bulk IN; 0 bytes once used up
    IVendorDevice* device = nullptr; // answers the vendor requests instead of vendorReplies

    // Record --------------------------------------------------------------------------------------
    std::vector<std::string> trace;
    std::string Trace() const;
    std::vector<std::vector<unsigned char>> outData; // data stage of each control OUT
    std::vector<unsigned char> bulkOutData;
    std::uint32_t shortestTimeoutMs = UINT32_MAX;

    // IUsbTransport -------------------------------------------------------------------------------
    bool Open(int busNumber, int deviceAddress, UsbDeviceIdentity& identity) override;
    bool ClaimInterface(int interfaceNumber, int& altSetting) override;
    int ControlTransfer(const UsbSetup& setup, unsigned char* data, std::uint16_t length,
                        std::uint32_t timeoutMs) override;
    int BulkTransfer(UsbBulkDirection direction, unsigned char* data, int length, std::uint32_t timeoutMs) override;
    bool GetStringDescriptor(std::uint8_t index, std::string& text) override;
    void Close() override;
    bool IsOpen() const override { return m_isOpen; }

private:
    void NoteTimeout(std::uint32_t timeoutMs);
    // The open device while it is still on the bus.
    const FakeUsbMachine* Present() const;

    bool m_isOpen = false;
    FakeUsbMachine m_openCopy; // the device as it was when opened
    bool m_claimed = false;
};
