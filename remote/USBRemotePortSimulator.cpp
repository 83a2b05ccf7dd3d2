#include "remote/USBRemotePortSimulator.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr std::uint8_t kVendorRequest = 0x41; // vendor request to the interface; the channel sets the direction
constexpr std::uint8_t kClassInterfaceIn = 0xA1;
constexpr std::uint8_t kGetDeviceId = 0;
constexpr int kDeviceIdPrefix = 2; // the reply's length field
constexpr std::uint32_t kBusyPauseMs = 1;

} // namespace

CUSBRemotePortSimulator::CUSBRemotePortSimulator(UsbPortSetup setup)
    : CUSBRemoteControlPort(nullptr, setup), m_clock(setup.clock ? *setup.clock : SystemClock())
{
}

CUSBRemotePortSimulator::~CUSBRemotePortSimulator()
{
    // Closed here, while the override still runs, so the simulator hears that the host has gone.
    Close();
}

bool CUSBRemotePortSimulator::ResolveDevicePath(const std::string& printerName, std::string& devicePath)
{
    // The simulator's machine is found by the printer name alone; as a path it marks the port open
    // on that name, so opening it again keeps the connection instead of closing and reopening it.
    devicePath = printerName;
    return true;
}

bool CUSBRemotePortSimulator::OpenDevice(const std::string& printerName, const std::string& /*devicePath*/)
{
    return m_channel.OpenMapping(printerName, m_hNotifyWindow);
}

bool CUSBRemotePortSimulator::CloseDevice()
{
    m_channel.CloseMapping();
    return true;
}

int CUSBRemotePortSimulator::QueryDeviceId(char* buf, int len)
{
    if (len < 0 || (len > 0 && !buf))
        return -1;
    std::array<unsigned char, DEVICE_ID_REPLY_BYTES> reply{};
    const int received = m_channel.ControlIn(kClassInterfaceIn, kGetDeviceId, 0, 0, reply.data(), DEVICE_ID_REPLY_BYTES);
    // Without its length field the reply is no device id.
    if (received < kDeviceIdPrefix)
        return -1;
    const int text = std::min(received - kDeviceIdPrefix, len);
    if (text > 0)
        std::memcpy(buf, reply.data() + kDeviceIdPrefix, static_cast<std::size_t>(text));
    return text;
}

int CUSBRemotePortSimulator::VendorGet(std::uint8_t request, std::uint16_t value, std::uint16_t index, void* buf,
                                       int len)
{
    return m_channel.ControlIn(kVendorRequest, request, value, index, buf, std::min(len, 0xFFFF));
}

bool CUSBRemotePortSimulator::VendorSet(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                                        const void* data, int len)
{
    return m_channel.ControlOut(kVendorRequest, request, value, index, data, len);
}

bool CUSBRemotePortSimulator::BulkOut(const void* data, int len)
{
    if (len < 0 || (len > 0 && !data))
        return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    int sent = 0;
    std::uint64_t busySince = 0;
    bool busy = false;
    while (sent < len) {
        const int taken = m_channel.BulkOut(bytes + sent, len - sent);
        if (taken < 0)
            return false;
        if (taken > 0) {
            sent += taken;
            busy = false;
            continue;
        }
        // A buffer that stays busy means a simulator that stopped reading: give up rather than hang.
        const std::uint64_t now = m_clock.NowMs();
        if (!busy) {
            busy = true;
            busySince = now;
        } else if (now - busySince >= BULK_OUT_BUSY_LIMIT_MS) {
            return false;
        }
        m_clock.SleepMs(kBusyPauseMs);
    }
    return true;
}

int CUSBRemotePortSimulator::BulkIn(void* buf, int len)
{
    return m_channel.BulkIn(buf, len);
}

bool CUSBRemotePortSimulator::PrintFile(const PortFile& file, const char* /*docName*/)
{
    // The simulator opens the file itself, from wherever it runs.
    if (file.path.empty() || file.path.front() != '/')
        return false;
    return m_channel.RequestOutputFile(file.path);
}
