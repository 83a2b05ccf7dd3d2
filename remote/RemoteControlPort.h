#pragma once

#include <cstdint>
#include <string>

// An open file handed to a port for printing: read from the descriptor's current position; ports that
// pass the file on by name use its absolute path. The caller keeps the descriptor open and closes it.
struct PortFile
{
    int fd = -1;
    std::string path;
};

// The transport under a controller: one machine opened by its printer name, vendor control transfers,
// bulk data, whole files as raw print jobs, and the lock that serialises request sequences on that
// machine between processes. Every failure is a result; no operation throws.
class IRemoteControlPort
{
public:
    // Opens the machine of the current printer name; true when it is already open.
    virtual bool Open() = 0;
    // Closes the machine and forgets the printer name; the lock stays.
    virtual bool Close() = 0;
    // Asks the machine for its device id; a machine that does not answer is closed.
    virtual bool IsAlive() = 0;
    // IsAlive, else Open.
    virtual bool EnsureOpen() = 0;
    // Sends the file as one raw print job named `docName` (a default name when null).
    virtual bool PrintFile(const PortFile& file, const char* docName) = 0;
    // Vendor request OUT with the 16-bit request code and `len` data bytes (`data` may be null with 0).
    virtual bool ControlOut(std::uint16_t code, const void* data, int len) = 0;
    // Vendor request IN for at most `len` bytes: the bytes received, -1 on failure.
    virtual int ControlIn(std::uint16_t code, void* buf, int len) = 0;
    virtual bool BulkOut(const void* data, int len) = 0;
    // Bulk read of at most `len` bytes: the bytes received (0 when none were ready), -1 on failure.
    virtual int BulkIn(void* buf, int len) = 0;
    // The printer name of the machine; empty after Close.
    virtual const std::string& GetPrinterName() = 0;
    // Takes the machine's lock within `timeoutMs`; re-entrant for the thread that holds it.
    virtual bool Lock(std::uint32_t timeoutMs) = 0;
    // Gives back one hold taken by Lock.
    virtual void Unlock() = 0;

    virtual ~IRemoteControlPort() = default;
};
