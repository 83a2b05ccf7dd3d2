// The simulator channel against a simulator that answers from the input: before each acknowledge
// it writes input bytes anywhere into its block (buffer offsets, sizes, lengths, flags) or shrinks
// the block. The host may fail any exchange but must never touch memory outside the block.
#include "platform/NamedEvent.h"
#include "platform/SharedMemory.h"
#include "remote/SimulatorChannel.h"
#include "tests/support/SharedNameScope.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace block = simulator_block;

namespace {

constexpr char kPrinter[] = "fuzz";
constexpr std::size_t kCapacity = 64;

constexpr std::array<std::pair<SimulatorEvent, SimulatorEvent>, 4> kRequests = {{
    {SimulatorEvent::ControlRequest, SimulatorEvent::ControlAcknowledge},
    {SimulatorEvent::BulkOutRequest, SimulatorEvent::BulkOutAcknowledge},
    {SimulatorEvent::BulkInRequest, SimulatorEvent::BulkInAcknowledge},
    {SimulatorEvent::OutputFileRequest, SimulatorEvent::OutputFileAcknowledge},
}};

// The simulator's side: a thread that answers every request at once, after one change of the block
// taken from the input.
class CInputSimulator
{
public:
    CInputSimulator()
    {
        for (std::size_t i = 0; i < SIMULATOR_EVENT_COUNT; ++i)
            m_events[i].CreateOrOpen(SimulatorEventName(static_cast<SimulatorEvent>(i)));
        m_thread = std::thread([this] { Run(); });
    }

    ~CInputSimulator()
    {
        m_stop = true;
        m_thread.join();
    }

    // A fresh block with three buffers of kCapacity bytes and the device present, changed by the input.
    bool Begin(const std::uint8_t* data, std::size_t size)
    {
        std::lock_guard lock(m_mutex);
        const std::size_t control = block::OUTPUT_PATH + 64;
        const std::size_t bulkOut = control + block::BUFFER_DATA + kCapacity;
        const std::size_t bulkIn = bulkOut + block::BUFFER_DATA + kCapacity;
        m_size = bulkIn + block::BUFFER_DATA + kCapacity;
        if (m_block.Create(FormatMappingName(kPrinter), m_size) != ipc::IpcStatus::Ok)
            return false;
        auto* b = static_cast<unsigned char*>(m_block.Data());
        for (const auto& [field, offset] : {std::pair{block::CONTROL_BUFFER, control},
                                            std::pair{block::BULK_OUT_BUFFER, bulkOut},
                                            std::pair{block::BULK_IN_BUFFER, bulkIn}}) {
            block::Put16(b, field, static_cast<std::uint16_t>(offset));
            block::Put16(b + offset, block::BUFFER_PACKET_SIZE, 64);
            block::Put16(b + offset, block::BUFFER_CAPACITY, kCapacity);
        }
        b[block::PRESENT_FLAGS] = block::DEVICE_PRESENT_BIT;
        m_data = data;
        m_left = size;
        return true;
    }

    void End()
    {
        std::lock_guard lock(m_mutex);
        m_block.Close();
        m_left = 0;
    }

private:
    void Run()
    {
        while (!m_stop) {
            bool answered = false;
            for (const auto& [request, acknowledge] : kRequests) {
                ipc::CNamedEvent& event = m_events[static_cast<std::size_t>(request)];
                if (event.Wait(0) != ipc::WaitResult::Signalled)
                    continue;
                event.Reset();
                Change();
                m_events[static_cast<std::size_t>(acknowledge)].Set();
                answered = true;
            }
            if (!answered)
                std::this_thread::yield();
        }
    }

    // One change: op byte, then for a write a 16-bit offset, a length and the bytes; op 0xFF
    // shrinks the block to the 16-bit size that follows.
    void Change()
    {
        std::lock_guard lock(m_mutex);
        if (!m_block.IsOpen() || m_left < 3)
            return;
        const std::uint8_t op = Take();
        const std::size_t value = static_cast<std::size_t>(Take()) << 8 | Take();
        if (op == 0xFF) {
            if (value < m_size && Resize(value))
                m_size = value;
            return;
        }
        auto* b = static_cast<unsigned char*>(m_block.Data());
        const std::size_t at = value % m_size;
        const std::size_t length = std::min<std::size_t>({op, m_left, m_size - at});
        std::copy_n(m_data, length, b + at);
        m_data += length;
        m_left -= length;
    }

    std::uint8_t Take()
    {
        --m_left;
        return *m_data++;
    }

    static bool Resize(std::size_t size)
    {
        const std::string name = ipc::PosixName(ipc::ObjectKind::Memory, FormatMappingName(kPrinter));
        const int fd = ::shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
        const bool resized = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(size)) == 0;
        if (fd >= 0)
            ::close(fd);
        return resized;
    }

    std::array<ipc::CNamedEvent, SIMULATOR_EVENT_COUNT> m_events;
    std::mutex m_mutex;
    ipc::CSharedMemory m_block;
    std::size_t m_size = 0;
    const std::uint8_t* m_data = nullptr;
    std::size_t m_left = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CSharedNameScope names; // never meets a real simulator
    static CInputSimulator simulator;
    static SimulatorChannel channel;
    if (!simulator.Begin(data, size))
        return 0;
    if (channel.OpenMapping(kPrinter, 1)) {
        std::vector<unsigned char> out(200, 0x5A);
        std::vector<unsigned char> in(4092);
        channel.ControlOut(0x41, 1, 0x3006, 0, out.data(), 150);
        channel.ControlIn(0x41, 1, 0x0207, 0, in.data(), 300);
        channel.BulkOut(out.data(), 100);
        channel.BulkIn(in.data(), 300);
        channel.RequestOutputFile("/tmp/job.nc");
        channel.ControlIn(0xA1, 0, 0, 0, in.data(), static_cast<int>(in.size()));
        channel.CloseMapping();
    }
    simulator.End();
    return 0;
}
