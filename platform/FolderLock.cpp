#include "platform/FolderLock.h"

#include "platform/FileDescriptor.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <list>
#include <mutex>
#include <thread>

// One lock file held by this process: the flock lives on fd; nested holds of the owning thread
// count in depth. A child made by fork sees its parent's records under another pid and ignores them.
struct CFolderLock::Record
{
    dev_t device = 0;
    ino_t inode = 0;
    pid_t process = 0;
    std::thread::id owner;
    int depth = 0;
    CFileDescriptor fd;
};

namespace {

std::mutex& RegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::list<CFolderLock::Record>& Registry()
{
    static std::list<CFolderLock::Record> records;
    return records;
}

bool NoLocksHere(int error)
{
    return error == ENOLCK || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

} // namespace

CFolderLock::CFolderLock(const std::string& folder, std::uint32_t waitMs)
{
    const std::string path = (folder.empty() ? std::string(".") : folder) + '/' + FILE_NAME;
    CFileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0666));
    struct stat st{};
    if (!fd.IsOpen() || ::fstat(fd.Get(), &st) != 0) {
        m_error = errno;
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        m_error = EINVAL;
        return;
    }
    {
        const std::lock_guard guard(RegistryMutex());
        for (Record& record : Registry()) {
            if (record.device == st.st_dev && record.inode == st.st_ino && record.process == ::getpid() &&
                record.owner == std::this_thread::get_id()) {
                ++record.depth;
                m_record = &record;
                m_nested = true;
                m_state = FolderLockState::Held;
                return;
            }
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0)
            break;
        const int error = errno;
        if (error == EINTR)
            continue;
        if (NoLocksHere(error)) {
            m_error = error;
            m_state = FolderLockState::Unsupported;
            return;
        }
        if (error != EWOULDBLOCK) {
            m_error = error;
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            m_error = error;
            m_state = FolderLockState::TimedOut;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
    }
    const std::lock_guard guard(RegistryMutex());
    Record& record = Registry().emplace_back();
    record.device = st.st_dev;
    record.inode = st.st_ino;
    record.process = ::getpid();
    record.owner = std::this_thread::get_id();
    record.depth = 1;
    record.fd = std::move(fd);
    m_record = &record;
    m_state = FolderLockState::Held;
}

CFolderLock::~CFolderLock()
{
    Release();
}

void CFolderLock::Release()
{
    if (!m_record)
        return;
    const std::lock_guard guard(RegistryMutex());
    if (--m_record->depth == 0) {
        // Closing the last descriptor of the open file gives the flock back.
        Registry().remove_if([this](const Record& record) { return &record == m_record; });
    }
    m_record = nullptr;
}
