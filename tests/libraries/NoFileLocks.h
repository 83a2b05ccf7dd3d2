#pragma once

#include <cerrno>

// While one lives, flock fails with error: ENOLCK stands for a file system without locks (a network
// mount without a lock service, some FUSE mounts), EIO or EBADF for one that refuses the lock file.
class CNoFileLocks
{
public:
    explicit CNoFileLocks(int error = ENOLCK);
    ~CNoFileLocks();
    CNoFileLocks(const CNoFileLocks&) = delete;
    CNoFileLocks& operator=(const CNoFileLocks&) = delete;
};

// While one lives, rename and unlink fail with EROFS, as in a folder mounted read-only after the
// files were put there.
class CReadOnlyFiles
{
public:
    CReadOnlyFiles();
    ~CReadOnlyFiles();
    CReadOnlyFiles(const CReadOnlyFiles&) = delete;
    CReadOnlyFiles& operator=(const CReadOnlyFiles&) = delete;
};
