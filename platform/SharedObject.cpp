/*
 * Opens a shared memory object and maps it; OpenObject admits a descriptor only after checking
 * owner and mode on the opened object itself, and MapObject then takes that descriptor.
 */
#include "platform/SharedObject.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ipc::detail {

IpcStatus OpenObject(const std::string& posixName, int flags, CFileDescriptor& fd, ObjectInfo& info)
{
    const int raw = shm_open(posixName.c_str(), O_RDWR | O_CLOEXEC | flags, S_IRUSR | S_IWUSR);
    if (raw < 0)
        return errno == ENOENT ? IpcStatus::NotFound : errno == EACCES ? IpcStatus::NotOwned : IpcStatus::Failed;
    // The caller's fd owns the descriptor from here on, also when a check below fails; info is
    // filled only on Ok.
    fd.Reset(raw);

    struct stat st = {};
    if (fstat(raw, &st) != 0)
        return IpcStatus::Failed;
    // An object that another user made, or opened to others, could be read or steered by them.
    if (st.st_uid != geteuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return IpcStatus::NotOwned;
    info.size = static_cast<std::size_t>(st.st_size);
    info.device = st.st_dev;
    info.inode = st.st_ino;
    return IpcStatus::Ok;
}

void* MapObject(const CFileDescriptor& fd, std::size_t size)
{
    // mmap reports failure as MAP_FAILED, which is not null, so it is translated for callers that
    // test for null.
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.Get(), 0);
    return data == MAP_FAILED ? nullptr : data;
}

} // namespace ipc::detail
