#include "platform/PrinterLock.h"

#include <algorithm>
#include <array>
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

// Every open lock file of the process, one record per file, so that all handles of one printer share
// one descriptor (flock on two descriptors of one process would exclude the process from itself).
struct Registry
{
    std::mutex mutex;
    pid_t pid = getpid();
    std::vector<std::weak_ptr<CPrinterLock::Entry>> entries;
};

Registry& TheRegistry()
{
    static Registry* registry = [] {
        auto* r = new Registry; // lives until exit, so handles destroyed at exit still find it
        // A child must not inherit the registry half-way through a change by another thread.
        pthread_atfork([] { TheRegistry().mutex.lock(); }, [] { TheRegistry().mutex.unlock(); },
                       [] { TheRegistry().mutex.unlock(); });
        return r;
    }();
    return *registry;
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

std::array<std::uint8_t, 32> Sha256(const std::string& text)
{
    static constexpr std::uint32_t K[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
    std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    const auto rotr = [](std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };

    // The message, the 0x80 marker, zeros up to 56 mod 64, then the bit length big-endian.
    std::vector<std::uint8_t> data(text.begin(), text.end());
    const std::uint64_t bits = std::uint64_t(text.size()) * 8u;
    data.push_back(0x80);
    while (data.size() % 64 != 56)
        data.push_back(0);
    for (int i = 7; i >= 0; --i)
        data.push_back(std::uint8_t(bits >> (8 * i)));

    for (std::size_t block = 0; block < data.size(); block += 64) {
        std::uint32_t w[64];
        for (int i = 0; i < 16; ++i)
            w[i] = std::uint32_t(data[block + 4 * i]) << 24 | std::uint32_t(data[block + 4 * i + 1]) << 16
                   | std::uint32_t(data[block + 4 * i + 2]) << 8 | std::uint32_t(data[block + 4 * i + 3]);
        for (int i = 16; i < 64; ++i) {
            const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t t1 = k + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
            const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            k = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
        h[5] += f;
        h[6] += g;
        h[7] += k;
    }
    std::array<std::uint8_t, 32> digest{};
    for (int i = 0; i < 32; ++i)
        digest[i] = std::uint8_t(h[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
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

constexpr char HEX[] = "0123456789ABCDEF";
constexpr std::size_t LONGEST_ESCAPED_NAME = 200;

bool KeptAsIs(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

} // namespace

CPrinterLock::CPrinterLock(IClock& clock) : m_clock(clock) {}

CPrinterLock::~CPrinterLock()
{
    Close();
}

std::string CPrinterLock::LockFileName(const std::string& printerName)
{
    std::string name = "printer-";
    for (const char ch : printerName) {
        const auto c = static_cast<unsigned char>(ch);
        if (KeptAsIs(c)) {
            name += ch;
        } else {
            name += '%';
            name += HEX[c >> 4];
            name += HEX[c & 0xF];
        }
    }
    name += ".lock";
    if (name.size() <= LONGEST_ESCAPED_NAME)
        return name;
    name = "printer~";
    for (const std::uint8_t byte : Sha256(printerName)) {
        name += HEX[byte >> 4];
        name += HEX[byte & 0xF];
    }
    return name + ".lock";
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

        Registry& registry = TheRegistry();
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
    Registry& registry = TheRegistry();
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
    Registry& registry = TheRegistry();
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
    Registry& registry = TheRegistry();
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
