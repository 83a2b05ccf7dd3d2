#pragma once

#include "remote/MillingRemoteController.h"
#include "remote/USBRemoteControlPort.h"
#include "remote/USBRemotePortSimulator.h"

#include <memory>
#include <string>

// The controller of a control library: the whole milling request set over either the machine on USB
// or the machine simulator. The driver name both picks the printers that belong to this controller
// and names the simulator's machine.
class CUSBMillingRemoteController : public CMillingRemoteController
{
public:
    // The libusb transport, the system's sysfs listing and the user's runtime folder.
    explicit CUSBMillingRemoteController(std::string driverName);
    // Both ports take the setup's lock folder and clock; the controller's waits run on that clock too.
    CUSBMillingRemoteController(std::string driverName, std::unique_ptr<IUsbTransport> transport,
                                const UsbPortSetup& setup);
    ~CUSBMillingRemoteController() override;

    // Closes the current port and makes `port` (one of this controller's) current; the previous one.
    CUSBRemoteControlPort* SwitchPort(CUSBRemoteControlPort& port);

    // The printers installed with the driver, listed in the current port: their number, -1 when the
    // scheduler cannot be asked.
    int EnumeratePrinters() override;
    const std::string& GetPrinterName() override;
    const std::string* GetPrinterNameAt(int index) override;
    // Sets the current port's printer name and opens the machine if it identifies as ours. A name
    // that opens no machine stays the port's printer name until Disconnect.
    bool Connect(const std::string& printerName) override;
    // Closes whichever port is current and goes back to the USB port.
    void Disconnect() override;
    // Connects to the simulator under the driver name. On failure the previous port comes back
    // only without a notify window; with one, the simulator stays current for a later Connect.
    bool UseSimulator(NotifyWindow notifyWindow) override;
    // The IEEE 1284 device id of the current port's machine.
    bool GetDeviceId(std::string& text) override;

    const std::string& GetDriverName() const { return m_strDriverName; }
    bool IsUsingSimulator() const { return m_pPort == &m_simulatorPort; }
    // For the host's main window and device-change handler.
    CUSBRemotePortSimulator& SimulatorPort() { return m_simulatorPort; }

private:
    CUSBRemoteControlPort& CurrentPort();

    std::string m_strDriverName;
    CUSBRemotePortSimulator m_simulatorPort;
    CUSBRemoteControlPort m_usbPort;
};
