#pragma once

#include "platform/Clock.h"

#include <cstdint>
#include <memory>
#include <string>

// The lock that serialises whole device request sequences on one printer between every thread and
// process of this user. Across processes it is an flock on "<folder>/<LockFileName(printer)>"; inside
// a process one record per lock file keeps the owning thread and its depth, so the owner may take the
// lock again (each hold is given back by one Unlock) while other threads wait. A lock file that was
// removed or replaced while unlocked is opened again, so processes always meet on the one file.
//
// A handle is used by one thread at a time. Its holds are the ones taken through it; destroying the
// handle, closing it or opening another printer gives back those still held. A process that dies
// leaves nothing held. A child made by fork without exec cannot use the handles or holds it inherited
// (Lock answers Failed); it opens new handles, which then exclude its parent like any process.

enum class LockResult
{
    Acquired,
    TimedOut, // another thread or process held it for the whole wait
    Failed,   // no lock file open, or the system refused it; Error() tells why
};

class CPrinterLock
{
public:
    explicit CPrinterLock(IClock& clock = SystemClock());
    ~CPrinterLock();
    CPrinterLock(const CPrinterLock&) = delete;
    CPrinterLock& operator=(const CPrinterLock&) = delete;

    // The lock file name of a printer: "printer-" and the name with every byte but letters, digits,
    // '_' and '-' written as %XX, then ".lock"; names that would make it longer than 200 bytes use
    // "printer~" and the SHA-256 of the name in hex instead. No name gives a path outside the folder,
    // and two names never share a file.
    static std::string LockFileName(const std::string& printerName);

    // Opens (creating with mode 0600) the lock file of `printerName` inside `folder`, which should be
    // a private folder (runtime_folder). The holds of a printer opened before are given back first.
    // False for an empty name, a folder that is not a directory, or when the file cannot be opened or is
    // not a regular file of this user (a planted link is never followed).
    bool Open(const std::string& printerName, const std::string& folder);
    // Gives back this handle's holds and forgets the printer.
    void Close();
    bool IsOpen() const { return m_entry != nullptr; }

    // Takes the lock, waiting with the handle's clock up to `timeoutMs` (0 tries once). Immediate for
    // a thread that already holds it through any handle of the same lock file.
    LockResult Lock(std::uint32_t timeoutMs);
    // Gives back one hold taken through this handle; false when it has none or the caller is not the
    // thread holding the lock.
    bool Unlock();

    // Holds taken through this handle and not yet given back.
    int HeldCount() const { return m_held; }
    // The errno of the last Open or Lock that failed.
    int Error() const { return m_error; }

    // Pause between two attempts while the lock is taken by another thread or process.
    static constexpr std::uint32_t POLL_MS = 2;

    struct Entry;

private:
    // Takes the file lock without waiting: 0, EWOULDBLOCK while another process has it, or the error.
    static int TryFileLock(Entry& entry);

    IClock& m_clock;
    // The process's record of open lock files, kept alive while any handle lives.
    std::shared_ptr<void> m_registry;
    std::shared_ptr<Entry> m_entry;
    int m_held = 0;
    int m_error = 0;
};
