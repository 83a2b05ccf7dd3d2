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

// One kind of call fails with error for the entries of folder whose names match pattern (as the
// shell matches names, dot files included; "*" for every entry), as on a full disk (ENOSPC), a
// failing device (EIO) or a refused permission (EPERM, EACCES): Open (open, openat) and Read of
// such a file, Write and Fsync to one, Rename onto one, OpenDir of the folder itself (pattern
// unused), or ReadDir of it once it gave `after` entries. Other calls, and calls elsewhere, go
// through. One at a time.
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
        OpenDir,
        ReadDir,
    };

    CFailingCall(Call call, int error, const std::string& folder, const std::string& pattern = "*", int after = 0);
    ~CFailingCall();
    CFailingCall(const CFailingCall&) = delete;
    CFailingCall& operator=(const CFailingCall&) = delete;

    // How many calls failed while it lived.
    static int Failures();
};
