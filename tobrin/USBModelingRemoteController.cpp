/*
 * Builds the controller around a USB port that it owns as a member, and turns connecting and
 * disconnecting into opening and closing that port's machine.
 */
#include "tobrin/USBModelingRemoteController.h"

#include "remote/LibusbTransport.h"

CUSBModelingRemoteController::CUSBModelingRemoteController(std::string modelName)
    : CUSBModelingRemoteController(std::move(modelName), std::make_unique<CLibusbTransport>(), UsbPortSetup{})
{
}

// The base class is constructed before m_usbPort, so it receives only the port's address and must
// not use the port in its constructor. A setup without a clock falls back to SystemClock().
CUSBModelingRemoteController::CUSBModelingRemoteController(std::string modelName,
                                                           std::unique_ptr<IUsbTransport> transport,
                                                           const UsbPortSetup& setup)
    : CModelingRemoteController(&m_usbPort, setup.clock ? *setup.clock : SystemClock()),
      m_strModelName(std::move(modelName)),
      m_usbPort(std::move(transport), setup)
{
}

// The port closes its device as it goes.
CUSBModelingRemoteController::~CUSBModelingRemoteController() = default;

bool CUSBModelingRemoteController::Connect(const std::string& printerName)
{
    // Open takes no argument, so the name must be in the port beforehand.
    m_usbPort.SetPrinterName(printerName);
    return Open();
}

void CUSBModelingRemoteController::Disconnect()
{
    Close();
}
