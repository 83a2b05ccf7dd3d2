#pragma once

#include "remote/RemoteControlPort.h"
#include "platform/VirtualClock.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

// A machine scripted at the port: it answers status, identification, pending-reply, direct and bulk
// reads from the script below and records every call in order.
//
// The trace lists the calls separated by blanks: "L" lock taken, "L!" lock refused, "U" unlock,
// "O0207" control OUT, "I0001:8" control IN with the length asked, "BO:n" bulk OUT, "BI" bulk IN,
// "Open", "Close", "Alive", "Print".
class CFakeRemotePort final : public IRemoteControlPort
{
public:
    explicit CFakeRemotePort(CVirtualClock& clock) : m_clock(clock) {}

    // Script --------------------------------------------------------------------------------------
    bool bigEndian = false;        // the device's byte order for the probe and the status words
    std::uint16_t identification = 1;
    int statusBytes = 8;           // 4: one status word (status word 1 only)
    std::deque<std::uint32_t> statuses; // status word 1 of each status read, in turn
    std::uint32_t idleStatus = 0;  // status word 1 once the script is used up
    std::uint32_t statusWord0 = 0;
    std::deque<std::vector<std::uint8_t>> replies; // pending replies, in turn
    std::map<std::uint16_t, std::vector<std::uint8_t>> directReplies; // other IN requests
    std::deque<std::vector<std::uint8_t>> bulkPieces; // bulk IN answers; 0 bytes once used up
    // Answered to that many further bulk INs once bulkPieces is used up: a machine that keeps
    // sending (the count only bounds a test whose reader never stops).
    std::vector<std::uint8_t> repeatedBulkPiece;
    int repeatedBulkPieces = 0;
    std::set<std::uint16_t> failOut, failIn;
    bool failBulkIn = false;
    int failLockFrom = 0;          // the k-th Lock and every later one is refused (0: never)
    bool openResult = true;
    std::uint64_t transferMs = 0;  // virtual time each transfer takes

    // Announces `reply` after `polls` status reads without a reply, and queues it.
    void QueueReply(const std::vector<std::uint8_t>& reply, int polls = 0, std::uint32_t bits = 0);
    // `polls` status reads with `bits` in status word 1.
    void QueueStatus(std::uint32_t bits, int polls);
    // `value` as the device sends it.
    std::vector<std::uint8_t> Dword(std::uint32_t value) const;

    // Record --------------------------------------------------------------------------------------
    std::string Trace() const;
    std::vector<std::string> trace;
    std::vector<std::vector<std::uint8_t>> outPayloads; // data of each control OUT
    std::vector<std::uint32_t> lockTimeouts;
    int lockDepth = 0;
    bool unbalanced = false;       // an Unlock without a hold
    std::string printedContent, printedPath, printedDocName;

    // IRemoteControlPort --------------------------------------------------------------------------
    bool Open() override;
    bool Close() override;
    bool IsAlive() override;
    bool EnsureOpen() override { return IsAlive() || Open(); }
    bool PrintFile(const PortFile& file, const char* docName) override;
    bool ControlOut(std::uint16_t code, const void* data, int len) override;
    int ControlIn(std::uint16_t code, void* buf, int len) override;
    bool BulkOut(const void* data, int len) override;
    int BulkIn(void* buf, int len) override;
    const std::string& GetPrinterName() override { return printerName; }
    bool Lock(std::uint32_t timeoutMs) override;
    void Unlock() override;

    std::string printerName = "Test printer";
    bool isOpen = false;

private:
    int Answer(const std::vector<std::uint8_t>& bytes, void* buf, int len);

    CVirtualClock& m_clock;
    int m_locks = 0;
};
