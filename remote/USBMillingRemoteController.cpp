/*
 * Lets one milling controller work over either a real USB port or a simulator port, both of which
 * it owns. The base class talks through m_pPort, and SwitchPort redirects that pointer after
 * closing the port in use. Names, enumeration and the device id go to whichever port is current,
 * so a switch changes what they report.
 */
#include "remote/USBMillingRemoteController.h"

#include "remote/LibusbTransport.h"

#include <cstdint>
#include <limits>

CUSBMillingRemoteController::CUSBMillingRemoteController(std::string driverName)
    : CUSBMillingRemoteController(std::move(driverName), std::make_unique<CLibusbTransport>(), UsbPortSetup{})
{
}

CUSBMillingRemoteController::CUSBMillingRemoteController(std::string driverName,
                                                         std::unique_ptr<IUsbTransport> transport,
                                                         const UsbPortSetup& setup)
    : CMillingRemoteController(&m_usbPort, setup.clock ? *setup.clock : SystemClock()),
      m_strDriverName(std::move(driverName)),
      m_simulatorPort(setup),
      m_usbPort(std::move(transport), setup)
{
}

// The ports close their devices as they go; the simulator hears of it.
CUSBMillingRemoteController::~CUSBMillingRemoteController() = default;

CUSBRemoteControlPort& CUSBMillingRemoteController::CurrentPort()
{
    if (m_pPort == &m_simulatorPort)
        return m_simulatorPort;
    return m_usbPort;
}

CUSBRemoteControlPort* CUSBMillingRemoteController::SwitchPort(CUSBRemoteControlPort& port)
{
    // The old port is closed while it is still current, even when it is also the new one. It is
    // returned so that UseSimulator can go back to it.
    CUSBRemoteControlPort* previous = &CurrentPort();
    previous->Close();
    m_pPort = &port;
    return previous;
}

int CUSBMillingRemoteController::EnumeratePrinters()
{
    return CurrentPort().EnumeratePrinters(m_strDriverName.c_str());
}

const std::string& CUSBMillingRemoteController::GetPrinterName()
{
    return CurrentPort().GetPrinterName();
}

const std::string* CUSBMillingRemoteController::GetPrinterNameAt(int index)
{
    return CurrentPort().PrinterAt(index);
}

bool CUSBMillingRemoteController::Connect(const std::string& printerName)
{
    CurrentPort().SetPrinterName(printerName);
    return Open();
}

void CUSBMillingRemoteController::Disconnect()
{
    // Leaves the USB port selected, so a later Connect goes to a real device even after a
    // simulator session.
    SwitchPort(m_usbPort);
    Close();
}

bool CUSBMillingRemoteController::UseSimulator(NotifyWindow notifyWindow)
{
    // The simulator's block holds a 32-bit window id; a wider one could not be told of changes.
    if (notifyWindow > std::numeric_limits<std::uint32_t>::max())
        return false;
    // Set before Connect, so the port already knows the window when it opens.
    m_simulatorPort.SetNotifyWindow(static_cast<std::uint32_t>(notifyWindow));
    CUSBRemoteControlPort* previous = SwitchPort(m_simulatorPort);
    const bool connected = Connect(m_strDriverName);
    // Without a window to notify, a failed attempt selects the previous port again but does not
    // reopen it. With one, the simulator port stays selected despite the failure.
    if (!connected && notifyWindow == 0)
        SwitchPort(*previous);
    return connected;
}

bool CUSBMillingRemoteController::GetDeviceId(std::string& text)
{
    return CurrentPort().ReadDeviceId(text);
}
