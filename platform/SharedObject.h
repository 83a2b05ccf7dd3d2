#pragma once

#include "platform/FileDescriptor.h"
#include "platform/SharedName.h"

#include <sys/types.h>

#include <cstddef>
#include <string>

// What the shared memory block and the events have in common: opening an object by its POSIX name
// with the owner checks, and mapping it.
namespace ipc::detail {

using ::CFileDescriptor;

struct ObjectInfo
{
    std::size_t size = 0;
    dev_t device = 0;
    ino_t inode = 0;
};

// Opens an object read-write; flags may add O_CREAT and O_EXCL (created with owner-only rights).
// NotOwned for an object of another user or one that others may open.
IpcStatus OpenObject(const std::string& posixName, int flags, CFileDescriptor& fd, ObjectInfo& info);

// Maps size bytes of fd shared and read-write; null on failure.
void* MapObject(const CFileDescriptor& fd, std::size_t size);

} // namespace ipc::detail
