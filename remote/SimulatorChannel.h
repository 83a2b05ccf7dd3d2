#pragma once

#include "platform/NamedEvent.h"
#include "platform/SharedMemory.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The shared block that the machine simulator creates for one printer: byte offsets, little-endian.
namespace simulator_block {

constexpr std::size_t BUSY_FLAGS = 0; // bit 7: the bulk-out buffer is busy
constexpr std::uint8_t BULK_OUT_BUSY_BIT = 0x80;
constexpr std::size_t PRESENT_FLAGS = 1; // bit 0: the device is present
constexpr std::uint8_t DEVICE_PRESENT_BIT = 0x01;
constexpr std::size_t MAIN_WINDOW = 12;   // 32 bits: the host's main window
constexpr std::size_t NOTIFY_WINDOW = 16; // 32 bits: the window told of device changes
constexpr std::size_t SETUP_PENDING = 20; // 1 while a setup handshake runs
constexpr std::size_t REQUEST_TYPE = 21;
constexpr std::size_t REQUEST = 22;
constexpr std::size_t VALUE = 24;
constexpr std::size_t INDEX = 26;
constexpr std::size_t LENGTH = 28;
constexpr std::size_t CONTROL_BUFFER = 30;  // 16 bits each: offsets of the buffers from the block start
constexpr std::size_t BULK_OUT_BUFFER = 32;
constexpr std::size_t BULK_IN_BUFFER = 34;
constexpr std::size_t OUTPUT_PATH = 36; // NUL-terminated path of the output file
constexpr std::size_t HEADER_SIZE = OUTPUT_PATH;

// Fields of each buffer, from its offset.
constexpr std::size_t BUFFER_PACKET_SIZE = 0; // a power of two
constexpr std::size_t BUFFER_CAPACITY = 2;
constexpr std::size_t BUFFER_LENGTH = 4;
constexpr std::size_t BUFFER_FLAG = 6;
constexpr std::size_t BUFFER_DATA = 7;

std::uint16_t Get16(const unsigned char* block, std::size_t offset);
void Put16(unsigned char* block, std::size_t offset, std::uint16_t value);
std::uint32_t Get32(const unsigned char* block, std::size_t offset);
void Put32(unsigned char* block, std::size_t offset, std::uint32_t value);
// The flag bytes that the other side may change at any time.
std::uint8_t LoadFlags(unsigned char* block, std::size_t offset);
void StoreFlags(unsigned char* block, std::size_t offset, std::uint8_t value);

} // namespace simulator_block

// The nine events of the channel, in the order of their names.
enum class SimulatorEvent
{
    ControlRequest,
    ControlAcknowledge,
    BulkOutRequest,
    BulkOutAcknowledge,
    BulkInRequest,
    BulkInAcknowledge,
    OutputFileRequest,
    OutputFileAcknowledge,
    Disconnect,
};
constexpr std::size_t SIMULATOR_EVENT_COUNT = 9;
const char* SimulatorEventName(SimulatorEvent event);

// "IPC Memory for <printer>": the name of the block the simulator creates for that printer.
std::string FormatMappingName(const std::string& printerName);

// True when a piece of that length ends a transfer: empty, or not a whole number of packets.
bool IsShortPacket(std::uint16_t packetSize, std::uint16_t length);

// Told that the simulated machine came or went, with the notify window stored in the block.
using DeviceChangeHandler = std::function<void(std::uint32_t window)>;

// The host's side of the machine simulator: each USB operation is a request/acknowledge handshake
// over the simulator's shared block. The events exist for the channel's whole life; the block is
// mapped only while the simulator reports the device present. Values the simulator wrote (buffer
// offsets, sizes, lengths) are checked against the block before they are used, and the block's size
// before every exchange and after every answer.
class SimulatorChannel
{
public:
    // No acknowledge within this time fails the exchange.
    static constexpr std::uint32_t ACKNOWLEDGE_TIMEOUT_MS = 500;

    // Creates or opens the nine events.
    SimulatorChannel();
    ~SimulatorChannel();
    SimulatorChannel(const SimulatorChannel&) = delete;
    SimulatorChannel& operator=(const SimulatorChannel&) = delete;

    bool EventsReady() const;

    // Maps the printer's block and stores the windows in it; false, with nothing mapped, when there is
    // no block or the device is not present. Tells the notify window when it succeeds.
    bool OpenMapping(const std::string& printerName, std::uint32_t notifyWindow);
    // Tells the simulator (Disconnect) and the notify window when the device was present, then unmaps.
    void CloseMapping();
    bool IsMapped() const { return m_block.IsOpen(); }

    // The device-present bit; fills in the host's main window first when the block has none.
    bool IsConnected();

    // The IN bit 0x80 of requestType is set or cleared here; wIndex always goes as 0.
    bool ControlOut(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                    const void* data, int len);
    // The bytes received, -1 on failure.
    int ControlIn(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                  void* buf, int len);
    // The bytes the simulator took (0 while its buffer is busy), -1 on failure.
    int BulkOut(const void* data, int len);
    // The bytes received, -1 on failure.
    int BulkIn(void* buf, int len);
    // Asks the simulator to take the file at that path; false when the path does not fit its room.
    bool RequestOutputFile(const std::string& path);

    void SetMainWindow(std::uint32_t window) { m_mainWindow = window; }
    void SetDeviceChangeHandler(DeviceChangeHandler handler) { m_onDeviceChange = std::move(handler); }

private:
    struct Buffer
    {
        unsigned char* base = nullptr;
        std::uint16_t packetSize = 0;
        std::uint16_t capacity = 0;
    };

    unsigned char* Block() const { return static_cast<unsigned char*>(m_block.Data()); }
    // True while the block is mapped and still as large as its mapping; a block the simulator has
    // shrunk ends the connection (unmapped, Disconnect set) before anything touches it again.
    bool BlockIntact();
    // The buffer whose offset is at that field, when it lies wholly in the block after the header and
    // holds at least minimumCapacity bytes.
    bool FindBuffer(std::size_t offsetField, std::uint16_t minimumCapacity, Buffer& buffer) const;
    // The length the simulator wrote into the buffer, never more than its capacity.
    static std::uint16_t DataLength(const Buffer& buffer);
    static void SetPiece(const Buffer& buffer, std::uint8_t flag, std::uint16_t length);
    // Room for the output-file path: up to the first buffer after it, else the end of the block.
    std::size_t PathRoom() const;

    ipc::CNamedEvent& Event(SimulatorEvent event) { return m_events[static_cast<std::size_t>(event)]; }
    bool Handshake(SimulatorEvent request, SimulatorEvent acknowledge);
    bool ControlHandshake() { return Handshake(SimulatorEvent::ControlRequest, SimulatorEvent::ControlAcknowledge); }
    bool WriteSetup(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t length);
    void NotifyDeviceChange(std::uint32_t window) const;

    ipc::CSharedMemory m_block;
    std::array<ipc::CNamedEvent, SIMULATOR_EVENT_COUNT> m_events;
    std::uint32_t m_mainWindow = 0;
    DeviceChangeHandler m_onDeviceChange;
};
