/*
 * Carries USB control and bulk transfers to a machine simulator through a shared memory block,
 * with named events marking whose turn it is. OpenMapping must succeed before a transfer can. Data
 * or a request is placed in the block, then Handshake sets the request event and waits for the
 * acknowledge. Control transfers start with WriteSetup and go on with one handshake per piece,
 * while a bulk call moves a single piece in a single handshake. An answer can leave the block
 * unmapped, so pointers into it may be used again only after Handshake has returned true.
 */
#include "remote/SimulatorChannel.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace block = simulator_block;

namespace {

constexpr std::uint8_t kDirectionIn = 0x80;
// The first control OUT piece starts with {bRequest, wValue high, wValue low, 0}.
constexpr std::uint16_t kControlHeader = 4;

// Indexed by SimulatorEvent, so the order must follow the enum. Both processes find the events by
// these names, which makes the exact spelling part of the protocol.
constexpr std::array<const char*, SIMULATOR_EVENT_COUNT> kEventNames = {
    "USB Simulator Control Request",     "USB Simulator Control Acknowledge",
    "USB Simulator BulkOut Request",     "USB Simulator BulkOut Acknowledge",
    "USB Simulator BulkIn Request",      "USB Simulator BulkIn Acknowledge",
    "USB Simulator Output File Request", "USB Simulator Output File Acknowledge",
    "USB Simulator Disconnect",
};

} // namespace

namespace simulator_block {

// Built byte by byte, so the result depends on neither the host's byte order nor alignment: the
// bytes 0x34, 0x12 give 0x1234.
std::uint16_t Get16(const unsigned char* block, std::size_t offset)
{
    return static_cast<std::uint16_t>(block[offset] | (block[offset + 1] << 8));
}

void Put16(unsigned char* block, std::size_t offset, std::uint16_t value)
{
    block[offset] = static_cast<unsigned char>(value & 0xFF);
    block[offset + 1] = static_cast<unsigned char>(value >> 8);
}

std::uint32_t Get32(const unsigned char* block, std::size_t offset)
{
    // The upper half is widened to unsigned before the shift; as a plain int, a half of 0x8000 or
    // more would be shifted into the sign bit.
    return Get16(block, offset) | (static_cast<std::uint32_t>(Get16(block, offset + 2)) << 16);
}

void Put32(unsigned char* block, std::size_t offset, std::uint32_t value)
{
    Put16(block, offset, static_cast<std::uint16_t>(value & 0xFFFF));
    Put16(block, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

// Acquire ordering: once a flag stored with release ordering is seen here, the writes made before
// that store are visible too.
std::uint8_t LoadFlags(unsigned char* block, std::size_t offset)
{
    return std::atomic_ref<unsigned char>(block[offset]).load(std::memory_order_acquire);
}

void StoreFlags(unsigned char* block, std::size_t offset, std::uint8_t value)
{
    std::atomic_ref<unsigned char>(block[offset]).store(value, std::memory_order_release);
}

} // namespace simulator_block

const char* SimulatorEventName(SimulatorEvent event)
{
    return kEventNames[static_cast<std::size_t>(event)];
}

std::string FormatMappingName(const std::string& printerName)
{
    return "IPC Memory for " + printerName;
}

bool IsShortPacket(std::uint16_t packetSize, std::uint16_t length)
{
    // The mask gives the remainder only for a power of two, which FindBuffer has checked. With
    // packets of 64, a length of 128 leaves 0 and the transfer goes on; 130 leaves 2 and ends it.
    return length == 0 || (length & (packetSize - 1)) != 0;
}

SimulatorChannel::SimulatorChannel()
{
    // A failure to create an event is not reported here; EventsReady tells afterwards whether all
    // of them are open.
    for (std::size_t i = 0; i < SIMULATOR_EVENT_COUNT; ++i)
        m_events[i].CreateOrOpen(kEventNames[i]);
}

SimulatorChannel::~SimulatorChannel()
{
    // Runs while the events and the handler still exist, since both are used to announce the
    // disconnect.
    CloseMapping();
}

bool SimulatorChannel::EventsReady() const
{
    return std::all_of(m_events.begin(), m_events.end(), [](const ipc::CNamedEvent& e) { return e.IsOpen(); });
}

bool SimulatorChannel::OpenMapping(const std::string& printerName, std::uint32_t notifyWindow)
{
    CloseMapping();
    if (m_block.Open(FormatMappingName(printerName), block::HEADER_SIZE) != ipc::IpcStatus::Ok)
        return false;
    // Zero marks the main window as unset, which makes the next IsConnected store the current one.
    // The notify window is kept in the block because CloseMapping reads it back from there.
    block::Put32(Block(), block::MAIN_WINDOW, 0);
    block::Put32(Block(), block::NOTIFY_WINDOW, notifyWindow);
    if (block::LoadFlags(Block(), block::PRESENT_FLAGS) & block::DEVICE_PRESENT_BIT) {
        NotifyDeviceChange(notifyWindow);
        return true;
    }
    CloseMapping();
    return false;
}

void SimulatorChannel::CloseMapping()
{
    // A shrunken block has already been unmapped and Disconnect set by this check, so nothing is
    // left to do.
    if (!BlockIntact())
        return;
    if (block::LoadFlags(Block(), block::PRESENT_FLAGS) & block::DEVICE_PRESENT_BIT) {
        Event(SimulatorEvent::Disconnect).Set();
        // The window id lives in the block, so it must be read before the block is closed.
        NotifyDeviceChange(block::Get32(Block(), block::NOTIFY_WINDOW));
    }
    m_block.Close();
}

void SimulatorChannel::NotifyDeviceChange(std::uint32_t window) const
{
    // Calling an empty std::function would throw, so a channel without a handler stays silent.
    if (m_onDeviceChange)
        m_onDeviceChange(window);
}

bool SimulatorChannel::BlockIntact()
{
    if (!m_block.IsOpen())
        return false;
    // Pages of the mapping past the block's end would fault on the next touch: the connection ends
    // here, without touching the block again.
    if (m_block.CurrentSize() < m_block.Size()) {
        m_block.Close();
        Event(SimulatorEvent::Disconnect).Set();
        return false;
    }
    return true;
}

bool SimulatorChannel::IsConnected()
{
    if (!BlockIntact())
        return false;
    // Done on each check and not only at opening, so a main window set after OpenMapping still
    // reaches the block.
    if (block::Get32(Block(), block::MAIN_WINDOW) == 0)
        block::Put32(Block(), block::MAIN_WINDOW, m_mainWindow);
    return (block::LoadFlags(Block(), block::PRESENT_FLAGS) & block::DEVICE_PRESENT_BIT) != 0;
}

bool SimulatorChannel::FindBuffer(std::size_t offsetField, std::uint16_t minimumCapacity, Buffer& buffer) const
{
    unsigned char* base = Block();
    // Each field is read once into a local, so the value that was checked is the value used, even
    // if the simulator rewrites the block meanwhile.
    const std::size_t offset = block::Get16(base, offsetField);
    // The buffer's own fields must lie inside the block before its packet size and capacity can be
    // read; the data area is checked further down, once the capacity is known.
    if (offset < block::HEADER_SIZE || offset + block::BUFFER_DATA > m_block.Size())
        return false;
    const std::uint16_t packetSize = block::Get16(base + offset, block::BUFFER_PACKET_SIZE);
    const std::uint16_t capacity = block::Get16(base + offset, block::BUFFER_CAPACITY);
    // A power of two shares no bit with its predecessor: 64 & 63 is 0, while 48 & 47 is 32.
    // IsShortPacket depends on this.
    const bool powerOfTwo = packetSize != 0 && (packetSize & (packetSize - 1)) == 0;
    if (!powerOfTwo || capacity < minimumCapacity || offset + block::BUFFER_DATA + capacity > m_block.Size())
        return false;
    buffer = {base + offset, packetSize, capacity};
    return true;
}

std::uint16_t SimulatorChannel::DataLength(const Buffer& buffer)
{
    return std::min(block::Get16(buffer.base, block::BUFFER_LENGTH), buffer.capacity);
}

void SimulatorChannel::SetPiece(const Buffer& buffer, std::uint8_t flag, std::uint16_t length)
{
    buffer.base[block::BUFFER_FLAG] = flag;
    block::Put16(buffer.base, block::BUFFER_LENGTH, length);
}

std::size_t SimulatorChannel::PathRoom() const
{
    // The room counts the terminating NUL. With a block of 200 bytes and buffers at 100 and 150,
    // the path may take 100 - 36 = 64 bytes. Offsets at or before the path's start do not limit
    // it.
    std::size_t end = m_block.Size();
    for (const std::size_t field : {block::CONTROL_BUFFER, block::BULK_OUT_BUFFER, block::BULK_IN_BUFFER}) {
        const std::size_t offset = block::Get16(Block(), field);
        if (offset > block::OUTPUT_PATH)
            end = std::min(end, offset);
    }
    return end - block::OUTPUT_PATH;
}

// Setting the request event hands the block to the simulator, so everything it is to read must be
// written before this call. False means no answer in time, a failed event, or a block that is no
// longer usable.
bool SimulatorChannel::Handshake(SimulatorEvent request, SimulatorEvent acknowledge)
{
    ipc::CNamedEvent& ack = Event(acknowledge);
    // A late answer to an exchange that timed out must not pass for the answer to this one.
    if (!ack.Reset() || !Event(request).Set())
        return false;
    if (ack.Wait(ACKNOWLEDGE_TIMEOUT_MS) != ipc::WaitResult::Signalled) {
        // Withdrawn, so a simulator that wakes late does not act on it.
        Event(request).Reset();
        return false;
    }
    ack.Reset();
    // The simulator may have resized the block while it answered.
    return BlockIntact();
}

bool SimulatorChannel::WriteSetup(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                                  std::uint16_t length)
{
    unsigned char* base = Block();
    // The pending mark frames the handshake: set before the fields are announced, cleared below
    // even when no answer came.
    base[block::SETUP_PENDING] = 1;
    base[block::REQUEST_TYPE] = requestType;
    base[block::REQUEST] = request;
    block::Put16(base, block::VALUE, value);
    block::Put16(base, block::INDEX, 0);
    block::Put16(base, block::LENGTH, length);
    const bool answered = ControlHandshake();
    // The handshake may have unmapped the block, and base would then point at nothing, so the mark
    // is cleared only in a block that is still there.
    if (BlockIntact())
        base[block::SETUP_PENDING] = 0;
    return answered;
}

// Sends the setup, then the data in pieces with flag 1, then an empty piece with flag 0 as the end
// mark, each with its own handshake. With a capacity of 64 and 100 bytes, the setup announces 104,
// the first piece holds the header and 60 bytes, and the second holds the other 40.
bool SimulatorChannel::ControlOut(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                                  std::uint16_t /*index*/, const void* data, int len)
{
    if (!IsConnected())
        return false;
    Buffer control;
    // The announced length includes the four header bytes and must fit in 16 bits, so at most
    // 65531 data bytes can go.
    if (len < 0 || len > 0xFFFF - kControlHeader || (len > 0 && !data) ||
        !FindBuffer(block::CONTROL_BUFFER, kControlHeader, control))
        return false;
    const auto total = static_cast<std::uint16_t>(len);
    if (!WriteSetup(static_cast<std::uint8_t>(requestType & ~kDirectionIn), request, value, static_cast<std::uint16_t>(total + kControlHeader)))
        return false;

    const auto* bytes = static_cast<const unsigned char*>(data);
    unsigned char* out = control.base + block::BUFFER_DATA;
    const unsigned char header[kControlHeader] = {request, static_cast<unsigned char>(value >> 8),
                                                  static_cast<unsigned char>(value & 0xFF), 0};
    std::memcpy(out, header, kControlHeader);
    // A capacity of exactly four leaves room for the header alone; nothing is copied then, and the
    // loop below sends all the data.
    std::uint16_t sent = std::min<std::uint16_t>(total, control.capacity - kControlHeader);
    if (sent > 0)
        std::memcpy(out + kControlHeader, bytes, sent);
    SetPiece(control, 1, static_cast<std::uint16_t>(sent + kControlHeader));
    if (!ControlHandshake())
        return false;
    while (sent < total) {
        const std::uint16_t piece = std::min<std::uint16_t>(control.capacity, total - sent);
        std::memcpy(out, bytes + sent, piece);
        SetPiece(control, 1, piece);
        if (!ControlHandshake())
            return false;
        sent = static_cast<std::uint16_t>(sent + piece);
    }
    SetPiece(control, 0, 0);
    return ControlHandshake();
}

// The flags run the other way from ControlOut: 0 while data is awaited, then an empty piece with
// flag 1 to close the transfer. Bytes already copied stay in the caller's buffer when a later step
// fails, though the result is -1.
int SimulatorChannel::ControlIn(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                                std::uint16_t /*index*/, void* buf, int len)
{
    if (!IsConnected())
        return -1;
    Buffer control;
    if (len < 0 || len > 0xFFFF || (len > 0 && !buf) || !FindBuffer(block::CONTROL_BUFFER, 1, control))
        return -1;
    const auto asked = static_cast<std::uint16_t>(len);
    if (!WriteSetup(static_cast<std::uint8_t>(requestType | kDirectionIn), request, value, asked))
        return -1;

    auto* bytes = static_cast<unsigned char*>(buf);
    std::uint16_t copied = 0;
    control.base[block::BUFFER_FLAG] = 0;
    for (;;) {
        // The simulator may lay out the buffer anew while it answers.
        if (!ControlHandshake() || !FindBuffer(block::CONTROL_BUFFER, 1, control))
            return -1;
        // The length as written decides whether the transfer ends; the copy below uses the length
        // limited to the buffer's capacity and to what the caller still has room for.
        const std::uint16_t length = block::Get16(control.base, block::BUFFER_LENGTH);
        const std::uint16_t piece = std::min<std::uint16_t>(DataLength(control), asked - copied);
        if (piece > 0)
            std::memcpy(bytes + copied, control.base + block::BUFFER_DATA, piece);
        copied = static_cast<std::uint16_t>(copied + piece);
        // Asked for 100 bytes with packets and a capacity of 64, the first piece of 64 is not
        // short and the loop goes on; the next, of 36, is short and completes the 100. The test
        // for an empty piece keeps the loop from running on without progress.
        if (IsShortPacket(control.packetSize, length) || copied >= asked || piece == 0)
            break;
    }
    SetPiece(control, 1, 0);
    if (!ControlHandshake())
        return -1;
    return copied;
}

// Sends one piece at most: 1000 bytes against a capacity of 512 return 512, and the caller has to
// offer the rest again.
int SimulatorChannel::BulkOut(const void* data, int len)
{
    if (!IsConnected())
        return -1;
    // Tested before the buffer is touched, so data the simulator has not yet taken is not
    // overwritten. The 0 tells the caller to try again later, unlike the -1 of a failure.
    if (block::LoadFlags(Block(), block::BUSY_FLAGS) & block::BULK_OUT_BUSY_BIT)
        return 0;
    Buffer out;
    if (len < 0 || (len > 0 && !data) || !FindBuffer(block::BULK_OUT_BUFFER, 1, out))
        return -1;
    const auto piece = static_cast<std::uint16_t>(std::min<int>(len, out.capacity));
    if (piece > 0)
        std::memcpy(out.base + block::BUFFER_DATA, data, piece);
    SetPiece(out, 1, piece);
    if (!Handshake(SimulatorEvent::BulkOutRequest, SimulatorEvent::BulkOutAcknowledge))
        return -1;
    return piece;
}

int SimulatorChannel::BulkIn(void* buf, int len)
{
    if (!IsConnected())
        return -1;
    // The buffer is looked up only after the answer, because it is the answer that fills it and
    // may move it.
    if (len < 0 || (len > 0 && !buf) || !Handshake(SimulatorEvent::BulkInRequest, SimulatorEvent::BulkInAcknowledge))
        return -1;
    Buffer in;
    if (!FindBuffer(block::BULK_IN_BUFFER, 1, in))
        return -1;
    in.base[block::BUFFER_FLAG] = 0;
    // Bytes beyond the caller's room are not kept for the next call, so len should cover the
    // largest piece expected.
    const auto piece = static_cast<std::uint16_t>(std::min<int>(DataLength(in), len));
    if (piece > 0)
        std::memcpy(buf, in.base + block::BUFFER_DATA, piece);
    return piece;
}

bool SimulatorChannel::RequestOutputFile(const std::string& path)
{
    if (!IsConnected())
        return false;
    // A cut path would name another file; a NUL inside would cut it too.
    if (path.empty() || path.find('\0') != std::string::npos || path.size() + 1 > PathRoom())
        return false;
    // The copy includes the NUL that ends the path; the room check above keeps it from running
    // into a buffer. True from the handshake means that the request was acknowledged, not that the
    // file has been processed.
    std::memcpy(Block() + block::OUTPUT_PATH, path.c_str(), path.size() + 1);
    return Handshake(SimulatorEvent::OutputFileRequest, SimulatorEvent::OutputFileAcknowledge);
}
