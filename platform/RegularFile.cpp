#include "platform/RegularFile.h"

#include "platform/FileDescriptor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
