#pragma once

#include "platform/FileDescriptor.h"
#include "platform/SharedName.h"

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace ipc {

// A named block of memory that processes of one user share. One process creates it and owns the
// name; the others open it while it exists. Unmapped when the object is closed or destroyed.
class CSharedMemory
{
public:
    CSharedMemory() = default;
    ~CSharedMemory();
    CSharedMemory(CSharedMemory&& other) noexcept;
    CSharedMemory& operator=(CSharedMemory&& other) noexcept;
    CSharedMemory(const CSharedMemory&) = delete;
    CSharedMemory& operator=(const CSharedMemory&) = delete;

    // Creates a zero-filled block of size bytes (at least 1) that only this user may open. A block
    // of that name left by an earlier creator is replaced: processes that mapped it keep the old
    // one. Closing the creator removes the name, unless another creator has replaced it since.
    IpcStatus Create(std::string_view name, std::size_t size);

    // Maps an existing block whole. NotFound without one; TooSmall when it holds fewer than
    // minimumSize bytes or none yet; NotOwned when it is not this user's alone.
    IpcStatus Open(std::string_view name, std::size_t minimumSize);

    void Close();

    bool IsOpen() const { return m_data != nullptr; }
    void* Data() const { return m_data; }
    // Bytes mapped.
    std::size_t Size() const { return m_size; }
    // Bytes the block holds now: another process may have resized it since it was mapped, and a
    // mapped page past its end may no longer be touched. 0 when it cannot be told.
    std::size_t CurrentSize() const;

private:
    void* m_data = nullptr;
    std::size_t m_size = 0;
    CFileDescriptor m_fd; // kept open to tell the block's current size
    std::string m_createdName; // POSIX name this object created, empty when it only opened
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

} // namespace ipc
