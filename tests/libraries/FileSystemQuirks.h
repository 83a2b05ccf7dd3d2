#pragma once

#include <cerrno>
#include <string>

// Stand-ins for file systems this machine cannot mount without root, made by replacing the C
// library's calls in the test program: each holds while its object lives.

// FAT and many FUSE mounts keep no file modes: fchmod fails with error (ENOSYS, EPERM). Calls
// tells how many were made meanwhile.
class CRefusedFileModes
{
public:
    explicit CRefusedFileModes(int error);
    ~CRefusedFileModes();
    CRefusedFileModes(const CRefusedFileModes&) = delete;
    CRefusedFileModes& operator=(const CRefusedFileModes&) = delete;

    static int Calls();
};

// exFAT and FAT do not tell upper from lower case: in folder (one at a time) open, stat, lstat,
// rename and unlink find a name whatever the case of its letters, and an entry keeps the spelling
// it was made with, also when a rename replaces it under another spelling.
class CCaseInsensitiveFolder
{
public:
    enum class Letters
    {
        All,   // exFAT: every letter of the Basic Multilingual Plane, by its up-case table
        Ascii, // FAT as Linux mounts it with UTF-8 names: ASCII letters alone
    };
    enum class Nodes
    {
        OnePerFile,     // a kernel file system: one inode number, whatever the spelling
        OnePerSpelling, // a FUSE mount: stat through another spelling shows another inode number
    };
    explicit CCaseInsensitiveFolder(const std::string& folder, Letters letters = Letters::All,
                                    Nodes nodes = Nodes::OnePerFile);
    ~CCaseInsensitiveFolder();
    CCaseInsensitiveFolder(const CCaseInsensitiveFolder&) = delete;
    CCaseInsensitiveFolder& operator=(const CCaseInsensitiveFolder&) = delete;
};

// flock fails with error: ENOLCK stands for a file system without locks (a network mount without a
// lock service, some FUSE mounts), EIO or EBADF for one that refuses the lock file.
class CNoFileLocks
{
public:
    explicit CNoFileLocks(int error = ENOLCK);
    ~CNoFileLocks();
    CNoFileLocks(const CNoFileLocks&) = delete;
    CNoFileLocks& operator=(const CNoFileLocks&) = delete;
};

// rename and unlink fail with EROFS, as in a folder mounted read-only after the files were put there.
class CReadOnlyFiles
{
public:
    CReadOnlyFiles();
    ~CReadOnlyFiles();
    CReadOnlyFiles(const CReadOnlyFiles&) = delete;
    CReadOnlyFiles& operator=(const CReadOnlyFiles&) = delete;
};

// A network or FUSE file system whose locks stay on each computer (NFS mounted with nolock or
// local_lock, sshfs): flock succeeds at once whatever another process holds, as it does for copies
// on two computers, and statfs tells the file system's type (NFS unless given).
class CLocksOnEachComputer
{
public:
    explicit CLocksOnEachComputer(long type = 0x6969);
    ~CLocksOnEachComputer();
    CLocksOnEachComputer(const CLocksOnEachComputer&) = delete;
    CLocksOnEachComputer& operator=(const CLocksOnEachComputer&) = delete;
};

// One kind of call fails with error for the entries of folder whose names match pattern (as the
// shell matches names, dot files included; "*" for every entry), as on a full disk (ENOSPC), a
// failing device (EIO) or a refused permission (EPERM, EACCES): Open (open, openat) and Read of
// such a file, Write and Fsync to one, Rename onto one, Unlink of one, OpenDir of the folder itself
// (pattern unused), or ReadDir of it once it gave `after` entries. With KILLED in place of the
// error, the process is killed (SIGKILL) at that call instead. Other calls, and calls elsewhere,
// go through. Up to four at once, each of its own call, folder and pattern.
class CFailingCall
{
public:
    enum class Call
    {
        Open,
        Read,
        Write,
        Fsync,
        Rename,
        Unlink,
        OpenDir,
        ReadDir,
    };
    static constexpr int KILLED = -1;

    CFailingCall(Call call, int error, const std::string& folder, const std::string& pattern = "*", int after = 0);
    ~CFailingCall();
    CFailingCall(const CFailingCall&) = delete;
    CFailingCall& operator=(const CFailingCall&) = delete;

    // How many calls failed while one lived.
    static int Failures();

private:
    int m_slot;
};
