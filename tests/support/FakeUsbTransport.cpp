/*
 * Simulates a USB bus and the one device opened on it, so transport users can be tested without
 * hardware. Open copies the matching entry of machines, ClaimInterface must follow before bulk
 * transfers work, and Close drops both states. Transfers first note themselves and their timeout,
 * then check that the opened device is still listed, so a test can unplug it between calls by
 * editing machines. Failed calls therefore still appear in the trace.
 */
#include "tests/support/FakeUsbTransport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

std::string CFakeUsbTransport::Trace() const
{
    std::string text;
    for (const std::string& call : trace)
        text += (text.empty() ? "" : " ") + call;
    return text;
}

void CFakeUsbTransport::NoteTimeout(std::uint32_t timeoutMs)
{
    shortestTimeoutMs = std::min(shortestTimeoutMs, timeoutMs);
}

// The serial is compared as well as the address, so a different device listed at 1:5 does not
// revive a handle opened on the former one.
const FakeUsbMachine* CFakeUsbTransport::Present() const
{
    if (!m_isOpen)
        return nullptr;
    // Unplugged, or another device took the address: the open handle is dead.
    for (const FakeUsbMachine& m : machines)
        if (m.busNumber == m_openCopy.busNumber && m.deviceAddress == m_openCopy.deviceAddress &&
            m.serial == m_openCopy.serial)
            return &m;
    return nullptr;
}

// Closing first releases an earlier device and its claim even if the new open fails. The first
// entry with this address wins, and identity is left untouched when none matches.
bool CFakeUsbTransport::Open(int busNumber, int deviceAddress, UsbDeviceIdentity& identity)
{
    Close();
    trace.push_back("Open " + std::to_string(busNumber) + ":" + std::to_string(deviceAddress));
    for (const FakeUsbMachine& m : machines) {
        if (m.busNumber == busNumber && m.deviceAddress == deviceAddress) {
            m_isOpen = true;
            m_openCopy = m;
            identity = m.identity;
            return true;
        }
    }
    return false;
}

bool CFakeUsbTransport::ClaimInterface(int interfaceNumber, int& altSetting)
{
    trace.push_back("Claim " + std::to_string(interfaceNumber));
    // A second claim without a Close in between fails, as does one for any interface but the
    // device's own.
    if (!Present() || failClaim || m_claimed || interfaceNumber != m_openCopy.interfaceNumber)
        return false;
    m_claimed = true;
    altSetting = m_openCopy.altSetting;
    return true;
}

int CFakeUsbTransport::ControlTransfer(const UsbSetup& setup, unsigned char* data, std::uint16_t length,
                                       std::uint32_t timeoutMs)
{
    char text[48];
    std::snprintf(text, sizeof text, "Ctl %02x %02x %04x %04x :%u", setup.requestType, setup.request, setup.value,
                  setup.index, length);
    trace.emplace_back(text);
    NoteTimeout(timeoutMs);
    if (!Present() || failControl)
        return -1;
    // Masking out the direction bit lets one test catch vendor requests both ways, 0x40 out and
    // 0xC0 in. With a device attached, vendorReplies and outData are bypassed for them.
    if (device && (setup.requestType & ~USB_DIRECTION_IN) == 0x40) {
        if (!(setup.requestType & USB_DIRECTION_IN))
            return device->VendorOut(setup.value, std::vector<unsigned char>(data, data + length)) ? length : -1;
        const auto answer = device->VendorIn(setup.value, length);
        if (!answer)
            return -1;
        std::copy(answer->begin(), answer->end(), data);
        return static_cast<int>(answer->size());
    }
    if (!(setup.requestType & USB_DIRECTION_IN)) {
        // Without a data stage the pointer is not used, and an empty entry keeps outData in step
        // with the requests.
        outData.emplace_back(length > 0 ? data : nullptr, length > 0 ? data + length : nullptr);
        return length;
    }
    const std::vector<unsigned char>* reply = nullptr;
    if (setup.requestType == 0xA1 && setup.request == 0)
        reply = &deviceId;
    else if (const auto it = vendorReplies.find(setup.value); setup.requestType == 0xC0 && it != vendorReplies.end())
        reply = &it->second;
    if (!reply)
        return -1; // the device stalls what it does not know
    // A reply is cut to the length asked, and a shorter one returns its own size: 4 bytes scripted
    // and 3 asked give 3.
    const std::size_t n = std::min<std::size_t>(length, reply->size());
    if (n > 0)
        std::memcpy(data, reply->data(), n);
    return static_cast<int>(n);
}

int CFakeUsbTransport::BulkTransfer(UsbBulkDirection direction, unsigned char* data, int length,
                                    std::uint32_t timeoutMs)
{
    const bool out = direction == UsbBulkDirection::Out;
    trace.push_back((out ? "BO:" : "BI:") + std::to_string(length));
    NoteTimeout(timeoutMs);
    if (!Present() || !m_claimed || failBulk)
        return -1;
    if (out) {
        // The limit applies to each call separately: at 10, a 64-byte transfer records and reports
        // 10 bytes, and so does the next.
        const int taken = bulkOutAccepted < 0 ? length : std::min(length, bulkOutAccepted);
        bulkOutData.insert(bulkOutData.end(), data, data + taken);
        return taken;
    }
    if (bulkIn.empty())
        return 0;
    std::vector<unsigned char>& piece = bulkIn.front();
    // What does not fit stays at the front for the next read: a 5-byte piece read 2 bytes at a
    // time comes as 2, 2 and 1. One read never joins two pieces.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), piece.size());
    std::memcpy(data, piece.data(), n);
    piece.erase(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n));
    if (piece.empty())
        bulkIn.pop_front();
    return static_cast<int>(n);
}

bool CFakeUsbTransport::GetStringDescriptor(std::uint8_t index, std::string& text)
{
    trace.push_back("Str " + std::to_string(index));
    if (!Present() || index != m_openCopy.identity.serialIndex)
        return false;
    text = m_openCopy.serial;
    return true;
}

void CFakeUsbTransport::Close()
{
    // Closing what is not open leaves no trace entry, so the Close inside a first Open stays
    // invisible.
    if (!m_isOpen)
        return;
    trace.push_back("Close");
    m_isOpen = false;
    m_claimed = false;
}
