#pragma once

// While one lives, the test runs as on a file system without hard links (exFAT or FAT on a card,
// many FUSE and network mounts): link and linkat fail with EPERM. Calls tells how many were made
// meanwhile.
class CNoHardLinks
{
public:
    CNoHardLinks();
    ~CNoHardLinks();
    CNoHardLinks(const CNoHardLinks&) = delete;
    CNoHardLinks& operator=(const CNoHardLinks&) = delete;

    static int Calls();
};
