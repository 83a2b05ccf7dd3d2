/*
 * Plays the machine's end of a remote port, without hardware or real waiting. Calls are noted in
 * trace and answered from the script: status reads take the next entry of statuses, pending-reply
 * reads the next of replies, bulk reads the next of bulkPieces. QueueReply ties the first two
 * together, since a status word carries the length of the reply waiting behind it. Control
 * transfers, bulk reads and refused locks advance the virtual clock, so timeouts measured on it
 * pass at once.
 */
#include "tests/support/FakeRemotePort.h"

#include "tests/support/TraceText.h"

#include <algorithm>
#include <cstring>

#include <unistd.h>

// The announcing status word holds the reply's size in its top byte: 8 bytes after 2 polls with
// bits 0x1 queue 0x1, 0x1, 0x08000001. The size is ORed in, so bits must leave the top byte clear
// and a reply must stay below 256 bytes.
void CFakeRemotePort::QueueReply(const std::vector<std::uint8_t>& reply, int polls, std::uint32_t bits)
{
    QueueStatus(bits, polls);
    statuses.push_back(bits | static_cast<std::uint32_t>(reply.size()) << 24);
    replies.push_back(reply);
}

void CFakeRemotePort::QueueStatus(std::uint32_t bits, int polls)
{
    statuses.insert(statuses.end(), static_cast<std::size_t>(polls), bits);
}

std::vector<std::uint8_t> CFakeRemotePort::Dword(std::uint32_t value) const
{
    std::vector<std::uint8_t> bytes;
    AppendDeviceUnit(bytes, value, 4, bigEndian);
    return bytes;
}

std::string CFakeRemotePort::Trace() const
{
    return JoinTrace(trace);
}

bool CFakeRemotePort::Open()
{
    trace.push_back("Open");
    isOpen = openResult;
    return openResult;
}

bool CFakeRemotePort::Close()
{
    trace.push_back("Close");
    isOpen = false;
    return true;
}

bool CFakeRemotePort::IsAlive()
{
    trace.push_back("Alive");
    return isOpen;
}

bool CFakeRemotePort::PrintFile(const PortFile& file, const char* docName)
{
    trace.push_back("Print");
    char piece[256];
    ssize_t n;
    // Reads from the descriptor's current position and leaves it open. The loop ends with n at 0
    // on end of file and at -1 on a read error, which is what the result reports.
    while ((n = ::read(file.fd, piece, sizeof piece)) > 0)
        printedContent.append(piece, static_cast<std::size_t>(n));
    printedPath = file.path;
    printedDocName = docName ? docName : "(null)";
    return n == 0;
}

bool CFakeRemotePort::ControlOut(std::uint16_t code, const void* data, int len)
{
    m_clock.Advance(transferMs);
    trace.push_back(TraceCode('O', code));
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The payload is recorded even when the code is scripted to fail; a length of zero or less
    // records an empty one.
    outPayloads.emplace_back(bytes, bytes + (len > 0 ? len : 0));
    return !failOut.count(code);
}

int CFakeRemotePort::Answer(const std::vector<std::uint8_t>& bytes, void* buf, int len)
{
    // A reply longer than the buffer is cut, and the rest is lost because callers have already
    // taken the entry off its queue.
    const int n = std::min(len, static_cast<int>(bytes.size()));
    if (n > 0)
        std::memcpy(buf, bytes.data(), static_cast<std::size_t>(n));
    return n;
}

int CFakeRemotePort::ControlIn(std::uint16_t code, void* buf, int len)
{
    m_clock.Advance(transferMs);
    trace.push_back(TraceCode('I', code) + ":" + std::to_string(len));
    if (failIn.count(code))
        return -1;
    switch (code)
    {
    case 0x0001: {
        // Each status read uses up one scripted word, whatever length was asked; after the last
        // one idleStatus repeats without end.
        const std::uint32_t word1 = statuses.empty() ? idleStatus : statuses.front();
        if (!statuses.empty())
            statuses.pop_front();
        std::vector<std::uint8_t> bytes = statusBytes == 8 ? Dword(statusWord0) : Dword(word1);
        if (statusBytes == 8)
        {
            const std::vector<std::uint8_t> second = Dword(word1);
            bytes.insert(bytes.end(), second.begin(), second.end());
        }
        return Answer(bytes, buf, len);
    }
    case 0x0002: {
        // The identification word always comes low byte first; the probe in the device's order.
        std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(identification),
                                        static_cast<std::uint8_t>(identification >> 8), 0x34, 0x12};
        // The probe goes out as 34 12 from a little-endian device and as 12 34 from a big-endian
        // one.
        if (bigEndian)
            std::swap(bytes[2], bytes[3]);
        return Answer(bytes, buf, len);
    }
    case 0x0003: {
        if (replies.empty())
            return -1;
        const std::vector<std::uint8_t> reply = replies.front();
        replies.pop_front();
        return Answer(reply, buf, len);
    }
    default: {
        const auto found = directReplies.find(code);
        return found == directReplies.end() ? -1 : Answer(found->second, buf, len);
    }
    }
}

bool CFakeRemotePort::BulkOut(const void*, int len)
{
    trace.push_back("BO:" + std::to_string(len));
    return true;
}

int CFakeRemotePort::BulkIn(void* buf, int len)
{
    m_clock.Advance(transferMs);
    trace.push_back("BI");
    if (failBulkIn)
        return -1;
    // Scripted pieces go first, then the repeated piece until its count reaches zero, then empty
    // reads.
    if (bulkPieces.empty() && repeatedBulkPieces > 0)
    {
        --repeatedBulkPieces;
        return Answer(repeatedBulkPiece, buf, len);
    }
    if (bulkPieces.empty())
        return 0;
    const std::vector<std::uint8_t> piece = bulkPieces.front();
    bulkPieces.pop_front();
    return Answer(piece, buf, len);
}

bool CFakeRemotePort::Lock(std::uint32_t timeoutMs)
{
    lockTimeouts.push_back(timeoutMs);
    ++m_locks;
    // Refused attempts count too: with failLockFrom at 3, two locks succeed and the third and all
    // later ones fail. A refusal leaves lockDepth alone, so it must not be paired with an Unlock.
    if (failLockFrom > 0 && m_locks >= failLockFrom)
    {
        m_clock.Advance(timeoutMs); // refused after waiting the whole time
        trace.push_back("L!");
        return false;
    }
    ++lockDepth;
    trace.push_back("L");
    return true;
}

void CFakeRemotePort::Unlock()
{
    trace.push_back("U");
    // The flag stays set once raised, so a later Lock that brings the depth back to zero does not
    // hide the extra Unlock.
    if (--lockDepth < 0)
        unbalanced = true;
}
