/*
 * Carries out device requests as sequences on the port. A request code goes out by control
 * transfer; then the code polls the status words for the length of a pending reply and fetches it,
 * waits for the busy bit to clear, or reads a text by bulk IN. Open runs the handshake that learns
 * the device's byte order, and later word and dword transfers swap by it, so it has to come first.
 * Outer methods hold the port lock over the whole sequence, and inner ones that lock again rely on
 * the lock being re-entrant.
 */
#include "remote/RemoteController.h"

#include "platform/FileDescriptor.h"
#include "remote/FailureReport.h"
#include "remote/PortLock.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reverses the bytes of each of `count` units of `size` bytes.
void ReverseUnits(void* data, int count, int size)
{
    auto* bytes = static_cast<std::uint8_t*>(data);
    // With size 4 and count 2, bytes 0-3 and 4-7 are reversed separately: 01 02 03 04 becomes 04
    // 03 02 01.
    for (int i = 0; i < count; ++i)
        std::reverse(bytes + i * size, bytes + (i + 1) * size);
}

std::uint32_t LoadDword(const std::uint8_t* bytes)
{
    std::uint32_t value;
    // Copied rather than cast, since a byte array need not be aligned for a 32-bit read; the
    // result is still in the order the device sent.
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

std::string ErrnoText(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

} // namespace

CRemoteController::CRemoteController(IRemoteControlPort* port, IClock& clock, const Revision& revision)
    : m_pPort(port), m_clock(clock), m_revision(revision)
{
}

CRemoteController::~CRemoteController() = default;

bool CRemoteController::ReserveBuffer(int bytes)
{
    // Strictly greater, so even a request for 0 bytes allocates on first use and the buffer
    // pointer is not null afterwards.
    if (m_nBufferSize > bytes)
        return true;
    // Keeps the addition below from overflowing int.
    if (bytes > INT_MAX - BUFFER_STEP)
    {
        ReportRemoteFailure(RemoteFailure::OutOfMemory, "");
        return false;
    }
    // Rounds up to more than was asked: 1023 gives 1024, and 1024 gives 2048.
    const int size = (bytes + BUFFER_STEP) / BUFFER_STEP * BUFFER_STEP;
    std::unique_ptr<std::uint8_t[]> buffer;
    try
    {
        buffer = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(size));
    }
    catch (const std::bad_alloc&)
    {
        ReportRemoteFailure(RemoteFailure::OutOfMemory, "");
        return false;
    }
    // The old contents survive growth. A failed allocation returns before this point and leaves
    // the old buffer and size in place.
    if (m_nBufferSize > 0)
        std::memcpy(buffer.get(), m_pBuffer.get(), static_cast<std::size_t>(m_nBufferSize));
    m_pBuffer = std::move(buffer);
    m_nBufferSize = size;
    return true;
}

std::uint16_t CRemoteController::SwapWord(std::uint16_t value) const
{
    // The shift works on a promoted int, so the cast has to drop the upper bits: 0x1234 gives
    // 0x123412 and then 0x3412.
    return m_bSwapBytes ? static_cast<std::uint16_t>((value >> 8) | (value << 8)) : value;
}

std::uint32_t CRemoteController::SwapDword(std::uint32_t value) const
{
    if (!m_bSwapBytes)
        return value;
    // Each byte moves to its mirrored place: 0x11223344 becomes 0x44332211.
    return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) | (value << 24);
}

void CRemoteController::SwapWords(std::uint16_t* values, int count) const
{
    if (m_bSwapBytes && count > 0)
        ReverseUnits(values, count, sizeof *values);
}

void CRemoteController::SwapDwords(std::int32_t* values, int count) const
{
    if (m_bSwapBytes && count > 0)
        ReverseUnits(values, count, sizeof *values);
}

CRemoteController::Status CRemoteController::ReadStatus()
{
    std::array<std::uint8_t, STATUS_BYTES> raw{};
    const int wanted = m_revision.statusBytes;
    // A short read counts as a failure, because its missing bytes would otherwise pass for zero
    // bits.
    if (m_pPort->ControlIn(REQUEST_STATUS, raw.data(), wanted) != wanted)
        return {STATUS_FAILED, STATUS_FAILED};
    // A 4-byte revision gets 0 as word 0, so word 0 equals STATUS_FAILED there only when the read
    // failed.
    Status status = wanted == STATUS_BYTES ? Status{LoadDword(raw.data()), LoadDword(raw.data() + 4)}
                                           : Status{0, LoadDword(raw.data())};
    if (m_revision.correctStatus)
        status = {SwapDword(status.word0), SwapDword(status.word1)};
    return status;
}

CRemoteController::Status CRemoteController::GetStatus()
{
    CPortLock lock(m_pPort, LOCK_TIMEOUT_MS);
    if (!lock.IsLocked())
        return {STATUS_FAILED, STATUS_FAILED};
    return ReadStatus();
}

std::uint16_t CRemoteController::Handshake()
{
    CPortLock lock(m_pPort, LOCK_TIMEOUT_MS);
    if (!lock.IsLocked())
        return IDENTIFY_FAILED;
    std::array<std::uint8_t, IDENTIFY_BYTES> raw{};
    if (m_pPort->ControlIn(REQUEST_IDENTIFY, raw.data(), IDENTIFY_BYTES) != IDENTIFY_BYTES)
        return IDENTIFY_FAILED;
    // The probe is compared in host order, so a device in the host's order is never swapped.
    std::uint16_t probe;
    std::memcpy(&probe, raw.data() + 2, sizeof probe);
    // A device of the other byte order makes the probe read as 0x3412. The flag is set anew by
    // each successful handshake, so nothing carries over from an earlier device.
    m_bSwapBytes = probe != BYTE_ORDER_PROBE;
    // Put together low byte first on any host: bytes 01 00 give 1, the identification in
    // CURRENT_REVISION.
    return static_cast<std::uint16_t>(raw[0] | (raw[1] << 8));
}

bool CRemoteController::Open()
{
    if (!m_pPort->Open())
        return false;
    // IDENTIFY_FAILED normally differs from the expected word, so a failed handshake also ends in
    // the close below.
    if (Handshake() == m_revision.identification)
        return true;
    m_pPort->Close();
    return false;
}

void CRemoteController::Close()
{
    m_pPort->Close();
}

bool CRemoteController::IsDeviceAlive()
{
    return m_pPort->IsAlive();
}

bool CRemoteController::WriteRaw(const void* data, int len)
{
    return m_pPort->BulkOut(data, len);
}

bool CRemoteController::SendRequest(std::uint16_t code, const void* data, int len)
{
    return m_pPort->ControlOut(code, data, len);
}

int CRemoteController::WaitReplyLength()
{
    const std::uint64_t start = m_clock.NowMs();
    std::uint32_t pause = m_revision.firstPollPauseMs;
    for (;;)
    {
        // A revision may set the first pause to 0, and then the first status read happens at once.
        if (pause > 0)
            m_clock.SleepMs(pause);
        pause = m_revision.pollPauseMs;
        if (m_clock.NowMs() - start > REPLY_TIMEOUT_MS)
            return -1;
        // Reads without locking, so the caller must already hold the lock, as ReadReply does.
        const Status status = ReadStatus();
        // A failed read has every bit set, the error bit included.
        if (status.word1 & m_revision.errorBit)
            return -1;
        // The top byte is the length: 0x0C000000 announces 12 bytes. Zero means that no reply is
        // ready yet, so polling goes on.
        if (const int length = static_cast<int>(status.word1 >> 24); length != 0)
            return length;
    }
}

int CRemoteController::ReadPendingReply(void* buf, int len)
{
    if (len < 0)
        return -1;
    const int announced = WaitReplyLength();
    if (announced < 0)
        return -1;
    // A longer reply is cut to the caller's buffer, and a shorter one yields fewer bytes. With len
    // 0 the announcement is still awaited, but nothing is fetched.
    const int wanted = std::min(len, announced);
    if (wanted == 0)
        return 0;
    const int received = m_pPort->ControlIn(REQUEST_PENDING_REPLY, buf, wanted);
    return received < 0 ? -1 : received;
}

int CRemoteController::ReadReply(std::uint16_t code, void* buf, int len)
{
    // A negative length would let the reply overrun the caller's buffer.
    if (len < 0)
        return -1;
    // Held from the request to the end of its reply, so that another process cannot slip a request
    // in between and disturb the pending reply.
    CPortLock lock(m_pPort, LOCK_TIMEOUT_MS);
    if (!lock.IsLocked() || !SendRequest(code))
        return -1;
    return ReadPendingReply(buf, len);
}

bool CRemoteController::ReadBytes(std::uint16_t code, void* buf, int len)
{
    return len >= 0 && ReadReply(code, buf, len) == len;
}

bool CRemoteController::ReadDwords(std::uint16_t code, std::int32_t* values, int count)
{
    // The division keeps 4 * count from overflowing. Since a reply's length is announced in one
    // byte, at most 63 values (252 bytes) can arrive.
    if (count < 0 || count > INT_MAX / 4 || !ReadBytes(code, values, 4 * count))
        return false;
    SwapDwords(values, count);
    return true;
}

bool CRemoteController::ReadWords(std::uint16_t code, std::uint16_t* values, int count)
{
    if (count < 0 || count > INT_MAX / 2 || !ReadBytes(code, values, 2 * count))
        return false;
    SwapWords(values, count);
    return true;
}

bool CRemoteController::ReadString(std::uint16_t code, std::string& text)
{
    std::array<char, STRING_REPLY_BYTES> reply{};
    const int received = ReadReply(code, reply.data(), STRING_REPLY_BYTES);
    if (received < 1)
        return false;
    // The search for a NUL stops at the received bytes, so a reply without one is taken whole. A
    // reply that starts with NUL gives an empty text and still succeeds.
    text.assign(reply.data(), strnlen(reply.data(), static_cast<std::size_t>(received)));
    return true;
}

bool CRemoteController::SendCommand(std::uint16_t code, const void* data, int len)
{
    if (len < 0)
        return false;
    CPortLock lock(m_pPort, LOCK_TIMEOUT_MS);
    // The order matters: nothing is sent without the lock, and the wait runs only after a
    // successful send. The lock is released after the whole expression is evaluated.
    return lock.IsLocked() && SendRequest(code, data, len) && WaitNotBusy();
}

bool CRemoteController::WriteValues(std::uint16_t code, const void* values, int count, int size)
{
    if (count < 0)
        return false;
    // Multiplied in 64 bits, so the limit can be tested before the product is narrowed to int.
    const long long bytes = static_cast<long long>(count) * size;
    if (bytes > INT_MAX)
    {
        ReportRemoteFailure(RemoteFailure::OutOfMemory, "");
        return false;
    }
    const int len = static_cast<int>(bytes);
    if (!ReserveBuffer(len))
        return false;
    if (len > 0)
        std::memcpy(m_pBuffer.get(), values, static_cast<std::size_t>(len));
    // Only the scratch copy is swapped; the caller's values stay as they were.
    if (m_bSwapBytes)
        ReverseUnits(m_pBuffer.get(), count, size);
    return SendCommand(code, m_pBuffer.get(), len);
}

bool CRemoteController::WriteDwords(std::uint16_t code, const std::int32_t* values, int count)
{
    return WriteValues(code, values, count, sizeof *values);
}

bool CRemoteController::WriteWords(std::uint16_t code, const std::uint16_t* values, int count)
{
    return WriteValues(code, values, count, sizeof *values);
}

bool CRemoteController::WaitStatusClear(std::uint32_t bit, std::uint32_t limitMs)
{
    const std::uint64_t start = m_clock.NowMs();
    std::uint32_t pause = FIRST_POLL_PAUSE_MS;
    for (;;)
    {
        // Sleeps before the first read as well: 5 ms once, then 10 ms between reads.
        m_clock.SleepMs(pause);
        pause = POLL_PAUSE_MS;
        if (m_clock.NowMs() - start > limitMs)
            return false;
        const Status status = GetStatus();
        // Tested before the awaited bit, so a device that reports an error fails even if that bit
        // is already clear.
        if (status.word0 == STATUS_FAILED || (status.word1 & m_revision.errorBit))
            return false;
        if (!(status.word1 & bit))
            return true;
    }
}

bool CRemoteController::WaitNotBusy()
{
    return WaitStatusClear(STATUS_BUSY, BUSY_TIMEOUT_MS);
}

bool CRemoteController::WaitCommandDone()
{
    return WaitStatusClear(STATUS_NOT_DONE, DONE_TIMEOUT_MS);
}

bool CRemoteController::Send0004()
{
    CPortLock lock(m_pPort, LOCK_TIMEOUT_MS);
    return lock.IsLocked() && SendRequest(REQUEST_0004);
}

int CRemoteController::ReadStatusBlock(void* buf, int len)
{
    if (len < 0)
        return -1;
    CPortLock lock(m_pPort, LOCK_TIMEOUT_MS);
    if (!lock.IsLocked())
        return -1;
    const int received = m_pPort->ControlIn(REQUEST_STATUS_BLOCK, buf, len);
    if (received < 0)
        return -1;
    // Only the two leading dwords are swapped, and only if all 8 bytes came; anything after them
    // stays in device order.
    if (received >= STATUS_BYTES && m_bSwapBytes)
        ReverseUnits(buf, 2, 4);
    return received;
}

bool CRemoteController::GetDeviceId(std::string& text)
{
    std::string bytes;
    if (!RequestBulkText(REQUEST_DEVICE_ID, bytes))
        return false;
    // Cuts at the first NUL, which may come before the one that ended the transfer. The caller's
    // text changes only on success.
    text = bytes.substr(0, bytes.find('\0'));
    return true;
}

bool CRemoteController::RequestBulkText(std::uint16_t code, std::string& bytes)
{
    CPortLock lock(m_pPort, LOCK_TIMEOUT_MS);
    // One lock spans the request, the wait and the bulk read, so the pieces stay together with
    // their request.
    return lock.IsLocked() && SendRequest(code) && WaitNotBusy() && ReadBulkText(bytes);
}

bool CRemoteController::ReadBulkText(std::string& bytes)
{
    std::array<char, BULK_PIECE_BYTES> piece{};
    std::string text;
    const std::uint64_t begin = m_clock.NowMs();
    std::uint64_t lastPiece = begin;
    // A machine that keeps sending without ever ending its text must not hold the lock for ever.
    while (m_clock.NowMs() - begin <= BULK_TEXT_TIMEOUT_MS)
    {
        const int received = m_pPort->BulkIn(piece.data(), BULK_PIECE_BYTES);
        if (received < 0)
            return false;
        if (received == 0)
        {
            m_clock.SleepMs(POLL_PAUSE_MS);
            // Idle time counts from the last piece received, or from the start if none has come;
            // the loop condition limits the total time separately.
            if (m_clock.NowMs() - lastPiece > BULK_IDLE_TIMEOUT_MS)
                return false;
            continue;
        }
        const auto used = static_cast<std::size_t>(std::min(received, BULK_PIECE_BYTES));
        // Checked before appending, so the collected text never exceeds 65536 bytes.
        if (text.size() + used > BULK_TEXT_LIMIT_BYTES)
            return false;
        text.append(piece.data(), used);
        // Only a NUL at the very end of a piece finishes the text; one in the middle is kept as
        // data and reading goes on.
        if (piece[used - 1] == '\0')
        {
            // Pieces are gathered in a local string until now, so a failure leaves the caller's
            // bytes unchanged.
            bytes += text;
            return true;
        }
        lastPiece = m_clock.NowMs();
    }
    return false;
}

bool CRemoteController::SendFile(const std::string& path, const char* docName)
{
    // Not blocking on open, so a FIFO without a writer cannot hang the caller.
    CFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0)
    {
        ReportRemoteFailure(RemoteFailure::FileOpen, path + ": " + ErrnoText(errno));
        return false;
    }
    struct stat info{};
    // Asks about the open descriptor, not the path, so the file examined is the one that gets sent
    // even if the path is replaced meanwhile.
    if (::fstat(file.Get(), &info) != 0)
    {
        ReportRemoteFailure(RemoteFailure::FileOpen, path + ": " + ErrnoText(errno));
        return false;
    }
    if (!S_ISREG(info.st_mode))
    {
        ReportRemoteFailure(RemoteFailure::FileOpen, path + ": not a regular file");
        return false;
    }
    const int flags = ::fcntl(file.Get(), F_GETFL);
    // Non-blocking mode was needed only for the open; it is cleared before the port reads from the
    // descriptor.
    if (flags >= 0)
        ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK);

    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // Normalising is purely textual: /a/b/../c becomes /a/c without resolving links. If no
    // absolute path can be formed, the path is passed as given.
    const PortFile portFile{file.Get(), error ? path : absolute.lexically_normal().string()};
    return m_pPort->PrintFile(portFile, docName);
}
