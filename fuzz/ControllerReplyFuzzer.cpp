// The controller core on a machine whose every answer comes from the input: status words, replies,
// identification, status block and bulk texts, on virtual time so no wait takes real time.
#include "platform/VirtualClock.h"
#include "remote/RemoteController.h"
#include "tests/support/ConnectionlessController.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Each IN takes one length byte (two for bulk) and then that many bytes of the input, at most the
// length asked; an exhausted input fails every transfer.
class CInputPort final : public IRemoteControlPort
{
public:
    CInputPort(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool Open() override { return true; }
    bool Close() override { return true; }
    bool IsAlive() override { return m_used < m_size; }
    bool EnsureOpen() override { return true; }
    bool PrintFile(const PortFile&, const char*) override { return false; }
    bool ControlOut(std::uint16_t, const void*, int) override { return m_used < m_size; }
    int ControlIn(std::uint16_t, void* buf, int len) override { return Answer(buf, len, 1); }
    bool BulkOut(const void*, int) override { return m_used < m_size; }
    int BulkIn(void* buf, int len) override { return Answer(buf, len, 2); }
    const std::string& GetPrinterName() override { return m_name; }
    bool Lock(std::uint32_t) override { return true; }
    void Unlock() override {}

private:
    int Answer(void* buf, int len, int lengthBytes)
    {
        if (m_size - m_used < static_cast<std::size_t>(lengthBytes))
            return -1;
        std::size_t n = m_data[m_used++];
        if (lengthBytes == 2)
            n = n << 8 | m_data[m_used++];
        n = std::min({n, static_cast<std::size_t>(std::max(len, 0)), m_size - m_used});
        if (n > 0)
            std::memcpy(buf, m_data + m_used, n);
        m_used += n;
        return static_cast<int>(n);
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_used = 0;
    std::string m_name = "fuzz";
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CVirtualClock clock(1000);
    CInputPort port(data, size);
    TConnectionlessController<CRemoteController> controller(&port, clock);
    std::array<std::uint8_t, 64> buf{};
    std::array<std::int32_t, 6> values{};
    std::string text;
    controller.Open();
    controller.GetStatus();
    controller.ReadBytes(0x0207, buf.data(), 24);
    controller.ReadReply(0x0208, buf.data(), static_cast<int>(buf.size()));
    controller.ReadString(0x0200, text);
    controller.ReadDwords(0x0230, values.data(), static_cast<int>(values.size()));
    controller.SendCommand(0x3006, buf.data(), 8);
    controller.WaitCommandDone();
    controller.ReadStatusBlock(buf.data(), 56);
    controller.GetDeviceId(text);
    controller.GetString02C0(text);
    return 0;
}
