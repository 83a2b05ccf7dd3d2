#pragma once

#include "remote/SimulatorChannel.h"
#include "remote/USBRemoteControlPort.h"

#include <cstdint>

// A machine emulated by the machine simulator instead of one on USB: the port's device operations
// become handshakes over the simulator's channel for the printer name, so a controller's protocol
// runs unchanged. Opening, closing, the printer name and the lock are the USB port's.
class CUSBRemotePortSimulator : public CUSBRemoteControlPort
{
public:
    // How long a write keeps waiting while the simulator's bulk-out buffer stays busy.
    static constexpr std::uint32_t BULK_OUT_BUSY_LIMIT_MS = BULK_OUT_TIMEOUT_MS;
    // The device id reply is read into a buffer of this size, its length prefix included.
    static constexpr int DEVICE_ID_REPLY_BYTES = 4092;

    // setup.sysfsRoot is not used; the lock folder and the clock are.
    explicit CUSBRemotePortSimulator(UsbPortSetup setup = {});
    ~CUSBRemotePortSimulator() override;

    // Asks the simulator to take the file by its absolute path; the document name is not used.
    bool PrintFile(const PortFile& file, const char* docName) override;
    // Sends every byte, piece by piece as the simulator's buffer takes them.
    bool BulkOut(const void* data, int len) override;
    int BulkIn(void* buf, int len) override;

    // The window stored in the block and told of device changes (through the channel's handler).
    void SetNotifyWindow(std::uint32_t window) { m_hNotifyWindow = window; }
    void SetMainWindow(std::uint32_t window) { m_channel.SetMainWindow(window); }
    void SetDeviceChangeHandler(DeviceChangeHandler handler) { m_channel.SetDeviceChangeHandler(std::move(handler)); }

protected:
    bool ResolveDevicePath(const std::string& printerName, std::string& devicePath) override;
    bool OpenDevice(const std::string& printerName, const std::string& devicePath) override;
    bool CloseDevice() override;
    int QueryDeviceId(char* buf, int len) override;
    int VendorGet(std::uint8_t request, std::uint16_t value, std::uint16_t index, void* buf, int len) override;
    bool VendorSet(std::uint8_t request, std::uint16_t value, std::uint16_t index, const void* data,
                   int len) override;

private:
    SimulatorChannel m_channel;
    IClock& m_clock;
    std::uint32_t m_hNotifyWindow = 0;
};
