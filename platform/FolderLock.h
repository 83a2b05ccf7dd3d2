#pragma once

#include <cstdint>
#include <string>

// An advisory lock on a folder shared by every process of the program: an exclusive flock on the
// lock file "<folder>/.lock" (created when missing, never removed), taken when the lock is made and
// given back when it is destroyed. The thread that holds it may take it again (nested holds share
// the one flock); other threads and processes wait up to the given time, never longer. A process
// that dies gives it back. On a file system without locks the holder goes on unlocked. A child made
// by fork while the lock is held shares the parent's hold until it exits; its own locks wait for it.
enum class FolderLockState
{
    Held,
    Unsupported, // the file system has no locks; nothing is held, the caller goes on without
    TimedOut,    // another thread or process held it for the whole wait
    Failed,      // the lock file could not be opened; Error() tells why
};

class CFolderLock
{
public:
    static constexpr const char* FILE_NAME = ".lock";
    // Long enough for any save another copy runs, short enough that a stuck one never hangs us.
    static constexpr std::uint32_t DEFAULT_WAIT_MS = 10000;
    // Pause between two attempts while another process holds it.
    static constexpr std::uint32_t POLL_MS = 2;

    explicit CFolderLock(const std::string& folder, std::uint32_t waitMs = DEFAULT_WAIT_MS);
    ~CFolderLock();
    CFolderLock(const CFolderLock&) = delete;
    CFolderLock& operator=(const CFolderLock&) = delete;

    // How the lock was taken; Release does not change it.
    FolderLockState State() const { return m_state; }
    // True when nothing else of the program works in the folder now: held, or locks are unknown there.
    bool MayProceed() const { return m_state == FolderLockState::Held || m_state == FolderLockState::Unsupported; }
    // True when the thread held the lock already when this hold was taken.
    bool Nested() const { return m_nested; }
    // The errno that made the lock Failed, Unsupported or TimedOut.
    int Error() const { return m_error; }
    // Gives the hold back before the lock is destroyed.
    void Release();

    struct Record;

private:
    FolderLockState m_state = FolderLockState::Failed;
    int m_error = 0;
    bool m_nested = false;
    Record* m_record = nullptr;
};
