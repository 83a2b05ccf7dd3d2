#pragma once

#include <fcntl.h>

#include <cstddef>
#include <string>

// Reading and replacing a whole file where outside hands may have put something else: only a
// regular file is read, and only up to a size limit, so a FIFO, a device or an endless file never
// stalls or floods the reader; only a regular file (or nothing) is replaced, never through a link.
enum class FileReadStatus
{
    Ok,
    Unreadable, // missing, or cannot be opened or read
    NotRegular, // a FIFO, device, socket or folder
    TooLarge,   // more than the limit
};

// Stands in an error out-parameter below for "something other than a regular file stands there"
// (a link, FIFO, device, socket or folder), which is no errno of the system.
constexpr int NOT_REGULAR_FILE = -1;

// Reads the file `name` (a path, or a name relative to the open folder `folder`) into bytes. The
// file is opened without blocking; links are followed only when followLinks. Nothing is read past
// limit + 1 bytes. bytes is left empty unless the result is Ok. error, when given, receives for
// Unreadable the errno of the call that failed.
FileReadStatus ReadRegularFile(const char* name, std::size_t limit, std::string& bytes, int folder = AT_FDCWD,
                               bool followLinks = true, int* error = nullptr) noexcept;

// Writes every byte to fd, again after an interruption or a partial write; false on an error or a
// write that takes nothing (errno then tells which: EIO for a write that took nothing).
bool WriteAll(int fd, const void* bytes, std::size_t size) noexcept;

// Writes every byte into the new file open at fd, syncs it and closes it (fd is closed in every
// case): 0 when all went well, else the errno of the first call that failed. A caller removes the
// file when it failed.
int WriteSyncClose(int fd, const void* bytes, std::size_t size) noexcept;

// Gives the file open at fd the permission bits of mode, as far as its file system keeps them: FAT
// and many FUSE mounts refuse (ENOSYS, EPERM), and the file then keeps the mode it was made with.
void KeepMode(int fd, unsigned mode) noexcept;

// Makes a new file of this process's own named dir + prefix + "<pid>-<n>" (dir is empty or ends in
// '/'), with O_EXCL so never through a link, passing over names in use, with mode. The file open for
// writing, its path in path; -1 when none can be made.
int CreateNumberedFile(const std::string& dir, const char* prefix, unsigned mode, std::string& path);

enum class FileWriteStatus
{
    Ok,
    NotRegular, // a link (dangling or not), FIFO, device, socket or folder stands at the path
    Failed,     // the file could not be written; what stood at the path is unchanged
};

// Replaces the file at path with bytes in one step: written to a new file beside it, then renamed
// over it, so a failure leaves the old file whole and a link at the path is never followed. A file
// that is there keeps its permissions where the file system keeps modes; a new one gets 0666 less
// the umask.
FileWriteStatus ReplaceRegularFile(const char* path, const void* bytes, std::size_t size) noexcept;

// The two halves of ReplaceRegularFile, for saves of several files that must all succeed or leave
// everything as it was. PrepareRegularFile writes bytes into a new file beside path (its name into
// temporary; nothing is left behind on failure) after checking that only a regular file or nothing
// stands at path. CommitPreparedFile renames it over path, or removes it when that fails. error,
// when given, receives for Failed the errno of the call that failed, and NOT_REGULAR_FILE for
// NotRegular.
FileWriteStatus PrepareRegularFile(const char* path, const void* bytes, std::size_t size,
                                   std::string& temporary, int* error = nullptr) noexcept;
FileWriteStatus CommitPreparedFile(const std::string& temporary, const char* path, int* error = nullptr) noexcept;
