/*
 * Plays the device side of a shared-memory USB link, in a thread of the test or in a forked child.
 * Create lays out the block and its events; Run then looks at the request events in turn, lets
 * Answer handle each one and signals the matching acknowledgement. A control transfer takes
 * several requests: a setup fixes its direction and prepares any reply, and later requests move
 * the data in pieces. Replies come from an attached device or from scripted tables, and each step
 * leaves a trace line that the test can wait for or compare.
 */
#include "tests/support/SimulatorPeer.h"

#include "platform/SharedName.h"
#include "remote/RemoteController.h"
#include "tests/support/TraceText.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace block = simulator_block;

namespace {

constexpr SimulatorEvent kRequests[] = {SimulatorEvent::ControlRequest, SimulatorEvent::BulkOutRequest,
                                        SimulatorEvent::BulkInRequest, SimulatorEvent::OutputFileRequest};
constexpr std::uint8_t kDirectionIn = 0x80;
constexpr std::uint8_t kClassRequest = 0x21; // class request to the interface, without the direction
constexpr std::uint8_t kVendorRequest = 0x41; // vendor request to the interface, without the direction

SimulatorEvent AcknowledgeOf(SimulatorEvent request)
{
    // Relies on SimulatorEvent listing each acknowledgement directly after its request.
    return static_cast<SimulatorEvent>(static_cast<int>(request) + 1);
}

std::uint64_t NowMs()
{
    using namespace std::chrono;
    // The steady clock keeps time limits unaffected by changes to the system time.
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string Format(const char* format, auto... values)
{
    // Longer lines are cut at 95 characters.
    char text[96];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

} // namespace

CSimulatorPeer::CSimulatorPeer(std::string printerName, SimulatorLayout layout)
    : m_printerName(std::move(printerName)), m_layout(layout)
{
}

CSimulatorPeer::~CSimulatorPeer()
{
    // The thread uses this object's members, so it has to be joined before they are destroyed.
    Stop();
    if (m_child > 0)
        JoinProcess(0);
}

bool CSimulatorPeer::Create()
{
    // The path area comes first, then three buffers, each a header of BUFFER_DATA bytes followed
    // by its capacity. The block stores their offsets in 16 bits, so the layout must keep every
    // buffer's start below 65536.
    const std::size_t control = block::OUTPUT_PATH + m_layout.pathRoom;
    const std::size_t bulkOut = control + block::BUFFER_DATA + m_layout.controlCapacity;
    const std::size_t bulkIn = bulkOut + block::BUFFER_DATA + m_layout.bulkOutCapacity;
    const std::size_t size = bulkIn + block::BUFFER_DATA + m_layout.bulkInCapacity;
    if (m_block.Create(FormatMappingName(m_printerName), size) != ipc::IpcStatus::Ok)
        return false;
    for (std::size_t i = 0; i < SIMULATOR_EVENT_COUNT; ++i) {
        // A simulator starts afresh: whatever an earlier session left set is stale.
        if (m_events[i].CreateOrOpen(SimulatorEventName(static_cast<SimulatorEvent>(i))) != ipc::IpcStatus::Ok ||
            !m_events[i].Reset())
            return false;
    }
    unsigned char* b = Block();
    const auto layBuffer = [b](std::size_t field, std::size_t offset, std::uint16_t packet, std::uint16_t capacity) {
        block::Put16(b, field, static_cast<std::uint16_t>(offset));
        block::Put16(b + offset, block::BUFFER_PACKET_SIZE, packet);
        block::Put16(b + offset, block::BUFFER_CAPACITY, capacity);
    };
    layBuffer(block::CONTROL_BUFFER, control, m_layout.controlPacket, m_layout.controlCapacity);
    layBuffer(block::BULK_OUT_BUFFER, bulkOut, 64, m_layout.bulkOutCapacity);
    layBuffer(block::BULK_IN_BUFFER, bulkIn, 64, m_layout.bulkInCapacity);
    // Set last, so a host that sees the device present finds the buffers already described.
    SetPresent(true);
    return true;
}

bool CSimulatorPeer::Start()
{
    // A block made by an earlier Create call is kept, so a test can prepare it before the thread
    // runs.
    if (!m_block.IsOpen() && !Create())
        return false;
    // Cleared before the thread starts, since a previous Stop leaves it set and Run would return
    // at once.
    m_stop = false;
    m_thread = std::thread([this] { Run(0, false); });
    return true;
}

void CSimulatorPeer::Stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

bool CSimulatorPeer::StartProcess(const std::function<int(CSimulatorPeer&)>& verdict, std::uint32_t limitMs)
{
    // The child reports through this pipe whether its block exists, so the caller does not go on
    // before the host can find it.
    int ready[2];
    if (pipe(ready) != 0)
        return false;
    m_child = fork();
    if (m_child == 0) {
        close(ready[0]);
        const bool created = Create();
        const char answer = created ? 'r' : 'f';
        const bool told = write(ready[1], &answer, 1) == 1;
        close(ready[1]);
        // _exit skips the exit handlers and static destructors the child inherited from the test
        // process.
        if (!created || !told)
            _exit(100);
        Run(limitMs, true);
        // The verdict runs in the child because the trace and received data exist only in its copy
        // of this object; the parent gets just the exit code.
        const int code = verdict(*this);
        // Closed by hand, as _exit runs no destructors.
        m_block.Close();
        _exit(code);
    }
    // The parent must drop its own write end; otherwise a child that dies without answering would
    // not end the read and the wait would last the full limit.
    close(ready[1]);
    char answer = 0;
    pollfd p = {ready[0], POLLIN, 0};
    // Fails when the fork failed, the limit passed, the pipe closed early or the child answered
    // 'f'. A child that was forked stays in m_child for JoinProcess or the destructor.
    const bool started = m_child > 0 && poll(&p, 1, static_cast<int>(limitMs)) == 1 &&
                         read(ready[0], &answer, 1) == 1 && answer == 'r';
    close(ready[0]);
    return started;
}

int CSimulatorPeer::JoinProcess(std::uint32_t limitMs)
{
    if (m_child <= 0)
        return -1;
    const std::uint64_t end = NowMs() + limitMs;
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(m_child, &status, WNOHANG)) == 0 && NowMs() < end)
        usleep(2000);
    // Still running at the limit: it is killed, and the second waitpid collects it so no zombie
    // remains.
    if (done == 0) {
        kill(m_child, SIGKILL);
        waitpid(m_child, &status, 0);
    }
    // Forgetting the id keeps a later call or the destructor from signalling a process that has
    // since been given the same number.
    m_child = -1;
    // A child that was killed here or ended by a signal gives -1, which an exit code, being 0 to
    // 255, cannot be.
    return done == 0 || !WIFEXITED(status) ? -1 : WEXITSTATUS(status);
}

void CSimulatorPeer::SetPresent(bool present)
{
    block::StoreFlags(Block(), block::PRESENT_FLAGS, present ? block::DEVICE_PRESENT_BIT : 0);
}

void CSimulatorPeer::SetBusy(bool busy)
{
    block::StoreFlags(Block(), block::BUSY_FLAGS, busy ? block::BULK_OUT_BUSY_BIT : 0);
}

bool CSimulatorPeer::Resize(std::size_t size)
{
    const std::string name = ipc::PosixName(ipc::ObjectKind::Memory, FormatMappingName(m_printerName));
    // Opened anew by name, so the size changes beneath mappings that already exist, the host's
    // included.
    const int fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool resized = ftruncate(fd, static_cast<off_t>(size)) == 0;
    close(fd);
    return resized;
}

std::uint32_t CSimulatorPeer::Field32(std::size_t offset) const
{
    return block::Get32(Block(), offset);
}

void CSimulatorPeer::Run(std::uint32_t limitMs, bool stopAtDisconnect)
{
    // Has meaning only with a nonzero limit; 0 lets the loop run until Stop or, if asked for, a
    // disconnect.
    const std::uint64_t end = NowMs() + limitMs;
    while (!m_stop && (limitMs == 0 || NowMs() < end)) {
        for (const SimulatorEvent request : kRequests) {
            if (Event(request).Wait(0) != ipc::WaitResult::Signalled)
                continue;
            // Reset before answering, so a request signalled during the answer stays set for the
            // next pass. The acknowledgement follows the answer, when the block already holds the
            // result.
            Event(request).Reset();
            if (Answer(request))
                Event(AcknowledgeOf(request)).Set();
        }
        // Looked at after the requests, so those found set in the same pass are answered before
        // the peer leaves.
        if (Event(SimulatorEvent::Disconnect).Wait(0) == ipc::WaitResult::Signalled) {
            Event(SimulatorEvent::Disconnect).Reset();
            Note("Disconnect");
            if (stopAtDisconnect)
                return;
        }
        // Counts completed passes, which AwaitFullLook relies on.
        ++m_looks;
        // Pauses between passes; a control request ends the pause early and is left set for the
        // next pass to handle.
        Event(SimulatorEvent::ControlRequest).Wait(1);
    }
}

unsigned char* CSimulatorPeer::Buffer(std::size_t offsetField) const
{
    return Block() + block::Get16(Block(), offsetField);
}

bool CSimulatorPeer::Answer(SimulatorEvent request)
{
    // Requests of all kinds share one count from 0, so shrinkAt = 2 acts on the third. That
    // request is acknowledged without being carried out.
    if (m_requests == shrinkAt) {
        ++m_requests;
        Note(Resize(0) ? "Shrunk" : "Shrink failed");
        return true;
    }
    // The chosen request is used up and counted but gets neither an answer nor an acknowledgement,
    // which lets a test see the host time out.
    if (m_requests++ == leaveUnanswered)
        return false;
    switch (request) {
    case SimulatorEvent::ControlRequest:
        AnswerControl();
        break;
    case SimulatorEvent::BulkOutRequest: {
        const unsigned char* out = Buffer(block::BULK_OUT_BUFFER);
        const std::uint16_t length = block::Get16(out, block::BUFFER_LENGTH);
        {
            // The lock ends with this inner block because Note takes the same mutex.
            std::lock_guard lock(m_mutex);
            m_bulkOutData.insert(m_bulkOutData.end(), out + block::BUFFER_DATA, out + block::BUFFER_DATA + length);
        }
        Note(Format("BO:%u", length));
        break;
    }
    case SimulatorEvent::BulkInRequest: {
        unsigned char* in = Buffer(block::BULK_IN_BUFFER);
        std::vector<unsigned char> piece;
        // With the script used up the host still gets an answer, a piece of length 0.
        if (!bulkIn.empty()) {
            piece = std::move(bulkIn.front());
            bulkIn.pop_front();
        }
        // What exceeds the buffer is dropped, not kept for the next request.
        piece.resize(std::min<std::size_t>(piece.size(), m_layout.bulkInCapacity));
        std::copy(piece.begin(), piece.end(), in + block::BUFFER_DATA);
        block::Put16(in, block::BUFFER_LENGTH, static_cast<std::uint16_t>(piece.size()));
        in[block::BUFFER_FLAG] = 1;
        Note(Format("BI:%zu", piece.size()));
        break;
    }
    default: {
        const char* path = reinterpret_cast<const char*>(Block() + block::OUTPUT_PATH);
        // The search for the terminator stops at the end of the path area, so an unterminated path
        // cannot run into the control buffer.
        Note("File " + std::string(path, strnlen(path, m_layout.pathRoom)));
        break;
    }
    }
    return true;
}

void CSimulatorPeer::AnswerControl()
{
    unsigned char* b = Block();
    // A setup starts a new transfer: data collected or still unsent from the one before is
    // discarded.
    if (b[block::SETUP_PENDING] == 1) {
        m_setupType = b[block::REQUEST_TYPE];
        const std::uint8_t request = b[block::REQUEST];
        const std::uint16_t value = block::Get16(b, block::VALUE);
        const std::uint16_t length = block::Get16(b, block::LENGTH);
        Note(Format("Setup %02x %02x %04x %04x :%u", m_setupType, request, value, block::Get16(b, block::INDEX),
                    length));
        m_outData.clear();
        m_replied = 0;
        m_reply.clear();
        if (m_setupType & kDirectionIn) {
            // A scripted reply belongs to the code of the last OUT request, which the host sends
            // before it asks for status and data.
            const auto scripted = requestReplies.find(m_lastOutCode);
            // The order decides: an attached device answers the vendor reads, so the scripted
            // tables serve those only without one. A read that matches nothing gets an empty
            // reply.
            if (device && (m_setupType & ~kDirectionIn) == kVendorRequest) {
                m_reply = device->VendorIn(value, length).value_or(std::vector<unsigned char>());
            } else if ((m_setupType & ~kDirectionIn) == kClassRequest) {
                m_reply = deviceId;
            } else if (scripted != requestReplies.end() && value == CRemoteController::REQUEST_STATUS) {
                // Mimics a status reply whose second word carries the waiting size in its top
                // byte: 5 bytes give 0x05000000.
                const std::uint32_t words[2] = {0, static_cast<std::uint32_t>(scripted->second.size()) << 24};
                m_reply.assign(reinterpret_cast<const unsigned char*>(words),
                               reinterpret_cast<const unsigned char*>(words) + sizeof words);
            } else if (scripted != requestReplies.end() && value == CRemoteController::REQUEST_PENDING_REPLY) {
                m_reply = scripted->second;
            } else if (const auto found = vendorReplies.find(ReplyKey(request, value)); found != vendorReplies.end()) {
                m_reply = found->second;
            }
            // The host's requested length caps the reply whatever its source.
            m_reply.resize(std::min<std::size_t>(m_reply.size(), length));
        } else if ((m_setupType & ~kDirectionIn) != kClassRequest) {
            // Kept for two uses: choosing the scripted reply of later reads and telling the device
            // which code the finished data belongs to.
            m_lastOutCode = value;
        }
        return;
    }

    unsigned char* control = Buffer(block::CONTROL_BUFFER);
    const std::uint8_t flag = control[block::BUFFER_FLAG];
    const std::uint16_t length = block::Get16(control, block::BUFFER_LENGTH);
    if ((m_setupType & kDirectionIn) && flag == 0) {
        // inPiece makes the peer send less than the buffer holds. A 10-byte reply with inPiece 4
        // goes out as 4, 4 and 2, and a further request gets 0.
        const std::size_t most = inPiece != 0 ? inPiece : m_layout.controlCapacity;
        const std::size_t piece = std::min(most, m_reply.size() - m_replied);
        std::copy_n(m_reply.begin() + static_cast<std::ptrdiff_t>(m_replied), piece, control + block::BUFFER_DATA);
        block::Put16(control, block::BUFFER_LENGTH, static_cast<std::uint16_t>(piece));
        m_replied += piece;
        Note(Format("In :%zu", piece));
        return;
    }
    Note(Format("Ctl f%u :%u", flag, length));
    if (m_setupType & kDirectionIn)
        return;
    // Flag 1 brings one more piece of OUT data; another value ends the transfer and hands over
    // what was collected.
    if (flag == 1) {
        m_outData.insert(m_outData.end(), control + block::BUFFER_DATA, control + block::BUFFER_DATA + length);
        return;
    }
    std::lock_guard lock(m_mutex);
    // The first four bytes are kept apart as a header and the device gets the rest; shorter data
    // is all header.
    const auto header = static_cast<std::ptrdiff_t>(std::min<std::size_t>(4, m_outData.size()));
    m_controlOutHeader.assign(m_outData.begin(), m_outData.begin() + header);
    m_controlOutData.assign(m_outData.begin() + header, m_outData.end());
    if (device && m_setupType == kVendorRequest)
        device->VendorOut(m_lastOutCode, m_controlOutData);
}

void CSimulatorPeer::Note(std::string line)
{
    std::lock_guard lock(m_mutex);
    m_trace.push_back(std::move(line));
}

std::vector<std::string> CSimulatorPeer::Trace() const
{
    // Returns a copy, so the caller can search it while the peer goes on adding lines.
    std::lock_guard lock(m_mutex);
    return m_trace;
}

bool CSimulatorPeer::AwaitLine(const std::string& line) const
{
    return PollUntil([&] {
        const auto trace = Trace();
        // The whole line must match, and lines noted before the call count too.
        return std::find(trace.begin(), trace.end(), line) != trace.end();
    });
}

bool CSimulatorPeer::AwaitFullLook() const
{
    // The pass under way may have looked at some events already; the one after it looks at all.
    const std::uint64_t from = m_looks.load();
    // If 7 passes are complete, the eighth may be half done; reaching 9 proves that one pass began
    // after this call.
    return PollUntil([&] { return m_looks.load() >= from + 2; });
}

std::string CSimulatorPeer::TraceText() const
{
    return JoinTrace(Trace(), " | ");
}

std::vector<unsigned char> CSimulatorPeer::ControlOutData() const
{
    // Holds the last finished OUT transfer without its header; pieces of a transfer still under
    // way do not show.
    std::lock_guard lock(m_mutex);
    return m_controlOutData;
}

std::vector<unsigned char> CSimulatorPeer::ControlOutHeader() const
{
    std::lock_guard lock(m_mutex);
    return m_controlOutHeader;
}

std::vector<unsigned char> CSimulatorPeer::BulkOutData() const
{
    // Joins the data of successive bulk requests, so the boundaries between them show only in the
    // trace.
    std::lock_guard lock(m_mutex);
    return m_bulkOutData;
}
