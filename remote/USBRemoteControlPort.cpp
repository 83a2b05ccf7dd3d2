/*
 * Opens a printer's machine through a transport and carries control requests, bulk data and print
 * jobs to it. SetPrinterName comes first: Open turns that name into a device path, opens the
 * device and then the printer's lock file. Transfers are refused until m_bDeviceOpen is set.
 * ReadDeviceId doubles as the liveness test and drops a device that gives no answer, so that
 * EnsureOpen can open it again. PrintFile goes through the printer's queue instead and needs the
 * name but no open device.
 */
#include "remote/USBRemoteControlPort.h"

#include "platform/RuntimeFolder.h"
#include "platform/Spooler.h"
#include "platform/SpoolerJob.h"
#include "remote/LibusbTransport.h"
#include "remote/UsbDevicePath.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint8_t kVendorOut = 0x40; // vendor request to the device, host to device
constexpr std::uint8_t kVendorIn = kVendorOut | USB_DIRECTION_IN;
constexpr std::uint8_t kClassInterfaceIn = 0xA1;
constexpr std::uint8_t kGetDeviceId = 0; // printer class request
// The printer driver always asked at least this much of a vendor IN request; machines may rely on it.
constexpr int kShortestVendorIn = 3;
constexpr std::size_t kPrintPieceBytes = 0x8000;

// Driver names are compared as the scheduler's users type them, independent of the locale.
char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

CUSBRemoteControlPort::CUSBRemoteControlPort() : CUSBRemoteControlPort(std::make_unique<CLibusbTransport>()) {}

// m_lock takes its clock from m_setup, not from the parameter that was just moved from, so m_setup
// must stay declared before m_lock.
CUSBRemoteControlPort::CUSBRemoteControlPort(std::unique_ptr<IUsbTransport> transport, UsbPortSetup setup)
    : m_transport(std::move(transport)),
      m_setup(std::move(setup)),
      m_lock(m_setup.clock ? *m_setup.clock : SystemClock())
{
}

// A virtual call in a destructor reaches this class's CloseDevice, not an override. A subclass
// with its own channel has to call Close in its own destructor, which also clears the flag tested
// here.
CUSBRemoteControlPort::~CUSBRemoteControlPort()
{
    if (m_bDeviceOpen)
        CloseDevice();
    // m_lock gives back the holds still counted when it goes.
}

// The device itself stays open. An open device with an empty path is how the next Open sees that
// the name has changed.
void CUSBRemoteControlPort::SetPrinterName(const std::string& name)
{
    if (name == m_strPrinterName)
        return;
    m_strPrinterName = name;
    m_strDevicePath.clear();
}

bool CUSBRemoteControlPort::Open()
{
    if (m_strPrinterName.empty())
        return false;
    if (m_bDeviceOpen && !m_strDevicePath.empty())
        return true;
    if (m_bDeviceOpen) {
        CloseDevice();
        // An override of CloseDevice need not touch the flag, so its callers clear it themselves.
        m_bDeviceOpen = false;
    }

    bool opened = false;
    if (!m_strDevicePath.empty()) {
        opened = OpenDevice(m_strPrinterName, m_strDevicePath);
        // A machine plugged in again has a new address: look it up once more.
        if (!opened)
            m_strDevicePath.clear();
    }
    if (!opened) {
        std::string path;
        if (!ResolveDevicePath(m_strPrinterName, path) || !OpenDevice(m_strPrinterName, path))
            return false;
        m_strDevicePath = path;
    }
    m_bDeviceOpen = true;
    return OpenLock();
}

bool CUSBRemoteControlPort::OpenLock()
{
    // The lock of the same printer is kept, holds and all: giving it back here would let another
    // process in halfway through the caller's sequence.
    if (m_lock.IsOpen() && m_strLockPrinter == m_strPrinterName)
        return true;

    // Holds belong to one lock file, so a change of printer moves them: with two holds, Unlock
    // runs twice on the old file and Lock twice on the new one, which brings m_nLockCount back to
    // 2. If a retake times out, the count shows just the holds regained.
    const int held = m_nLockCount;
    while (m_nLockCount > 0)
        Unlock();
    m_lock.Close();
    m_strLockPrinter.clear();

    std::string folder = m_setup.lockFolder;
    if (folder.empty() && !runtime_folder::Default(folder))
        return false;
    if (!m_lock.Open(m_strPrinterName, folder))
        return false;
    m_strLockPrinter = m_strPrinterName;
    while (m_nLockCount < held) {
        if (!Lock(LOCK_TIMEOUT_MS))
            return false;
    }
    return true;
}

// Clears the name too, so Open fails until SetPrinterName is called again. The lock and its holds
// are left alone.
bool CUSBRemoteControlPort::Close()
{
    m_strPrinterName.clear();
    m_strDevicePath.clear();
    if (!m_bDeviceOpen)
        return true;
    const bool closed = CloseDevice();
    m_bDeviceOpen = false;
    return closed;
}

bool CUSBRemoteControlPort::ResolveDevicePath(const std::string& printerName, std::string& devicePath)
{
    return FindDevicePath(printerName.c_str(), devicePath, m_setup.sysfsRoot);
}

bool CUSBRemoteControlPort::OpenDevice(const std::string& /*printerName*/, const std::string& devicePath)
{
    UsbDevicePath path;
    if (!m_transport || !ParseDevicePath(devicePath, path))
        return false;
    if (m_bDeviceOpen)
        CloseDevice();

    UsbDeviceIdentity identity;
    if (!m_transport->Open(path.busNumber, path.deviceAddress, identity))
        return false;
    // The address may have been given to another device since the path was found.
    std::string serial;
    // An unreadable serial counts as empty, so it matches only a path that has none.
    if (identity.serialIndex != 0 && !m_transport->GetStringDescriptor(identity.serialIndex, serial))
        serial.clear();
    int altSetting = 0;
    // The claim comes last in the chain, so it is not attempted on a device with the wrong
    // identity.
    if (identity.vendorId != path.vendorId || identity.productId != path.productId || serial != path.serial ||
        !m_transport->ClaimInterface(path.interfaceNumber, altSetting)) {
        m_transport->Close();
        return false;
    }
    m_interfaceNumber = path.interfaceNumber;
    m_altSetting = altSetting;
    m_bDeviceOpen = true;
    return true;
}

bool CUSBRemoteControlPort::CloseDevice()
{
    if (m_transport)
        m_transport->Close();
    m_bDeviceOpen = false;
    return true;
}

// Not a pure test: a failed query closes the device and leaves m_bDeviceOpen false.
bool CUSBRemoteControlPort::IsAlive()
{
    std::string id;
    return ReadDeviceId(id);
}

// Open alone would return true for a device that is marked open but has stopped answering. The
// failed IsAlive clears the mark first, so Open really opens again, starting with the cached path.
bool CUSBRemoteControlPort::EnsureOpen()
{
    return IsAlive() || Open();
}

bool CUSBRemoteControlPort::ReadDeviceId(std::string& id)
{
    if (!m_bDeviceOpen)
        return false;
    std::array<char, 4096> buffer{};
    const int received = QueryDeviceId(buffer.data(), DEVICE_ID_BYTES);
    if (received < 0) {
        CloseDevice();
        m_bDeviceOpen = false;
        return false;
    }
    const auto size = static_cast<std::size_t>(received);
    id.assign(buffer.data(), ::strnlen(buffer.data(), size));
    return true;
}

int CUSBRemoteControlPort::QueryDeviceId(char* buf, int len)
{
    // The upper limit keeps len + 2 within the 16-bit length of a control transfer.
    if (!m_bDeviceOpen || len < 0 || len > 0xFFFF - 2)
        return -1;
    // The id comes after a two-byte big-endian length that counts itself.
    std::vector<unsigned char> raw(static_cast<std::size_t>(len) + 2);
    const UsbSetup setup{kClassInterfaceIn, kGetDeviceId, 0,
                         static_cast<std::uint16_t>((m_interfaceNumber << 8) | m_altSetting)};
    const int received =
        m_transport->ControlTransfer(setup, raw.data(), static_cast<std::uint16_t>(raw.size()), CONTROL_TIMEOUT_MS);
    if (received < 2)
        return -1;
    const int announced = (raw[0] << 8) | raw[1];
    // The smallest of three sizes wins: what arrived, what the machine announced and what the
    // caller can take. With 60 bytes received, 50 announced and len 4093, 48 bytes of text are
    // copied. An announced 0 or 1 is raised to 2, which gives an empty text instead of a negative
    // size.
    const int text = std::min({received, std::max(announced, 2), len + 2}) - 2;
    std::memcpy(buf, raw.data() + 2, static_cast<std::size_t>(text));
    return text;
}

bool CUSBRemoteControlPort::ControlOut(std::uint16_t code, const void* data, int len)
{
    return VendorSet(VENDOR_REQUEST, code, 0, data, len);
}

int CUSBRemoteControlPort::ControlIn(std::uint16_t code, void* buf, int len)
{
    return VendorGet(VENDOR_REQUEST, code, 0, buf, len);
}

bool CUSBRemoteControlPort::VendorSet(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                                      const void* data, int len)
{
    if (len < 0 || len > MAX_VENDOR_DATA || (len > 0 && !data) || !m_bDeviceOpen)
        return false;
    // The transport never writes into the data stage of an OUT request.
    auto* bytes = static_cast<unsigned char*>(const_cast<void*>(data));
    return m_transport->ControlTransfer({kVendorOut, request, value, index}, bytes, static_cast<std::uint16_t>(len),
                                       CONTROL_TIMEOUT_MS) == len;
}

int CUSBRemoteControlPort::VendorGet(std::uint8_t request, std::uint16_t value, std::uint16_t index, void* buf,
                                     int len)
{
    if (len < 0 || (len > 0 && !buf) || !m_bDeviceOpen)
        return -1;
    const UsbSetup setup{kVendorIn, request, value, index};
    if (len >= kShortestVendorIn) {
        const auto asked = static_cast<std::uint16_t>(std::min(len, 0xFFFF));
        return m_transport->ControlTransfer(setup, static_cast<unsigned char*>(buf), asked, CONTROL_TIMEOUT_MS);
    }
    // A request for 0 to 2 bytes still asks the machine for three, into a local array so that the
    // caller's buffer is not overrun. With len 1 and three bytes received, one byte is copied and
    // 1 is returned.
    std::array<unsigned char, kShortestVendorIn> shortReply{};
    const int received = m_transport->ControlTransfer(setup, shortReply.data(), kShortestVendorIn, CONTROL_TIMEOUT_MS);
    if (received < 0)
        return -1;
    const int copied = std::min(len, received);
    if (copied > 0)
        std::memcpy(buf, shortReply.data(), static_cast<std::size_t>(copied));
    return copied;
}

bool CUSBRemoteControlPort::BulkOut(const void* data, int len)
{
    if (len < 0 || (len > 0 && !data) || !m_bDeviceOpen)
        return false;
    auto* bytes = static_cast<unsigned char*>(const_cast<void*>(data));
    // A write the machine took only in part is a failure: the rest would be lost unnoticed.
    return m_transport->BulkTransfer(UsbBulkDirection::Out, bytes, len, BULK_OUT_TIMEOUT_MS) == len;
}

int CUSBRemoteControlPort::BulkIn(void* buf, int len)
{
    if (len < 0 || (len > 0 && !buf) || !m_bDeviceOpen)
        return -1;
    return m_transport->BulkTransfer(UsbBulkDirection::In, static_cast<unsigned char*>(buf), len, BULK_IN_TIMEOUT_MS);
}

// Counts a hold only when it was acquired, so each true needs one Unlock. Fails at once while no
// lock file is open.
bool CUSBRemoteControlPort::Lock(std::uint32_t timeoutMs)
{
    if (!m_lock.IsOpen() || m_lock.Lock(timeoutMs) != LockResult::Acquired)
        return false;
    ++m_nLockCount;
    return true;
}

void CUSBRemoteControlPort::Unlock()
{
    if (m_nLockCount <= 0)
        return;
    m_lock.Unlock();
    --m_nLockCount;
}

// Replaces the earlier list, so pointers from GetPrinterNameAt and PrinterAt must not be kept
// across a call. A failure leaves the list empty.
int CUSBRemoteControlPort::EnumeratePrinters(const char* driverName)
{
    m_arrPrinters.clear();
    const auto sameDriver = [driverName](const std::string& name) {
        // Given both ends, std::equal also requires equal lengths, so a driver name that is just
        // the start of a queue's make and model does not match.
        return std::equal(name.begin(), name.end(), driverName, driverName + std::strlen(driverName),
                          [](char a, char b) { return AsciiLower(a) == AsciiLower(b); });
    };
    try {
        std::vector<spooler::QueueInfo> queues;
        if (!spooler::ListQueues(queues))
            return -1;
        for (const spooler::QueueInfo& queue : queues) {
            // The null test has to come first, because sameDriver calls strlen on driverName.
            if (!driverName || sameDriver(queue.makeAndModel))
                m_arrPrinters.push_back(queue.name);
        }
    } catch (const std::bad_alloc&) {
        m_arrPrinters.clear();
        return -1;
    }
    return static_cast<int>(m_arrPrinters.size());
}

const char* CUSBRemoteControlPort::GetPrinterNameAt(int index) const
{
    const std::string* name = PrinterAt(index);
    return name ? name->c_str() : nullptr;
}

const std::string* CUSBRemoteControlPort::PrinterAt(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_arrPrinters.size())
        return nullptr;
    return &m_arrPrinters[static_cast<std::size_t>(index)];
}

bool CUSBRemoteControlPort::PrintFile(const PortFile& file, const char* docName)
{
    if (file.fd < 0)
        return false;
    const auto readPiece = [&file](std::vector<char>& piece) {
        ssize_t n = 0;
        do
            n = ::read(file.fd, piece.data(), piece.size());
        while (n < 0 && errno == EINTR);
        return n;
    };
    try {
        std::vector<char> piece(kPrintPieceBytes);
        // The first piece is read before the job starts, so an empty or unreadable file starts no
        // job.
        ssize_t n = readPiece(piece);
        if (n < 0)
            return false;
        // The scheduler refuses a job without data, and nothing would reach the machine anyway.
        if (n == 0)
            return true;
        CSpoolerJob job;
        if (!job.Start(m_strPrinterName, docName ? docName : DEFAULT_DOC_NAME))
            return false;
        // Begins with the piece already read. When reads come back full, a file of 70000 bytes
        // goes out as 32768, 32768 and 4464, and then n becomes 0.
        for (; n > 0; n = readPiece(piece)) {
            if (!job.Write(piece.data(), static_cast<std::size_t>(n)))
                break;
        }
        // A job that lost part of the file must not reach the machine.
        if (n != 0) {
            // A nonzero n covers both failures: positive after a refused write, negative after a
            // read error.
            job.Cancel();
            return false;
        }
        return job.Finish();
    } catch (const std::bad_alloc&) {
        return false;
    }
}
