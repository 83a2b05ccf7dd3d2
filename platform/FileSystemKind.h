#pragma once

#include <string>

// What kind of file system holds a file, as far as the saves and the profile reads must know.
enum class FileSystemKind
{
    // A disk of this computer: its own clock stamps the files, and its stamps are seen as they are.
    LocalDisk,
    // A network share or FUSE mount (NFS, CIFS/SMB, sshfs and the like): file locks may stay on the
    // computer that takes them, and stamps may be cached or come from another computer's clock.
    Shared,
    // Any other kind, or one that could not be asked.
    Other,
};

// The kind of the file system of the open file fd.
FileSystemKind FileSystemKindOf(int fd);

// The kind of the file system that holds path (which must exist).
FileSystemKind FileSystemKindAt(const std::string& path);
