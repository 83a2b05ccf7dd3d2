#pragma once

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
// rename and unlink find a name whatever the case of its ASCII letters, and an entry keeps the
// spelling it was made with, also when a rename replaces it under another spelling.
class CCaseInsensitiveFolder
{
public:
    explicit CCaseInsensitiveFolder(const std::string& folder);
    ~CCaseInsensitiveFolder();
    CCaseInsensitiveFolder(const CCaseInsensitiveFolder&) = delete;
    CCaseInsensitiveFolder& operator=(const CCaseInsensitiveFolder&) = delete;
};
