#include "platform/FileSystemKind.h"

#include "platform/FileDescriptor.h"

#include <cstdint>

#include <fcntl.h>
#include <sys/vfs.h>

FileSystemKind FileSystemKindOf(int fd)
{
    struct statfs fs{};
    if (::fstatfs(fd, &fs) != 0)
        return FileSystemKind::Other;
    switch (static_cast<std::uint32_t>(fs.f_type)) {
    case 0x6969U:     // NFS
    case 0xFF534D42U: // CIFS
    case 0xFE534D42U: // SMB2
    case 0x517BU:     // SMB
    case 0x65735546U: // FUSE
        return FileSystemKind::Shared;
    case 0xEF53U:     // ext2, ext3, ext4
    case 0x58465342U: // xfs
    case 0x9123683EU: // btrfs
    case 0x01021994U: // tmpfs
    case 0x858458F6U: // ramfs
    case 0xF2F52010U: // f2fs
    case 0x4D44U:     // FAT
    case 0x2011BAB0U: // exFAT
    case 0x5346544EU: // NTFS
    case 0x794C7630U: // overlay
    case 0x2FC12FC1U: // zfs
    case 0xCA451A4EU: // bcachefs
    case 0x3153464AU: // jfs
    case 0x52654973U: // reiserfs
    case 0x482BU:     // hfsplus
    case 0x73717368U: // squashfs
    case 0xE0F5E1E2U: // erofs
    case 0x9660U:     // iso9660
        return FileSystemKind::LocalDisk;
    default:
        return FileSystemKind::Other;
    }
}

FileSystemKind FileSystemKindAt(const std::string& path)
{
    const CFileDescriptor fd(::open(path.c_str(), O_PATH | O_CLOEXEC));
    return fd.IsOpen() ? FileSystemKindOf(fd.Get()) : FileSystemKind::Other;
}
