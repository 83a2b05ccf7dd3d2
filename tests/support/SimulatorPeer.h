#pragma once

#include "platform/NamedEvent.h"
#include "platform/SharedMemory.h"
#include "remote/SimulatorChannel.h"
#include "tests/support/SharedNameScope.h"
#include "tests/support/StateWait.h"
#include "tests/support/VendorDevice.h"

#include <sys/types.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Sizes of the block the peer lays out: the three buffers follow the room for the output-file path.
struct SimulatorLayout
{
    std::uint16_t pathRoom = 256;
    std::uint16_t controlPacket = 64;
    std::uint16_t controlCapacity = 64;
    std::uint16_t bulkOutCapacity = 64;
    std::uint16_t bulkInCapacity = 64;
};

// A machine simulator for tests: creates the printer's block with the device present, opens the nine
// events and answers requests from the script, in a thread of the test or in a forked process.
//
// The trace lists the requests it saw: "Setup c1 01 0207 0000 :8" (request type, request, value and
// index in hex, then wLength), "Ctl f1 :14" (a control handshake after the setup: the flag byte and
// length it found), "In :8" (a control IN piece it wrote), "BO:n", "BI:n", "File <path>", "Disconnect".
class CSimulatorPeer
{
public:
    explicit CSimulatorPeer(std::string printerName, SimulatorLayout layout = {});
    ~CSimulatorPeer();
    CSimulatorPeer(const CSimulatorPeer&) = delete;
    CSimulatorPeer& operator=(const CSimulatorPeer&) = delete;

    // Script: set before Start -----------------------------------------------------------------------
    std::map<std::uint32_t, std::vector<unsigned char>> vendorReplies; // by ReplyKey(request, value)
    // A controller's replies by the code of its last vendor OUT request: the status read then
    // announces the reply's length (in the host's byte order), and the pending-reply read returns it.
    // Codes not listed fall back to vendorReplies.
    std::map<std::uint16_t, std::vector<unsigned char>> requestReplies;
    std::vector<unsigned char> deviceId;           // the class request's reply, length field included
    std::deque<std::vector<unsigned char>> bulkIn; // pieces of bulk IN; 0 bytes once used up
    std::uint16_t inPiece = 0;  // most bytes of one control IN piece; 0: the buffer's capacity
    int leaveUnanswered = -1;   // the request (counted from 0 over all kinds) it takes but never answers
    int shrinkAt = -1;          // the request at which it shrinks the block to nothing, then answers
    IVendorDevice* device = nullptr; // answers the vendor requests instead of the replies above
    static std::uint32_t ReplyKey(std::uint8_t request, std::uint16_t value) { return (request << 16) | value; }

    // Creates the block (device present) and the events.
    bool Create();
    // Answers in a thread until Stop.
    bool Start();
    void Stop();
    // Creates the block and answers in a forked process, which ends at a Disconnect or after
    // limitMs, and exits with verdict(*this); false when the child did not get ready in time.
    bool StartProcess(const std::function<int(CSimulatorPeer&)>& verdict, std::uint32_t limitMs = STATE_WAIT_MS);
    // The child's exit code, -1 when it did not exit by itself within limitMs (it is then killed).
    int JoinProcess(std::uint32_t limitMs = STATE_WAIT_MS);

    // Changes that a running simulator makes at any time.
    void SetPresent(bool present);
    void SetBusy(bool busy);
    // Resizes the block under every mapping of it; the peer itself touches none of it afterwards.
    bool Resize(std::size_t size);
    std::uint32_t Field32(std::size_t offset) const;
    unsigned char* Block() const { return static_cast<unsigned char*>(m_block.Data()); }

    // Record ---------------------------------------------------------------------------------------
    std::vector<std::string> Trace() const;
    std::string TraceText() const;
    // Waits for the peer (in a thread) to note that line.
    bool AwaitLine(const std::string& line) const;
    // Waits until the peer (in a thread) has looked at every event once since the call: whatever
    // was asked of it before has been answered or noted by then.
    bool AwaitFullLook() const;
    std::vector<unsigned char> ControlOutData() const; // data of the last control OUT, header cut off
    std::vector<unsigned char> ControlOutHeader() const;
    std::vector<unsigned char> BulkOutData() const;

private:
    ipc::CNamedEvent& Event(SimulatorEvent event) { return m_events[static_cast<std::size_t>(event)]; }
    void Run(std::uint32_t limitMs, bool stopAtDisconnect);
    // Answers one request that has come; false for one it leaves unanswered.
    bool Answer(SimulatorEvent request);
    void AnswerControl();
    unsigned char* Buffer(std::size_t offsetField) const;
    void Note(std::string line);

    std::string m_printerName;
    SimulatorLayout m_layout;
    ipc::CSharedMemory m_block;
    std::array<ipc::CNamedEvent, SIMULATOR_EVENT_COUNT> m_events;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<std::uint64_t> m_looks{0}; // passes over every event
    pid_t m_child = -1;
    int m_requests = 0;

    // The control transfer under way.
    std::uint8_t m_setupType = 0;
    std::uint16_t m_lastOutCode = 0;
    std::vector<unsigned char> m_reply;
    std::size_t m_replied = 0;
    std::vector<unsigned char> m_outData;

    mutable std::mutex m_mutex; // guards the record
    std::vector<std::string> m_trace;
    std::vector<unsigned char> m_controlOutData;
    std::vector<unsigned char> m_controlOutHeader;
    std::vector<unsigned char> m_bulkOutData;
};
