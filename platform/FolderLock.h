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
// the hold is the owner record "<folder>/.lock-owner": one line naming the host, the machine, the
// boot, the PID and time namespaces and the process (with its start time) that holds it, and when.
// On a network or FUSE file system (NFS, CIFS/SMB, sshfs and other FUSE mounts) flock may succeed on
// every computer without reaching the others (NFS with nolock or local_lock, sshfs), so there the
// owner record is held as well as the flock: copies on two computers take turns by it.
// A record is written whole under a name of its own and put in place in one step (an exclusive
// rename, else a hard link), so a record at its name is never half-written; where the file system
// can do neither (FAT), it is made at its name and written in one write, and its writer first makes
// a mark "<folder>/.lock-writer-..." whose name alone tells its process, start time, boot,
// namespaces and computer, and removes it once the record is whole. A record is taken over only
// when this computer can prove its holder gone: made in this boot and PID namespace by a process
// that no longer runs (or a pid used again since), or made on this computer before its last boot.
// A record that is not whole is judged by the marks of its possible writers: it is taken over only
// when every one of them is provably gone. A record of another computer, of another PID namespace,
// of an earlier version of the program (it names no namespace), or one not whole whose writer left
// no mark or may still run, is waited for, however old it is, and when the wait ends its file and
// holder are named (Holder()). Takers take turns by a take-over record "<folder>/.lock-takeover",
// made the same way, so that a record is moved only while it is still the one judged dead; a turn
// record whose taker is provably gone is removed by the next holder, and so are marks of writers
// provably gone. With flock, the holder names itself in the lock file's content the same way while
// it holds it, so a copy that waits in vain can name it too. Every file the lock makes gets the
// mode a new profile gets (0666 less the umask), so any user who may change the profiles of a
// shared folder may also read, judge and remove them.
enum class FolderLockState
{
    Held,
    Unsupported, // neither flock nor an owner record can be had (the folder is read-only): nothing
                 // is held, and since nothing can be written there either the caller may go on
    TimedOut,    // another thread or process held it for the whole wait; Holder() names it
    Failed,      // the lock could not be taken; Error() tells why, Culprit() what is in the way
};

// The copy that held a folder when a wait for it ended: the file by which it holds it and, where
// that file names it, the copy's host and process.
struct FolderLockHolder
{
    std::string file; // the path of the lock file, the owner record or the take-over record
    std::string host; // empty when no whole record names the holder
    long long pid = 0; // as the holder's own PID namespace numbers it; 0 when not named
    // The holder runs on this computer in another PID namespace (a container or sandbox): pid is
    // that namespace's, which no process list outside it shows.
    bool otherNamespace = false;
};

class CFolderLock
{
public:
    static constexpr const char* FILE_NAME = ".lock";
    static constexpr const char* OWNER_FILE_NAME = ".lock-owner";
    // Held, without flock, by the one process that takes a dead holder's owner record over.
    static constexpr const char* TAKE_OVER_FILE_NAME = ".lock-takeover";
    // A record being written ("<prefix><pid>-<n>") before it is put in place, and one moved out of
    // the way of a taker; any found while the folder is held is a leftover.
    static constexpr const char* NEW_RECORD_PREFIX = ".lock-new-";
    static constexpr const char* STALE_RECORD_PREFIX = ".lock-stale-";
    // The mark of a writer of a record made in one write: never a leftover while its writer may run.
    static constexpr const char* WRITER_MARK_PREFIX = ".lock-writer-";
    // Long enough for any save another copy runs, short enough that a stuck one never hangs us.
    static constexpr std::uint32_t DEFAULT_WAIT_MS = 10000;
    // Pause between two attempts while another process holds it.
    static constexpr std::uint32_t POLL_MS = 2;

    // The wait of a lock taken without one: DEFAULT_WAIT_MS, or what a test set.
    static std::uint32_t UsualWaitMs();
    // A test seam: the usual wait from now on; 0 gives DEFAULT_WAIT_MS back.
    static void SetUsualWaitForTests(std::uint32_t waitMs);

    explicit CFolderLock(const std::string& folder, std::uint32_t waitMs = UsualWaitMs());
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
    // folder, link, FIFO or other non-regular file); empty when the failure is not theirs.
    const std::string& Culprit() const { return m_culprit; }
    // For a Failed lock whose Error() the system gave for a file of the lock (a lock file it does
    // not let be opened or locked, a record it could not write): that file's path; empty when the
    // error is the folder's own (it is missing, or no folder).
    const std::string& ErrorFile() const { return m_errorFile; }
    // For a TimedOut lock: what held the folder when the wait ended.
    const FolderLockHolder& Holder() const { return m_holder; }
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
    std::string m_errorFile;
    FolderLockHolder m_holder;
    Record* m_record = nullptr;
};
