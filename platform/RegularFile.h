#pragma once

#include <fcntl.h>

#include <cstddef>
#include <string>

// Reading a whole file that outside hands may have put in place: only a regular file is read, and
// only up to a size limit, so a FIFO, a device or an endless file never stalls or floods the reader.
enum class FileReadStatus
{
    Ok,
    Unreadable, // missing, or cannot be opened or read
    NotRegular, // a FIFO, device, socket or folder
    TooLarge,   // more than the limit
};

// Reads the file `name` (a path, or a name relative to the open folder `folder`) into bytes. The
// file is opened without blocking; links are followed only when followLinks. Nothing is read past
// limit + 1 bytes. bytes is left empty unless the result is Ok.
FileReadStatus ReadRegularFile(const char* name, std::size_t limit, std::string& bytes, int folder = AT_FDCWD,
                               bool followLinks = true) noexcept;
