#include "platform/PrinterLock.h"

#include "platform/EscapedName.h"
#include "platform/Sha256.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

struct CPrinterLock::Entry
{
    ~Entry()
    {
        if (!stale && fd >= 0)
            close(fd);
    }

    // Which lock file: the folder by its identity, so that two spellings of one folder share a record.
    dev_t folderDev = 0;
    ino_t folderIno = 0;
    std::string fileName;
    std::string path;
    int fd = -1; // -1 while the file is being replaced
    std::thread::id owner; // meaningful while depth > 0
    int depth = 0;
    bool stale = false; // inherited through fork; its descriptor is the parent's lock
};

namespace {

struct Registry;

// The registry while it exists, for the fork handlers.
std::atomic<Registry*> g_forkRegistry{nullptr};

// Every open lock file of the process, one record per file, so that all handles of one printer share
// one descriptor (flock on two descriptors of one process would exclude the process from itself).
struct Registry
{
    Registry() { g_forkRegistry = this; }
    ~Registry() { g_forkRegistry = nullptr; }
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    std::mutex mutex;
    pid_t pid = getpid();
    std::vector<std::weak_ptr<CPrinterLock::Entry>> entries;
};

// A child must not inherit the registry half-way through a change by another thread.
void LockBeforeFork()
{
    if (Registry* registry = g_forkRegistry.load())
        registry->mutex.lock();
}

void UnlockAfterFork()
{
    if (Registry* registry = g_forkRegistry.load())
        registry->mutex.unlock();
}

// Every handle keeps the registry too, so a handle destroyed after this static (at exit, or when a
// library holding it is unloaded) still finds it, and it is freed with the last one.
std::shared_ptr<Registry> SharedRegistry()
{
    static const std::shared_ptr<Registry> registry = [] {
        auto made = std::make_shared<Registry>();
        pthread_atfork(LockBeforeFork, UnlockAfterFork, UnlockAfterFork);
        return made;
    }();
    return registry;
}

Registry& RegistryOf(const std::shared_ptr<void>& kept)
{
    return *static_cast<Registry*>(kept.get());
}

// Called with the registry locked. In a child made by fork the records are the parent's: their
// descriptors share the parent's flock, so they are closed (never unlocked) and marked unusable.
void ForgetInherited(Registry& registry)
{
    if (registry.pid == getpid())
        return;
    for (auto& weak : registry.entries) {
        if (auto entry = weak.lock()) {
            if (entry->fd >= 0)
                close(entry->fd);
            entry->stale = true;
            entry->depth = 0;
        }
    }
    registry.entries.clear();
    registry.pid = getpid();
}

// Opens a lock file without following a link; -1 with errno set when it cannot be opened or is not a
// regular file of this user. Non-blocking, so that a planted FIFO cannot stall the open.
int OpenLockFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd < 0)
        return -1;
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

// True while `path` still names the file open on `fd`. A lock file that a cleaner of /tmp removed, or
// that was replaced, would otherwise let two processes each hold a lock on a different file.
bool StillNamed(int fd, const std::string& path)
{
    struct stat open{};
    struct stat named{};
    return fstat(fd, &open) == 0 && lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev
           && open.st_ino == named.st_ino;
}

// How often a lock file found replaced right after locking it is opened again before giving up.
constexpr int REOPEN_TRIES = 8;

constexpr std::size_t LONGEST_ESCAPED_NAME = 200;

} // namespace

CPrinterLock::CPrinterLock(IClock& clock) : m_clock(clock), m_registry(SharedRegistry()) {}

CPrinterLock::~CPrinterLock()
{
    Close();
}

std::string CPrinterLock::LockFileName(const std::string& printerName)
{
    const std::string name = "printer-" + EscapeName(printerName, HexCase::Upper) + ".lock";
    if (name.size() <= LONGEST_ESCAPED_NAME)
        return name;
    return "printer~" + HexDigits(Sha256(printerName), HexCase::Upper) + ".lock";
}

bool CPrinterLock::Open(const std::string& printerName, const std::string& folder)
{
    Close();
    if (printerName.empty() || folder.empty()) {
        m_error = EINVAL;
        return false;
    }
    try {
        struct stat dir{};
        if (stat(folder.c_str(), &dir) != 0) {
            m_error = errno;
            return false;
        }
        if (!S_ISDIR(dir.st_mode)) {
            m_error = ENOTDIR;
            return false;
        }
        const std::string fileName = LockFileName(printerName);

        Registry& registry = RegistryOf(m_registry);
        std::lock_guard guard(registry.mutex);
        ForgetInherited(registry);
        std::erase_if(registry.entries, [](const auto& weak) { return weak.expired(); });
        for (const auto& weak : registry.entries) {
            auto entry = weak.lock();
            if (entry && entry->folderDev == dir.st_dev && entry->folderIno == dir.st_ino
                && entry->fileName == fileName) {
                m_entry = std::move(entry);
                return true;
            }
        }
        auto entry = std::make_shared<Entry>();
        entry->folderDev = dir.st_dev;
        entry->folderIno = dir.st_ino;
        entry->fileName = fileName;
        entry->path = folder + "/" + fileName;
        entry->fd = OpenLockFile(entry->path);
        if (entry->fd < 0) {
            m_error = errno;
            return false;
        }
        registry.entries.push_back(entry);
        m_entry = std::move(entry);
        return true;
    } catch (const std::bad_alloc&) {
        m_error = ENOMEM;
        return false;
    }
}

void CPrinterLock::Close()
{
    if (!m_entry)
        return;
    Registry& registry = RegistryOf(m_registry);
    std::lock_guard guard(registry.mutex);
    ForgetInherited(registry);
    if (!m_entry->stale && m_held > 0) {
        m_entry->depth -= m_held;
        if (m_entry->depth == 0)
            flock(m_entry->fd, LOCK_UN);
    }
    m_held = 0;
    m_entry.reset();
}

int CPrinterLock::TryFileLock(Entry& entry)
{
    for (int tries = 0; tries < REOPEN_TRIES; ++tries) {
        if (entry.fd < 0 && (entry.fd = OpenLockFile(entry.path)) < 0)
            return errno;
        int rc;
        while ((rc = flock(entry.fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (rc != 0)
            return errno;
        if (StillNamed(entry.fd, entry.path))
            return 0;
        flock(entry.fd, LOCK_UN);
        close(entry.fd);
        entry.fd = -1;
    }
    return ESTALE;
}

LockResult CPrinterLock::Lock(std::uint32_t timeoutMs)
{
    if (!m_entry) {
        m_error = EBADF;
        return LockResult::Failed;
    }
    Registry& registry = RegistryOf(m_registry);
    const auto self = std::this_thread::get_id();
    const std::uint64_t start = m_clock.NowMs();
    for (;;) {
        {
            std::lock_guard guard(registry.mutex);
            ForgetInherited(registry);
            Entry& entry = *m_entry;
            if (entry.stale) {
                m_error = EBADF;
                return LockResult::Failed;
            }
            if (entry.depth > 0 && entry.owner == self) {
                if (entry.depth == INT_MAX) {
                    m_error = EOVERFLOW;
                    return LockResult::Failed;
                }
                ++entry.depth;
                ++m_held;
                return LockResult::Acquired;
            }
            if (entry.depth == 0) {
                const int error = TryFileLock(entry);
                if (error == 0) {
                    entry.owner = self;
                    entry.depth = 1;
                    ++m_held;
                    return LockResult::Acquired;
                }
                if (error != EWOULDBLOCK) {
                    m_error = error;
                    return LockResult::Failed;
                }
            }
        }
        const std::uint64_t elapsed = m_clock.NowMs() - start;
        if (elapsed >= timeoutMs)
            return LockResult::TimedOut;
        m_clock.SleepMs(std::uint32_t(std::min<std::uint64_t>(POLL_MS, timeoutMs - elapsed)));
    }
}

bool CPrinterLock::Unlock()
{
    if (!m_entry || m_held == 0)
        return false;
    Registry& registry = RegistryOf(m_registry);
    std::lock_guard guard(registry.mutex);
    ForgetInherited(registry);
    Entry& entry = *m_entry;
    if (entry.stale || entry.owner != std::this_thread::get_id())
        return false;
    --m_held;
    if (--entry.depth == 0)
        flock(entry.fd, LOCK_UN);
    return true;
}
