#include "platform/RegularFile.h"

#include "platform/FileDescriptor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <new>
#include <utility>

namespace {

// Keeps limit + 1 representable.
constexpr std::size_t kLargestLimit = std::size_t(1) << 40;

} // namespace

FileReadStatus ReadRegularFile(const char* name, std::size_t limit, std::string& bytes, int folder,
                               bool followLinks) noexcept
{
    bytes.clear();
    limit = std::min(limit, kLargestLimit);
    if (!name || !*name)
        return FileReadStatus::Unreadable;
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW);
    const CFileDescriptor fd(::openat(folder, name, flags));
    struct stat st{};
    if (!fd.IsOpen() || ::fstat(fd.Get(), &st) != 0)
        return FileReadStatus::Unreadable;
    if (!S_ISREG(st.st_mode))
        return FileReadStatus::NotRegular;
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > limit)
        return FileReadStatus::TooLarge;
    try {
        // The size may change while it is read (or be 0 for generated files): one byte more than
        // the limit tells a file that grew past it.
        std::string text;
        text.resize(limit < 65536 ? limit + 1 : 65536);
        std::size_t used = 0;
        for (;;) {
            if (used == text.size()) {
                if (used > limit)
                    return FileReadStatus::TooLarge;
                text.resize(std::min(limit + 1, text.size() * 2));
            }
            const ssize_t n = ::read(fd.Get(), text.data() + used, text.size() - used);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return FileReadStatus::Unreadable;
            if (n == 0)
                break;
            used += static_cast<std::size_t>(n);
        }
        if (used > limit)
            return FileReadStatus::TooLarge;
        text.resize(used);
        bytes = std::move(text);
        return FileReadStatus::Ok;
    } catch (const std::bad_alloc&) {
        return FileReadStatus::Unreadable;
    }
}

namespace {

// A short name in the target's folder that no one else uses, so the longest file name still has
// one: ".tmp-<pid>-<n>".
} // namespace

bool WriteAll(int fd, const void* bytes, std::size_t size) noexcept
{
    const auto* p = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

int CreateNumberedFile(const std::string& dir, const char* prefix, unsigned mode, std::string& path)
{
    static std::atomic<unsigned> counter{0};
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        path = dir + prefix + std::to_string(::getpid()) + '-' + std::to_string(counter++);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, static_cast<mode_t>(mode));
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

void KeepMode(int fd, unsigned mode) noexcept
{
    // Where modes are not kept, every file there has the mount's mode anyway.
    [[maybe_unused]] const int kept = ::fchmod(fd, static_cast<mode_t>(mode & 07777));
}

FileWriteStatus PrepareRegularFile(const char* path, const void* bytes, std::size_t size,
                                   std::string& temporary) noexcept
{
    temporary.clear();
    if (!path || !*path || (size > 0 && !bytes))
        return FileWriteStatus::Failed;
    try {
        const std::string target = path;
        struct stat existing{};
        const bool exists = ::lstat(path, &existing) == 0;
        if (!exists && errno != ENOENT)
            return FileWriteStatus::Failed;
        if (exists && !S_ISREG(existing.st_mode))
            return FileWriteStatus::NotRegular;

        // O_EXCL never follows a link, so the bytes land in a new file of our own. It is made with
        // no more access than the old file had, also where its mode cannot be set afterwards.
        const unsigned made = exists ? existing.st_mode & 0666 : 0666;
        std::string name;
        CFileDescriptor fd(CreateNumberedFile(target.substr(0, target.rfind('/') + 1), ".tmp-", made, name));
        if (!fd.IsOpen())
            return FileWriteStatus::Failed;
        if (exists)
            KeepMode(fd.Get(), existing.st_mode);
        const bool written = WriteAll(fd.Get(), bytes, size) && ::fsync(fd.Get()) == 0;
        const int closed = ::close(fd.Release());
        if (!written || closed != 0) {
            ::unlink(name.c_str());
            return FileWriteStatus::Failed;
        }
        temporary = std::move(name);
        return FileWriteStatus::Ok;
    } catch (const std::bad_alloc&) {
        return FileWriteStatus::Failed;
    }
}

FileWriteStatus CommitPreparedFile(const std::string& temporary, const char* path) noexcept
{
    if (temporary.empty() || !path || !*path)
        return FileWriteStatus::Failed;
    // Looked at again just before the swap, so a link put there meanwhile is refused too; one
    // put there after this look is replaced by the rename as an entry, never written through.
    struct stat now{};
    const bool stillFit = ::lstat(path, &now) != 0 ? errno == ENOENT : S_ISREG(now.st_mode);
    if (!stillFit || ::rename(temporary.c_str(), path) != 0) {
        ::unlink(temporary.c_str());
        return stillFit ? FileWriteStatus::Failed : FileWriteStatus::NotRegular;
    }
    return FileWriteStatus::Ok;
}

FileWriteStatus ReplaceRegularFile(const char* path, const void* bytes, std::size_t size) noexcept
{
    std::string temporary;
    const FileWriteStatus prepared = PrepareRegularFile(path, bytes, size, temporary);
    return prepared == FileWriteStatus::Ok ? CommitPreparedFile(temporary, path) : prepared;
}
