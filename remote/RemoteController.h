#pragma once

#include "platform/Clock.h"
#include "remote/RemoteControlPort.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Opaque handle of the window told about device changes by the simulator; 0 for none.
using NotifyWindow = std::uintptr_t;

// The base of every device controller: turns one device request into a fixed sequence of vendor
// control transfers on the current port. It knows the protocol's own requests (status, identification
// with byte order, pending reply), the waits and their limits, the device's byte order, and it holds
// the port lock for each whole request sequence.
//
// Every failure is a result (false, -1, IDENTIFY_FAILED, STATUS_FAILED); nothing throws. One thread
// at a time uses a controller; the port must outlive it.
class CRemoteController
{
public:
    // Requests with a fixed role in the protocol.
    static constexpr std::uint16_t REQUEST_STATUS = 0x0001;        // IN: status words
    static constexpr std::uint16_t REQUEST_IDENTIFY = 0x0002;      // IN: identification, byte-order probe
    static constexpr std::uint16_t REQUEST_PENDING_REPLY = 0x0003; // IN: the reply a request left pending
    static constexpr std::uint16_t REQUEST_0004 = 0x0004;          // OUT, no data, no wait
    static constexpr std::uint16_t REQUEST_STATUS_BLOCK = 0x0100;  // IN without a preceding request
    static constexpr std::uint16_t REQUEST_DEVICE_ID = 0x020C;     // OUT, then the text by bulk IN

    // Bits of status word 1; bits 24-31 are the byte count of the pending reply.
    static constexpr std::uint32_t STATUS_ERROR = 0x10;
    static constexpr std::uint32_t STATUS_NOT_DONE = 0x20;
    static constexpr std::uint32_t STATUS_BUSY = 0x40;
    // Both status words when no status was read.
    static constexpr std::uint32_t STATUS_FAILED = 0xFFFFFFFF;

    // The probe reads back as this value when the device's byte order is the host's.
    static constexpr std::uint16_t BYTE_ORDER_PROBE = 0x1234;
    static constexpr std::uint16_t IDENTIFY_FAILED = 0xFFFF;

    static constexpr std::uint32_t LOCK_TIMEOUT_MS = 10000;
    static constexpr std::uint32_t REPLY_TIMEOUT_MS = 3000;
    static constexpr std::uint32_t DONE_TIMEOUT_MS = 3000;
    static constexpr std::uint32_t BUSY_TIMEOUT_MS = 10000;
    static constexpr std::uint32_t FIRST_POLL_PAUSE_MS = 5;
    static constexpr std::uint32_t POLL_PAUSE_MS = 10;
    // A bulk text that stays without a new piece this long is given up.
    static constexpr std::uint32_t BULK_IDLE_TIMEOUT_MS = 3000;
    // A bulk text not ended within this time, or within this many bytes (its NUL included), fails.
    // A device id is the longest text, and its 16-bit length field bounds it.
    static constexpr std::uint32_t BULK_TEXT_TIMEOUT_MS = 10000;
    static constexpr std::size_t BULK_TEXT_LIMIT_BYTES = 0x10000;

    static constexpr int STATUS_BYTES = 8;
    static constexpr int IDENTIFY_BYTES = 4;
    static constexpr int STRING_REPLY_BYTES = 256;
    static constexpr int BULK_PIECE_BYTES = 2048;
    static constexpr int BUFFER_STEP = 1024;

    struct Status
    {
        std::uint32_t word0;
        std::uint32_t word1;
    };

    // What differs between revisions of the device firmware's status and identification.
    struct Revision
    {
        std::uint16_t identification; // identification word of a device this controller drives
        int statusBytes;              // 8: two status words; 4: one word, taken as status word 1
        std::uint32_t errorBit;       // in status word 1
        bool correctStatus;           // status words follow the device's byte order
        std::uint32_t firstPollPauseMs; // pauses of the reply-length wait
        std::uint32_t pollPauseMs;
    };
    static constexpr Revision CURRENT_REVISION{1, STATUS_BYTES, STATUS_ERROR, true, FIRST_POLL_PAUSE_MS,
                                               POLL_PAUSE_MS};

    explicit CRemoteController(IRemoteControlPort* port, IClock& clock = SystemClock(),
                               const Revision& revision = CURRENT_REVISION);
    virtual ~CRemoteController();
    CRemoteController(const CRemoteController&) = delete;
    CRemoteController& operator=(const CRemoteController&) = delete;

    // Connection operations of the concrete controller.
    virtual int EnumeratePrinters() = 0;
    virtual const std::string& GetPrinterName() = 0;
    virtual const std::string* GetPrinterNameAt(int index) = 0;
    virtual bool Connect(const std::string& printerName) = 0;
    virtual void Disconnect() = 0;
    virtual bool UseSimulator(NotifyWindow notifyWindow) = 0;
    // The device id text, read by bulk IN after request 0x020C.
    virtual bool GetDeviceId(std::string& text);
    // Reads the status block directly under the lock; the bytes read or -1. The two status words at
    // its start are byte-order corrected.
    virtual int ReadStatusBlock(void* buf, int len);

    // Grows the scratch buffer to more than `bytes` in steps of BUFFER_STEP; never shrinks it.
    bool ReserveBuffer(int bytes);
    int BufferSize() const { return m_nBufferSize; }

    // The clock of every wait of this controller; longer waits built on its requests use it too.
    IClock& Clock() const { return m_clock; }

    bool IsSwappingBytes() const { return m_bSwapBytes; }
    std::uint16_t SwapWord(std::uint16_t value) const;
    std::uint32_t SwapDword(std::uint32_t value) const;
    void SwapWords(std::uint16_t* values, int count) const;
    void SwapDwords(std::int32_t* values, int count) const;

    // Status words without taking the lock (the caller holds it).
    Status ReadStatus();
    // Status words under the lock.
    Status GetStatus();
    // Reads the identification word and learns the byte order from the probe; IDENTIFY_FAILED when
    // the read fails.
    std::uint16_t Handshake();
    // Opens the port and keeps it open only for a device of this controller's identification.
    bool Open();
    void Close();
    bool IsDeviceAlive();
    // Bulk OUT without lock or wait.
    bool WriteRaw(const void* data, int len);
    // Control OUT without lock or wait.
    bool SendRequest(std::uint16_t code, const void* data = nullptr, int len = 0);

    // The announced length of the pending reply (1-255), -1 on error or after REPLY_TIMEOUT_MS.
    int WaitReplyLength();
    // WaitReplyLength, then reads at most `len` bytes of the reply: the bytes read, -1 on failure.
    int ReadPendingReply(void* buf, int len);
    // Request and reply under the lock: true only when exactly `len` bytes came.
    bool ReadBytes(std::uint16_t code, void* buf, int len);
    // Request and reply under the lock: the bytes read (at most `len`), -1 on failure.
    int ReadReply(std::uint16_t code, void* buf, int len);
    bool ReadDwords(std::uint16_t code, std::int32_t* values, int count);
    bool ReadWords(std::uint16_t code, std::uint16_t* values, int count);
    // A reply of up to STRING_REPLY_BYTES taken as text up to its first NUL; false without a byte.
    bool ReadString(std::uint16_t code, std::string& text);

    // Request with its payload under the lock, then waits until the device is not busy.
    bool SendCommand(std::uint16_t code, const void* data = nullptr, int len = 0);
    // SendCommand of values in the device's byte order, built in the scratch buffer.
    bool WriteDwords(std::uint16_t code, const std::int32_t* values, int count);
    bool WriteWords(std::uint16_t code, const std::uint16_t* values, int count);

    // Waits, under re-taken locks, for the busy bit to clear (BUSY_TIMEOUT_MS).
    bool WaitNotBusy();
    // Waits, under re-taken locks, for the command-not-done bit to clear (DONE_TIMEOUT_MS).
    bool WaitCommandDone();

    // Request 0x0004 under the lock, without waiting.
    bool Send0004();

    // General device requests, named after their request codes (RemoteControllerRequests.cpp).
    bool GetString0101(std::string& text, int n); // 0x0101 + n, n 0..254
    bool GetString0200(std::string& text);
    bool GetString0202(std::string& text);
    bool GetString0211(std::string& text);
    bool Get0207(int* value);
    bool Get0230(int* value);
    bool Get023A(int* value);
    int Get02A3(); // the value, -1 on failure
    int Get02A4();
    int Get02A5();
    bool Get0248(int* a, int* b); // read directly, without a request
    bool Get02C3(std::uint16_t* a, std::uint16_t* b);
    bool Get02C8(std::uint16_t* a, std::uint16_t* b);
    bool Set023F(int value);
    bool Set0240(int value);
    bool Set0241(int value);
    bool Set0275(int value);
    bool Set0258(int value); // clamped to 0..255
    bool Set029A(int value); // the low byte
    bool Send0270(bool flag); // 0x0271 when the flag is clear
    bool Send0272();
    bool Send0273();
    bool Send0274();
    bool Send029B();
    bool Send02C4();
    bool Send02E6();
    bool Send0276Value2();
    bool Send0276Value3();
    bool Send0276Value255();
    bool Set0279(int value); // bare control OUT: no lock, no wait
    bool Set0290(int a, int b, int c);
    // Appends the bulk text, its NUL included, to `bytes`.
    bool GetString02C0(std::string& bytes);

    // Sends a file to the machine as one print job; no lock is taken. A file that cannot be opened is
    // reported to the user.
    bool SendFile(const std::string& path, const char* docName);

protected:
    // Request `code` under the lock, waits until the device is not busy, then reads its bulk text.
    bool RequestBulkText(std::uint16_t code, std::string& bytes);
    // After a request that answers with text by bulk IN (lock held, device not busy): appends the
    // pieces, NUL included, until a piece ends with NUL. False, with nothing appended, when a read
    // fails, no piece comes for BULK_IDLE_TIMEOUT_MS, or the text outgrows BULK_TEXT_LIMIT_BYTES or
    // BULK_TEXT_TIMEOUT_MS.
    bool ReadBulkText(std::string& bytes);

    IRemoteControlPort* m_pPort;

private:
    bool WaitStatusClear(std::uint32_t bit, std::uint32_t limitMs);
    bool WriteValues(std::uint16_t code, const void* values, int count, int size);

    bool m_bSwapBytes = false;
    std::unique_ptr<std::uint8_t[]> m_pBuffer;
    int m_nBufferSize = 0;
    IClock& m_clock;
    Revision m_revision;
};
