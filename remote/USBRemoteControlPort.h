#pragma once

#include "platform/Clock.h"
#include "platform/PrinterLock.h"
#include "remote/DeviceDiscovery.h"
#include "remote/RemoteControlPort.h"
#include "remote/UsbTransport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Where a USB port looks for its machines and keeps its lock files; tests point both elsewhere.
struct UsbPortSetup
{
    std::string sysfsRoot = SYSFS_USB_DEVICES;
    std::string lockFolder; // empty: the user's runtime folder
    IClock* clock = nullptr; // the lock's waits; null: the system clock
};

// A machine on USB: its printer-class interface opened through a transport by the device path that
// discovery finds for the printer name (kept until the name changes), vendor requests and bulk data on
// it, files as raw jobs on the printer's queue, and the printer's lock.
class CUSBRemoteControlPort : public IRemoteControlPort
{
public:
    // Time limits of the transfers: no call on the device waits longer.
    static constexpr std::uint32_t CONTROL_TIMEOUT_MS = 3000;
    static constexpr std::uint32_t BULK_OUT_TIMEOUT_MS = 5000;
    // A bulk read answers 0 bytes after this; the caller decides how long to keep asking.
    static constexpr std::uint32_t BULK_IN_TIMEOUT_MS = 200;
    static constexpr std::uint32_t LOCK_TIMEOUT_MS = 10000;
    // Most data bytes one vendor OUT request carries.
    static constexpr int MAX_VENDOR_DATA = 4089;
    // Most bytes of the device id asked for.
    static constexpr int DEVICE_ID_BYTES = 4093;
    static constexpr std::uint8_t VENDOR_REQUEST = 1;
    static constexpr char DEFAULT_DOC_NAME[] = "RemoteController";

    // The libusb transport, the system's sysfs listing and the user's runtime folder.
    CUSBRemoteControlPort();
    // A null transport suits only a port that replaces every device operation.
    explicit CUSBRemoteControlPort(std::unique_ptr<IUsbTransport> transport, UsbPortSetup setup = {});
    ~CUSBRemoteControlPort() override;
    CUSBRemoteControlPort(const CUSBRemoteControlPort&) = delete;
    CUSBRemoteControlPort& operator=(const CUSBRemoteControlPort&) = delete;

    // Stores a different name and forgets the cached device path; an equal name changes nothing.
    void SetPrinterName(const std::string& name);

    bool Open() override;
    bool Close() override;
    bool IsAlive() override;
    bool EnsureOpen() override;
    bool PrintFile(const PortFile& file, const char* docName) override;
    bool ControlOut(std::uint16_t code, const void* data, int len) override;
    int ControlIn(std::uint16_t code, void* buf, int len) override;
    bool BulkOut(const void* data, int len) override;
    int BulkIn(void* buf, int len) override;
    const std::string& GetPrinterName() override { return m_strPrinterName; }
    bool Lock(std::uint32_t timeoutMs) override;
    void Unlock() override;

    // Lists the queues installed with the driver (compared without regard to ASCII case; every queue
    // when null) in the scheduler's order: their number, -1 when the scheduler cannot be asked.
    int EnumeratePrinters(const char* driverName);
    // A name of that list; null outside it.
    const char* GetPrinterNameAt(int index) const;
    const std::string* PrinterAt(int index) const;

    // The machine's IEEE 1284 device id up to its first NUL; a machine that does not answer is closed.
    bool ReadDeviceId(std::string& id);

    bool IsDeviceOpen() const { return m_bDeviceOpen; }
    const std::string& GetDevicePath() const { return m_strDevicePath; }
    int GetLockCount() const { return m_nLockCount; }

protected:
    // The device operations; Open, Close and ReadDeviceId keep the device-open state around them.
    virtual bool ResolveDevicePath(const std::string& printerName, std::string& devicePath);
    // Opens and claims the device the path names, after checking it is the machine the path was made
    // for (vendor, product, serial).
    virtual bool OpenDevice(const std::string& printerName, const std::string& devicePath);
    virtual bool CloseDevice();
    // The raw id text without its length prefix, at most len bytes; -1 when the machine gives none.
    virtual int QueryDeviceId(char* buf, int len);
    virtual int VendorGet(std::uint8_t request, std::uint16_t value, std::uint16_t index, void* buf, int len);
    virtual bool VendorSet(std::uint8_t request, std::uint16_t value, std::uint16_t index, const void* data, int len);

private:
    bool OpenLock();

    std::unique_ptr<IUsbTransport> m_transport;
    UsbPortSetup m_setup;
    bool m_bDeviceOpen = false;
    int m_interfaceNumber = 0;
    int m_altSetting = 0;
    std::string m_strPrinterName;
    std::string m_strDevicePath;
    CPrinterLock m_lock;
    std::string m_strLockPrinter; // the printer whose lock file m_lock has open
    int m_nLockCount = 0;
    std::vector<std::string> m_arrPrinters;
};
