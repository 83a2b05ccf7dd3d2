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
                               bool followLinks, int* error) noexcept
{
    bytes.clear();
    limit = std::min(limit, kLargestLimit);
    const auto unreadable = [error](int why) {
        if (error)
            *error = why;
        return FileReadStatus::Unreadable;
    };
    if (!name || !*name)
        return unreadable(ENOENT);
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW);
    const CFileDescriptor fd(::openat(folder, name, flags));
    struct stat st{};
    if (!fd.IsOpen() || ::fstat(fd.Get(), &st) != 0)
        return unreadable(errno);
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
                return unreadable(errno);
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
        return unreadable(ENOMEM);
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
        if (n == 0)
            errno = EIO;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

int WriteSyncClose(int fd, const void* bytes, std::size_t size) noexcept
{
    int why = 0;
    if (!WriteAll(fd, bytes, size) || ::fsync(fd) != 0)
        why = errno;
    if (::close(fd) != 0 && why == 0)
        why = errno;
    return why;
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
                                   std::string& temporary, int* error) noexcept
{
    temporary.clear();
    const auto failed = [error](int why) {
        if (error)
            *error = why;
        return why == NOT_REGULAR_FILE ? FileWriteStatus::NotRegular : FileWriteStatus::Failed;
    };
    if (!path || !*path || (size > 0 && !bytes))
        return failed(EINVAL);
    try {
        const std::string target = path;
        struct stat existing{};
        const bool exists = ::lstat(path, &existing) == 0;
        if (!exists && errno != ENOENT)
            return failed(errno);
        if (exists && !S_ISREG(existing.st_mode))
            return failed(NOT_REGULAR_FILE);

        // O_EXCL never follows a link, so the bytes land in a new file of our own. It is made with
        // no more access than the old file had, also where its mode cannot be set afterwards.
        const unsigned made = exists ? existing.st_mode & 0666 : 0666;
        std::string name;
        CFileDescriptor fd(CreateNumberedFile(target.substr(0, target.rfind('/') + 1), ".tmp-", made, name));
        if (!fd.IsOpen())
            return failed(errno);
        if (exists)
            KeepMode(fd.Get(), existing.st_mode);
        if (const int why = WriteSyncClose(fd.Release(), bytes, size); why != 0) {
            ::unlink(name.c_str());
            return failed(why);
        }
        temporary = std::move(name);
        return FileWriteStatus::Ok;
    } catch (const std::bad_alloc&) {
        return failed(ENOMEM);
    }
}

FileWriteStatus CommitPreparedFile(const std::string& temporary, const char* path, int* error) noexcept
{
    const auto failed = [error](int why) {
        if (error)
            *error = why;
        return why == NOT_REGULAR_FILE ? FileWriteStatus::NotRegular : FileWriteStatus::Failed;
    };
    if (temporary.empty() || !path || !*path)
        return failed(EINVAL);
    // Looked at again just before the swap, so a link put there meanwhile is refused too; one
    // put there after this look is replaced by the rename as an entry, never written through.
    struct stat now{};
    int why = 0;
    if (::lstat(path, &now) != 0)
        why = errno == ENOENT ? 0 : errno;
    else if (!S_ISREG(now.st_mode))
        why = NOT_REGULAR_FILE;
    if (why == 0 && ::rename(temporary.c_str(), path) != 0)
        why = errno;
    if (why != 0) {
        ::unlink(temporary.c_str());
        return failed(why);
    }
    return FileWriteStatus::Ok;
}

FileWriteStatus ReplaceRegularFile(const char* path, const void* bytes, std::size_t size) noexcept
{
    std::string temporary;
    const FileWriteStatus prepared = PrepareRegularFile(path, bytes, size, temporary);
    return prepared == FileWriteStatus::Ok ? CommitPreparedFile(temporary, path) : prepared;
}
