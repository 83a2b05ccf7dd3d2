#pragma once

#include "remote/USBRemoteControlPort.h"
#include "tobrin/ModelingRemoteController.h"

#include <memory>
#include <string>

// A position-reading machine on USB: the earlier controller revision over the USB port, which stays
// the current port for the controller's whole life. It lists no printers and has no simulator.
class CUSBModelingRemoteController : public CModelingRemoteController
{
public:
    // The libusb transport, the system's sysfs listing and the user's runtime folder.
    explicit CUSBModelingRemoteController(std::string modelName);
    // The port takes the setup's lock folder and clock; the controller's waits run on that clock too.
    CUSBModelingRemoteController(std::string modelName, std::unique_ptr<IUsbTransport> transport,
                                 const UsbPortSetup& setup);
    ~CUSBModelingRemoteController() override;

    int EnumeratePrinters() override { return -1; }
    const std::string& GetPrinterName() override { return m_usbPort.GetPrinterName(); }
    const std::string* GetPrinterNameAt(int) override { return nullptr; }
    // Sets the port's printer name and opens the machine if it identifies as this revision's.
    bool Connect(const std::string& printerName) override;
    void Disconnect() override;
    bool UseSimulator(NotifyWindow) override { return false; }

    const std::string& GetModelName() const { return m_strModelName; }
    CUSBRemoteControlPort& Port() { return m_usbPort; }

private:
    std::string m_strModelName;
    CUSBRemoteControlPort m_usbPort;
};
