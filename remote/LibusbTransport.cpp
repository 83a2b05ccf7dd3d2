/*
 * Drives one USB device through libusb: open it by bus and address, claim an interface, transfer
 * data, close. The handle and the claimed interface are shared state that the methods check first,
 * so a call out of order fails before it reaches the library. Control transfers and string reads
 * need only an open device, while bulk transfers also need a claim, which selects their endpoints.
 * Open and the destructor both go through Close, so one object can serve several devices in turn.
 */
#include "remote/LibusbTransport.h"

#include <libusb.h>

#include <algorithm>
#include <memory>
#include <sys/types.h>

namespace {

// libusb's string descriptor requests carry no limit of the caller's; the language list and the
// text are read with this one.
constexpr unsigned kStringTimeoutMs = 1000;

// The device list of a context, freed on every path.
class CDeviceList
{
public:
    explicit CDeviceList(libusb_context* context) : m_count(libusb_get_device_list(context, &m_list)) {}
    ~CDeviceList()
    {
        // Also drops the list's reference on each device. An opened device survives this because
        // its handle holds a reference of its own.
        if (m_count >= 0)
            libusb_free_device_list(m_list, 1);
    }
    CDeviceList(const CDeviceList&) = delete;
    CDeviceList& operator=(const CDeviceList&) = delete;
    ssize_t Count() const { return m_count < 0 ? 0 : m_count; }
    libusb_device* operator[](ssize_t i) const { return m_list[i]; }

private:
    // Must stay declared before m_count: members are initialized in this order, and the
    // initializer of m_count fills this pointer.
    libusb_device** m_list = nullptr;
    ssize_t m_count;
};

struct ConfigDeleter
{
    void operator()(libusb_config_descriptor* config) const { libusb_free_config_descriptor(config); }
};

// UTF-16LE code units to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const unsigned char* units, int count)
{
    // The caller guarantees 2 * count readable bytes. A count of zero or less gives an empty text.
    std::string text;
    for (int i = 0; i < count; ++i) {
        std::uint32_t c = units[2 * i] | (units[2 * i + 1] << 8);
        // The bound on i keeps a high surrogate in the last unit from reading past the input.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count) {
            const std::uint32_t low = units[2 * i + 2] | (units[2 * i + 3] << 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // The units D83D DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the
                // second unit is skipped.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            // U+00E9 becomes the bytes C3 A9: the top bits 3 go into the first, the low six bits
            // 0x29 into the second.
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | (c >> 18));
            text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

} // namespace

CLibusbTransport::CLibusbTransport()
{
    // A null context records the failure, and Open then refuses every request.
    if (libusb_init(&m_context) != LIBUSB_SUCCESS)
        m_context = nullptr;
}

CLibusbTransport::~CLibusbTransport()
{
    // The handle belongs to the context, so it is closed before libusb_exit.
    Close();
    if (m_context)
        libusb_exit(m_context);
}

bool CLibusbTransport::Open(int busNumber, int deviceAddress, UsbDeviceIdentity& identity)
{
    // A device opened earlier is given up even when this call then fails. identity is written only
    // on success.
    Close();
    if (!m_context)
        return false;
    CDeviceList devices(m_context);
    for (ssize_t i = 0; i < devices.Count(); ++i) {
        libusb_device* device = devices[i];
        if (libusb_get_bus_number(device) != busNumber || libusb_get_device_address(device) != deviceAddress)
            continue;
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(device, &descriptor) != LIBUSB_SUCCESS ||
            libusb_open(device, &m_handle) != LIBUSB_SUCCESS) {
            m_handle = nullptr;
            return false;
        }
        identity.vendorId = descriptor.idVendor;
        identity.productId = descriptor.idProduct;
        identity.serialIndex = descriptor.iSerialNumber;
        return true;
    }
    return false;
}

bool CLibusbTransport::ClaimInterface(int interfaceNumber, int& altSetting)
{
    // A second claim needs a Close first; otherwise the earlier interface would be forgotten and
    // never released.
    if (!m_handle || m_claimed >= 0)
        return false;
    libusb_device* device = libusb_get_device(m_handle);
    libusb_config_descriptor* raw = nullptr;
    if (libusb_get_active_config_descriptor(device, &raw) != LIBUSB_SUCCESS)
        return false;
    const std::unique_ptr<libusb_config_descriptor, ConfigDeleter> config(raw);

    // The first alternate setting with a bulk OUT endpoint; one that also reads back is preferred.
    int chosen = -1;
    bool chosenReads = false;
    unsigned char out = 0;
    unsigned char in = 0;
    for (int i = 0; i < config->bNumInterfaces; ++i) {
        const libusb_interface& iface = config->interface[i];
        for (int a = 0; a < iface.num_altsetting; ++a) {
            const libusb_interface_descriptor& alt = iface.altsetting[a];
            if (alt.bInterfaceNumber != interfaceNumber)
                continue;
            unsigned char altOut = 0;
            unsigned char altIn = 0;
            for (int e = 0; e < alt.bNumEndpoints; ++e) {
                const libusb_endpoint_descriptor& endpoint = alt.endpoint[e];
                if ((endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_ENDPOINT_TRANSFER_TYPE_BULK)
                    continue;
                // The direction bit of the address picks the slot, and the first bulk endpoint
                // each way is kept. Zero can mark an empty slot because endpoint 0 is reserved for
                // control transfers.
                unsigned char& slot = (endpoint.bEndpointAddress & LIBUSB_ENDPOINT_IN) ? altIn : altOut;
                if (slot == 0)
                    slot = endpoint.bEndpointAddress;
            }
            // With setting 0 offering only OUT and setting 1 offering OUT and IN, setting 1
            // replaces 0. After that no later setting can replace it.
            if (altOut == 0 || (chosen >= 0 && (chosenReads || altIn == 0)))
                continue;
            chosen = alt.bAlternateSetting;
            chosenReads = altIn != 0;
            out = altOut;
            in = altIn;
        }
    }
    if (chosen < 0)
        return false;

    // The kernel's printer driver, when bound, is detached for the claim and bound again on release.
    libusb_set_auto_detach_kernel_driver(m_handle, 1);
    if (libusb_claim_interface(m_handle, interfaceNumber) != LIBUSB_SUCCESS)
        return false;
    // libusb requires the claim before the setting can change. When the change fails, the claim is
    // given back.
    if (chosen != 0 && libusb_set_interface_alt_setting(m_handle, interfaceNumber, chosen) != LIBUSB_SUCCESS) {
        libusb_release_interface(m_handle, interfaceNumber);
        return false;
    }
    // Members and altSetting are written only after every step has succeeded, so a failed claim
    // leaves the object as it was.
    m_claimed = interfaceNumber;
    m_bulkOut = out;
    m_bulkIn = in;
    altSetting = chosen;
    return true;
}

int CLibusbTransport::ControlTransfer(const UsbSetup& setup, unsigned char* data, std::uint16_t length,
                                      std::uint32_t timeoutMs)
{
    // libusb takes a timeout of 0 as no limit, so it is refused here and in BulkTransfer.
    if (!m_handle || timeoutMs == 0)
        return -1;
    const int result = libusb_control_transfer(m_handle, setup.requestType, setup.request, setup.value, setup.index,
                                               data, length, timeoutMs);
    return result < 0 ? -1 : result;
}

int CLibusbTransport::BulkTransfer(UsbBulkDirection direction, unsigned char* data, int length, std::uint32_t timeoutMs)
{
    const unsigned char endpoint = direction == UsbBulkDirection::Out ? m_bulkOut : m_bulkIn;
    if (!m_handle || m_claimed < 0 || endpoint == 0 || timeoutMs == 0 || length < 0)
        return -1;
    int moved = 0;
    const int result = libusb_bulk_transfer(m_handle, endpoint, data, length, &moved, timeoutMs);
    // A timeout counts as success with the bytes moved so far. If 1024 of 4096 bytes went out, the
    // result is 1024 and the caller must go on from there; 0 is possible too.
    if (result == LIBUSB_SUCCESS || result == LIBUSB_ERROR_TIMEOUT)
        return moved;
    return -1;
}

bool CLibusbTransport::GetStringDescriptor(std::uint8_t index, std::string& text)
{
    // Index 0 is where the language list lives, and in a device descriptor it means that there is
    // no string.
    if (!m_handle || index == 0)
        return false;
    unsigned char buffer[255];
    // The first language the device lists.
    int got = libusb_control_transfer(m_handle, LIBUSB_ENDPOINT_IN, LIBUSB_REQUEST_GET_DESCRIPTOR,
                                      LIBUSB_DT_STRING << 8, 0, buffer, sizeof buffer, kStringTimeoutMs);
    // Four bytes are the two-byte header and one language id.
    if (got < 4 || buffer[1] != LIBUSB_DT_STRING)
        return false;
    const std::uint16_t language = static_cast<std::uint16_t>(buffer[2] | (buffer[3] << 8));
    got = libusb_control_transfer(m_handle, LIBUSB_ENDPOINT_IN, LIBUSB_REQUEST_GET_DESCRIPTOR,
                                  static_cast<std::uint16_t>((LIBUSB_DT_STRING << 8) | index), language, buffer,
                                  sizeof buffer, kStringTimeoutMs);
    if (got < 2 || buffer[1] != LIBUSB_DT_STRING)
        return false;
    // The smaller of the received and the declared length counts, so stale buffer bytes are not
    // decoded. With both at 10, (10 - 2) / 2 gives 4 units.
    const int bytes = std::min<int>(got, buffer[0]);
    text = Utf16ToUtf8(buffer + 2, (bytes - 2) / 2);
    return true;
}

void CLibusbTransport::Close()
{
    if (!m_handle)
        return;
    // Released while the handle is still open, since the release is what binds a detached kernel
    // driver again.
    if (m_claimed >= 0)
        libusb_release_interface(m_handle, m_claimed);
    libusb_close(m_handle);
    m_handle = nullptr;
    // -1 means unclaimed, because 0 is a valid interface number.
    m_claimed = -1;
    m_bulkOut = 0;
    m_bulkIn = 0;
}
