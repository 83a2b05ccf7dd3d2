#pragma once

#include <cstdint>
#include <string>

// An advisory lock on a folder shared by every process of the program: an exclusive flock on the
// lock file "<folder>/.lock" (created when missing, never removed), taken when the lock is made and
// given back when it is destroyed. The thread that holds it may take it again (nested holds share
// the one hold); other threads and processes wait up to the given time, never longer. A process
// that dies gives it back. With flock, a child made by fork while the lock is held shares the
// parent's hold until it exits; its own locks wait for it. With an owner record (below), the
// child's own locks wait for the parent, and the hold ends when the parent gives it back.
//
// Where the file system has no flock (network mounts without a lock service, some FUSE mounts),
// the hold is the owner record "<folder>/.lock-owner", made with O_EXCL and naming the host, the
// boot and the process (with its start time) that holds it, and when. A record whose process is gone (same
// host and boot, the process no longer running), whose host booted since, or whose writer died
// before it was whole, is taken over; so is one of another host that is older than any hold lasts.
// Takers take turns by a take-over record "<folder>/.lock-takeover", so that a record is moved
// only while it is still the one judged dead.
enum class FolderLockState
{
    Held,
    Unsupported, // neither flock nor an owner record can be had (the folder is read-only): nothing
                 // is held, and since nothing can be written there either the caller may go on
    TimedOut,    // another thread or process held it for the whole wait
    Failed,      // the lock could not be taken; Error() tells why, Culprit() what is in the way
};

class CFolderLock
{
public:
    static constexpr const char* FILE_NAME = ".lock";
    static constexpr const char* OWNER_FILE_NAME = ".lock-owner";
    // Held, without flock, by the one process that takes a dead holder's owner record over.
    static constexpr const char* TAKE_OVER_FILE_NAME = ".lock-takeover";
    // Long enough for any save another copy runs, short enough that a stuck one never hangs us.
    static constexpr std::uint32_t DEFAULT_WAIT_MS = 10000;
    // Pause between two attempts while another process holds it.
    static constexpr std::uint32_t POLL_MS = 2;
    // An owner record that stays unreadable this long was left by a writer that died writing it.
    static constexpr std::uint32_t UNREADABLE_RECORD_MS = 1000;
    // A hold of another host older than this is one whose process died: no load or save lasts it.
    static constexpr std::int64_t FOREIGN_HOLD_SECONDS = 600;

    explicit CFolderLock(const std::string& folder, std::uint32_t waitMs = DEFAULT_WAIT_MS);
    ~CFolderLock();
    CFolderLock(const CFolderLock&) = delete;
    CFolderLock& operator=(const CFolderLock&) = delete;

    // How the lock was taken; Release does not change it.
    FolderLockState State() const { return m_state; }
    // True when nothing else of the program works in the folder now: held, or nothing can be
    // written there.
    bool MayProceed() const { return m_state == FolderLockState::Held || m_state == FolderLockState::Unsupported; }
    // True when the thread held the lock already when this hold was taken.
    bool Nested() const { return m_nested; }
    // True when the hold is an owner record, the file system having no flock.
    bool ByOwnerRecord() const { return m_byOwnerRecord; }
    // The errno that made the lock Failed, Unsupported or TimedOut.
    int Error() const { return m_error; }
    // For a Failed lock: the path of the lock file or owner record that stands in the way (a
    // folder, link, FIFO or other non-regular file, or one the system refuses to lock); empty when
    // the failure is not theirs (no folder, say).
    const std::string& Culprit() const { return m_culprit; }
    // Gives the hold back before the lock is destroyed.
    void Release();

    struct Record;

private:
    FolderLockState TakeOwnerRecord(const std::string& folder, std::uint32_t waitMs, std::string& record);

    FolderLockState m_state = FolderLockState::Failed;
    int m_error = 0;
    bool m_nested = false;
    bool m_byOwnerRecord = false;
    std::string m_culprit;
    Record* m_record = nullptr;
};
