/*
 * Keeps one mapping of a POSIX shared memory object per instance, from creation or opening to
 * release. Create and Open both drop the old block through Close first, then get a descriptor
 * whose owner and mode detail::OpenObject has checked, and map it. Only Create records a name with
 * its device and inode; Close reads these to decide whether the name is this object's to unlink.
 */
#include "platform/SharedMemory.h"

#include "platform/SharedObject.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <utility>

namespace ipc {

CSharedMemory::~CSharedMemory()
{
    Close();
}

CSharedMemory::CSharedMemory(CSharedMemory&& other) noexcept
{
    *this = std::move(other);
}

CSharedMemory& CSharedMemory::operator=(CSharedMemory&& other) noexcept
{
    if (this != &other) {
        Close();
        // The source is left closed and without a name, so its destructor neither unmaps the block
        // nor unlinks it. Its device and inode may stay, as they are read only beside a name.
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_fd = std::move(other.m_fd);
        m_createdName = std::exchange(other.m_createdName, {});
        m_device = other.m_device;
        m_inode = other.m_inode;
    }
    return *this;
}

IpcStatus CSharedMemory::Create(std::string_view name, std::size_t size)
{
    Close();
    // ftruncate takes a signed off_t, so a size above its maximum would not survive the cast
    // below.
    if (size == 0 || size > static_cast<std::size_t>(std::numeric_limits<off_t>::max()))
        return IpcStatus::Failed;
    const std::string posixName = PosixName(ObjectKind::Memory, name);
    detail::CFileDescriptor fd;
    detail::ObjectInfo info;
    IpcStatus status = IpcStatus::Failed;
    // Exclusive creation, so the block is new and zero-filled; a stale one is unlinked first.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Only a name already in use leads to another round. If others take the name again after
        // each unlink, the third attempt ends as Failed.
        status = detail::OpenObject(posixName, O_CREAT | O_EXCL, fd, info);
        if (status != IpcStatus::Failed || errno != EEXIST)
            break;
        if (shm_unlink(posixName.c_str()) != 0 && errno != ENOENT)
            return IpcStatus::Failed;
    }
    if (status != IpcStatus::Ok)
        return status;
    void* data = nullptr;
    // A new object holds 0 bytes, so it gets its size before it is mapped. When either step fails
    // the name goes again, and openers do not find a half-made block.
    if (ftruncate(fd.Get(), static_cast<off_t>(size)) != 0 || (data = detail::MapObject(fd, size)) == nullptr) {
        shm_unlink(posixName.c_str());
        return IpcStatus::Failed;
    }
    m_data = data;
    m_size = size;
    m_fd = std::move(fd);
    m_createdName = posixName;
    m_device = info.device;
    m_inode = info.inode;
    return IpcStatus::Ok;
}

IpcStatus CSharedMemory::Open(std::string_view name, std::size_t minimumSize)
{
    Close();
    detail::CFileDescriptor fd;
    detail::ObjectInfo info;
    const IpcStatus status = detail::OpenObject(PosixName(ObjectKind::Memory, name), 0, fd, info);
    if (status != IpcStatus::Ok)
        return status;
    // An empty block is refused even for a minimumSize of 0, since mmap cannot map zero bytes.
    // With a minimumSize of 4096, a block of 4096 passes and one of 4095 does not.
    if (info.size == 0 || info.size < minimumSize)
        return IpcStatus::TooSmall;
    m_data = detail::MapObject(fd, info.size);
    if (m_data == nullptr)
        return IpcStatus::Failed;
    m_size = info.size;
    m_fd = std::move(fd);
    return IpcStatus::Ok;
}

std::size_t CSharedMemory::CurrentSize() const
{
    struct stat st = {};
    if (!m_fd.IsOpen() || fstat(m_fd.Get(), &st) != 0 || st.st_size < 0)
        return 0;
    return static_cast<std::size_t>(st.st_size);
}

void CSharedMemory::Close()
{
    // Unmapping needs m_size, so both members are reset only afterwards; a second Close then finds
    // nothing to do.
    if (m_data != nullptr)
        munmap(m_data, m_size);
    m_data = nullptr;
    m_size = 0;
    m_fd.Reset(-1);
    if (!m_createdName.empty()) {
        // The name goes only while it still names this block, not one that replaced it.
        struct stat st = {};
        const detail::CFileDescriptor fd(shm_open(m_createdName.c_str(), O_RDONLY | O_CLOEXEC, 0));
        if (fd.Get() >= 0 && fstat(fd.Get(), &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode)
            shm_unlink(m_createdName.c_str());
        m_createdName.clear();
    }
}

} // namespace ipc
