/*
 * Replaces file calls of the C library inside the test program, so that code under test meets
 * refusals and odd folders on an ordinary disk. Constructors of the classes in the header store
 * their settings in process-wide variables or in a table of slots, and destructors take them back.
 * The replaced calls read those settings, then fail with errno set, change the answer, or pass the
 * call on. Passing on goes straight to the kernel, or for folder listings to the library's own
 * function, because calling the replaced name again would recurse. Settings are atomic or
 * published through an atomic, since calls may come from several threads.
 */
#include "tests/libraries/FileSystemQuirks.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <wctype.h>

namespace {

// Zero in either error variable lets the call through to the kernel.
std::atomic<int> g_modeError{0};
std::atomic<int> g_modeCalls{0};
std::atomic<int> g_flockError{0};
// A count, not a flag, so objects may overlap and the files stay read-only until the last one is
// gone.
std::atomic<int> g_readOnly{0};

// The folder that ignores case, by device and inode; inode 0 while there is none.
std::atomic<dev_t> g_folderDevice{0};
std::atomic<ino_t> g_folderInode{0};

// The calls themselves, past every stand-in.
int RawStat(const char* path, struct stat* st, int flags)
{
    // syscall returns -1 and sets errno as the library's stat would. The kernel fills st directly,
    // so struct stat must have the kernel's layout.
    return static_cast<int>(::syscall(SYS_newfstatat, AT_FDCWD, path, st, flags));
}

int RawOpen(int folder, const char* path, int flags, mode_t mode)
{
    return static_cast<int>(::syscall(SYS_openat, folder, path, flags, mode));
}

std::atomic<bool> g_asciiOnly{false};
std::atomic<bool> g_nodePerSpelling{false};

// The name in wide characters; empty when it is no UTF-8.
std::wstring Wide(const char* name, locale_t utf8)
{
    // mbstowcs converts by the current locale. uselocale changes it for this thread alone, and the
    // previous one is put back before returning.
    const locale_t previous = uselocale(utf8);
    // No character takes less than one byte, so the byte length is room enough.
    std::wstring wide(std::strlen(name), L'\0');
    const std::size_t length = std::mbstowcs(wide.data(), name, wide.size());
    uselocale(previous);
    wide.resize(length == static_cast<std::size_t>(-1) ? 0 : length);
    return wide;
}

// As the folder compares names: exFAT turns each character of the Basic Multilingual Plane to
// upper case with its up-case table (the Unicode simple mapping), FAT on Linux only ASCII letters.
bool EqualIgnoringCase(const char* a, const char* b)
{
    // Made once and kept for the whole run. Where the system has no such locale it is null, and
    // only ASCII letters are folded.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (g_asciiOnly.load() || !utf8) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        for (; *a && *b; ++a, ++b) {
            if (lower(*a) != lower(*b))
                return false;
        }
        // Equal only if both names ended together; otherwise one is a prefix of the other.
        return *a == *b;
    }
    const std::wstring wa = Wide(a, utf8);
    const std::wstring wb = Wide(b, utf8);
    // Names that are no UTF-8 are compared byte by byte. Folding maps one character to one
    // character, so names of different length cannot be equal.
    if (wa.empty() || wa.size() != wb.size())
        return std::strcmp(a, b) == 0;
    // Characters beyond the Basic Multilingual Plane keep their case and must match exactly.
    const auto upper = [](wchar_t c) { return c > 0xFFFF ? c : static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), utf8)); };
    for (std::size_t i = 0; i < wa.size(); ++i) {
        if (upper(wa[i]) != upper(wb[i]))
            return false;
    }
    return true;
}

// path, or, when it names an entry of the folder that ignores case by another spelling, the path
// of that entry.
std::string Resolved(const char* path, int folder = AT_FDCWD)
{
    // A path relative to an open folder is left as it is. A null path becomes an empty one, which
    // the kernel then refuses.
    if (!path || g_folderInode.load() == 0 || (folder != AT_FDCWD && path[0] != '/'))
        return path ? path : "";
    const std::string full = path;
    const std::size_t slash = full.rfind('/');
    // "a.xml" splits into "." and "a.xml", "/a.xml" into "/" and "a.xml".
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : full.substr(0, slash);
    const std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
    struct stat st{};
    // An entry with the exact spelling wins, so the search below runs only when there is none.
    // Links are not followed there, so a dangling link still counts as present. st is reused by
    // that last call, which must stay after the comparison of device and inode.
    if (name.empty() || name == "." || name == ".." || RawStat(dir.c_str(), &st, 0) != 0 ||
        st.st_dev != g_folderDevice.load() || st.st_ino != g_folderInode.load() ||
        RawStat(path, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return full;
    // These are the replaced calls of this file, so a failing OpenDir or ReadDir for this folder
    // also ends the search here and is counted.
    const std::unique_ptr<DIR, int (*)(DIR*)> entries(::opendir(dir.c_str()), ::closedir);
    while (const dirent* entry = entries ? ::readdir(entries.get()) : nullptr) {
        if (EqualIgnoringCase(entry->d_name, name.c_str()))
            return dir + '/' + entry->d_name;
    }
    // Nothing fits: the path stays as spelled, so a file created through it gets the caller's
    // spelling.
    return full;
}

// stat of path; an entry found by another spelling shows an inode number of that spelling's own
// where the folder gives each spelling a node.
int StatAsSpelled(const char* path, struct stat* st, int flags)
{
    const std::string resolved = Resolved(path);
    const int result = RawStat(resolved.c_str(), st, flags);
    // The | 1 keeps bit 32 set after the shift, so the number always differs from the real one.
    // The same path string gives the same number each time.
    if (result == 0 && g_nodePerSpelling.load() && path && resolved != path)
        st->st_ino ^= (std::hash<std::string>{}(path) | 1) << 32;
    return result;
}

mode_t ModeArgument(int flags, va_list args)
{
    // The caller passes a mode only with these flags; reading it otherwise is undefined. O_TMPFILE
    // consists of several bits, one shared with O_DIRECTORY, so all of them are compared.
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, unsigned)) : 0;
}

// The folder a stand-in is made for, which must be there.
struct stat FolderOrAbort(const std::string& folder, const char* who)
{
    struct stat st{};
    // Stopping the program keeps a mistyped folder from turning a test into one that checks
    // nothing.
    if (RawStat(folder.c_str(), &st, 0) != 0) {
        std::fprintf(stderr, "%s: no folder %s\n", who, folder.c_str());
        std::abort();
    }
    return st;
}

// The failing calls: a slot is free while its call is kNone.
constexpr int kNone = -1;
constexpr int kSlots = 4;
// The plain fields are written only while the slot is free, and call is stored last. A thread that
// sees call set therefore sees the other fields filled in.
struct FailingSlot
{
    std::atomic<int> call{kNone};
    int error = 0;
    // Read for ReadDir only.
    int after = 0;
    dev_t device = 0;
    ino_t inode = 0;
    std::string pattern;
};
FailingSlot g_slots[kSlots];
std::mutex g_slotsMutex;
// Lets the replaced calls skip the slots, and the system calls needed to match them, while no
// object lives.
std::atomic<int> g_activeSlots{0};
std::atomic<int> g_failures{0};
// Entries given so far by each listing of a folder whose ReadDir fails.
std::mutex g_listingsMutex;
// Keyed by address, which a later listing may get again, so closedir removes the entry.
std::map<DIR*, int> g_listings;

bool IsFolderOf(const FailingSlot& slot, const std::string& dir)
{
    struct stat st{};
    // Comparing device and inode recognises the folder through relative paths and symbolic links
    // too.
    return RawStat(dir.c_str(), &st, 0) == 0 && st.st_dev == slot.device && st.st_ino == slot.inode;
}

// The path a descriptor was opened with, as the system tells it.
std::string PathOfDescriptor(int fd)
{
    // The kernel shows the present path: after a rename, a write is matched against the new name.
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    // readlink adds no final zero, so the length comes from its result.
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// path (relative to the open folder dirFd) names an entry of the slot's folder matching its pattern.
bool Matches(const FailingSlot& slot, int dirFd, const char* path)
{
    if (!path || !*path)
        return false;
    std::string full = path;
    // "tol_a.xml" becomes "./tol_a.xml", so a slash is always found below.
    if (full[0] != '/') {
        const std::string base = dirFd == AT_FDCWD ? "." : PathOfDescriptor(dirFd);
        full = base + '/' + full;
    }
    const std::size_t slash = full.rfind('/');
    const std::string dir = slash == 0 ? "/" : full.substr(0, slash);
    const std::string name = full.substr(slash + 1);
    // A path ending in a slash has no name left and does not match. Without flags fnmatch lets '*'
    // match a leading dot.
    return !name.empty() && IsFolderOf(slot, dir) && ::fnmatch(slot.pattern.c_str(), name.c_str(), 0) == 0;
}

// True, with errno set, when a call this slot makes fail does; a call that kills never returns.
bool Failed(const FailingSlot& slot)
{
    // SIGKILL cannot be caught and no destructor runs, so files stay as they were at that moment.
    if (slot.error == CFailingCall::KILLED)
        ::raise(SIGKILL);
    ++g_failures;
    errno = slot.error;
    return true;
}

// True, with errno set, when this call of kind call on path fails.
bool Fails(CFailingCall::Call call, int dirFd, const char* path)
{
    if (g_activeSlots.load() == 0)
        return false;
    for (const FailingSlot& slot : g_slots) {
        // The first slot that fits decides, in the order of the table.
        if (slot.call.load() == static_cast<int>(call) && Matches(slot, dirFd, path))
            return Failed(slot);
    }
    return false;
}

bool FailsOnDescriptor(CFailingCall::Call call, int fd)
{
    if (g_activeSlots.load() == 0)
        return false;
    for (const FailingSlot& slot : g_slots) {
        if (slot.call.load() != static_cast<int>(call))
            continue;
        // Looked up only once a slot of this kind is found, which spares ordinary reads and writes
        // the extra system call.
        const std::string path = PathOfDescriptor(fd);
        // Pipes and sockets show text such as "pipe:[123]" without a leading slash, which would
        // otherwise be taken for a relative path.
        if (!path.empty() && path[0] == '/' && Matches(slot, AT_FDCWD, path.c_str()))
            return Failed(slot);
    }
    return false;
}

// The slot whose call of kind call fails for the folder itself; null when none.
const FailingSlot* FailingFolderCall(CFailingCall::Call call, const std::string& dir)
{
    if (g_activeSlots.load() == 0)
        return nullptr;
    for (const FailingSlot& slot : g_slots) {
        if (slot.call.load() == static_cast<int>(call) && IsFolderOf(slot, dir))
            return &slot;
    }
    return nullptr;
}

std::atomic<bool> g_locksOnEachComputer{false};
std::atomic<long> g_fileSystemType{0};

// The next definition after this program's own, normally the C library's. Listings need it because
// a DIR is the library's private structure, which no system call can fill.
template <class Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

CRefusedFileModes::CRefusedFileModes(int error)
{
    g_modeCalls = 0;
    g_modeError = error;
}

CRefusedFileModes::~CRefusedFileModes()
{
    // The count stays, so Calls can still be read after the object is gone.
    g_modeError = 0;
}

int CRefusedFileModes::Calls()
{
    return g_modeCalls.load();
}

CCaseInsensitiveFolder::CCaseInsensitiveFolder(const std::string& folder, Letters letters, Nodes nodes)
{
    g_asciiOnly = letters == Letters::Ascii;
    g_nodePerSpelling = nodes == Nodes::OnePerSpelling;
    const struct stat st = FolderOrAbort(folder, "CCaseInsensitiveFolder");
    g_folderDevice = st.st_dev;
    // Stored last, since a nonzero inode is what switches the folder's behaviour on.
    g_folderInode = st.st_ino;
}

CCaseInsensitiveFolder::~CCaseInsensitiveFolder()
{
    // Enough to end it: Resolved returns at its first test, and no other spelling is found any
    // more.
    g_folderInode = 0;
}

CNoFileLocks::CNoFileLocks(int error)
{
    g_flockError = error;
}

CNoFileLocks::~CNoFileLocks()
{
    g_flockError = 0;
}

CFailingCall::CFailingCall(Call call, int error, const std::string& folder, const std::string& pattern, int after)
{
    const struct stat st = FolderOrAbort(folder, "CFailingCall");
    // Keeps two objects made at once from taking the same slot.
    const std::lock_guard guard(g_slotsMutex);
    m_slot = 0;
    while (m_slot < kSlots && g_slots[m_slot].call.load() != kNone)
        ++m_slot;
    if (m_slot == kSlots) {
        std::fprintf(stderr, "CFailingCall: more than %d at once\n", kSlots);
        std::abort();
    }
    FailingSlot& slot = g_slots[m_slot];
    slot.device = st.st_dev;
    slot.inode = st.st_ino;
    slot.pattern = pattern;
    slot.after = after;
    slot.error = error;
    // Only the first of several overlapping objects resets the count, so Failures sums over all of
    // them and can be read after the last.
    if (g_activeSlots++ == 0)
        g_failures = 0;
    // Publishes the slot; a call that saw it earlier could match against half-filled fields.
    slot.call = static_cast<int>(call);
}

CFailingCall::~CFailingCall()
{
    const std::lock_guard guard(g_slotsMutex);
    g_slots[m_slot].call = kNone;
    --g_activeSlots;
    // Taken after g_slotsMutex here; code that needs both must keep this order. The counts go so
    // that a later object starts from nothing.
    const std::lock_guard listings(g_listingsMutex);
    g_listings.clear();
}

int CFailingCall::Failures()
{
    return g_failures.load();
}

CLocksOnEachComputer::CLocksOnEachComputer(long type)
{
    // The type comes first, so a thread that sees the flag also sees the type.
    g_fileSystemType = type;
    g_locksOnEachComputer = true;
}

CLocksOnEachComputer::~CLocksOnEachComputer()
{
    g_locksOnEachComputer = false;
}

CReadOnlyFiles::CReadOnlyFiles()
{
    ++g_readOnly;
}

CReadOnlyFiles::~CReadOnlyFiles()
{
    --g_readOnly;
}

extern "C" int flock(int fd, int operation)
{
    // A refusal goes before the locks that stay on each computer when both are set.
    if (const int error = g_flockError.load()) {
        errno = error;
        return -1;
    }
    // The kernel is not asked, so no lock is taken and a second holder succeeds as well.
    if (g_locksOnEachComputer.load())
        return 0;
    return static_cast<int>(::syscall(SYS_flock, fd, operation));
}

extern "C" int fstatfs(int fd, struct statfs* fs) noexcept
{
    const int result = static_cast<int>(::syscall(SYS_fstatfs, fd, fs));
    // The other fields keep the real file system's values.
    if (result == 0 && g_locksOnEachComputer.load())
        fs->f_type = g_fileSystemType.load();
    return result;
}

extern "C" int fstatfs64(int fd, struct statfs64* fs) noexcept
{
    // Relies on both structures having the same layout, as on 64-bit Linux.
    return fstatfs(fd, reinterpret_cast<struct statfs*>(fs));
}

extern "C" int fchmod(int fd, mode_t mode) noexcept
{
    if (const int error = g_modeError.load()) {
        ++g_modeCalls;
        errno = error;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fchmod, fd, mode));
}

extern "C" int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    // The pattern is compared with the name as the caller spells it, before another spelling is
    // resolved.
    if (Fails(CFailingCall::Call::Open, AT_FDCWD, path))
        return -1;
    return RawOpen(AT_FDCWD, Resolved(path).c_str(), flags, mode);
}

// Code built for large files calls this name instead of open, so both must behave alike.
extern "C" int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    if (Fails(CFailingCall::Call::Open, AT_FDCWD, path))
        return -1;
    return RawOpen(AT_FDCWD, Resolved(path).c_str(), flags, mode);
}

extern "C" int openat(int folder, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    if (Fails(CFailingCall::Call::Open, folder, path))
        return -1;
    // An absolute path ignores folder and may be resolved; one relative to an open folder goes to
    // the kernel unchanged.
    return RawOpen(folder, Resolved(path, folder).c_str(), flags, mode);
}

extern "C" int openat64(int folder, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    if (Fails(CFailingCall::Call::Open, folder, path))
        return -1;
    return RawOpen(folder, Resolved(path, folder).c_str(), flags, mode);
}

extern "C" int stat(const char* path, struct stat* st) noexcept
{
    return StatAsSpelled(path, st, 0);
}

extern "C" int lstat(const char* path, struct stat* st) noexcept
{
    return StatAsSpelled(path, st, AT_SYMLINK_NOFOLLOW);
}

extern "C" int rename(const char* from, const char* to) noexcept
{
    // Checked before the slots, so these refusals do not count in Failures.
    if (g_readOnly.load() > 0) {
        errno = EROFS;
        return -1;
    }
    if (Fails(CFailingCall::Call::Rename, AT_FDCWD, to))
        return -1;
    // If "tol_A.xml" exists, renaming onto "TOL_a.xml" replaces it and leaves the spelling
    // "tol_A.xml".
    return static_cast<int>(::syscall(SYS_renameat, AT_FDCWD, Resolved(from).c_str(), AT_FDCWD, Resolved(to).c_str()));
}

extern "C" int unlink(const char* path) noexcept
{
    if (g_readOnly.load() > 0) {
        errno = EROFS;
        return -1;
    }
    if (Fails(CFailingCall::Call::Unlink, AT_FDCWD, path))
        return -1;
    // Flag 0 removes files only; a folder is refused by the kernel.
    return static_cast<int>(::syscall(SYS_unlinkat, AT_FDCWD, Resolved(path).c_str(), 0));
}

extern "C" ssize_t read(int fd, void* bytes, size_t size)
{
    if (FailsOnDescriptor(CFailingCall::Call::Read, fd))
        return -1;
    return ::syscall(SYS_read, fd, bytes, size);
}

extern "C" ssize_t write(int fd, const void* bytes, size_t size)
{
    // Fails before any byte is passed on, so nothing of this write reaches the file.
    if (FailsOnDescriptor(CFailingCall::Call::Write, fd))
        return -1;
    return ::syscall(SYS_write, fd, bytes, size);
}

extern "C" int fsync(int fd)
{
    if (FailsOnDescriptor(CFailingCall::Call::Fsync, fd))
        return -1;
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" DIR* opendir(const char* path)
{
    // Looked up at the first call and kept.
    static const auto next = Next<DIR* (*)(const char*)>("opendir");
    if (const FailingSlot* slot = FailingFolderCall(CFailingCall::Call::OpenDir, path)) {
        Failed(*slot);
        return nullptr;
    }
    return next(path);
}

namespace {

// True, with errno set, when the listing dir is of a folder whose ReadDir fails and has given its
// entries.
bool ListingFails(DIR* dir)
{
    const FailingSlot* slot = FailingFolderCall(CFailingCall::Call::ReadDir, PathOfDescriptor(::dirfd(dir)));
    if (!slot)
        return false;
    {
        const std::lock_guard guard(g_listingsMutex);
        // With after = 2 the calls see 0 and 1 and pass, the third sees 2 and fails, as do later
        // ones. "." and ".." count as entries too.
        if (g_listings[dir]++ < slot->after)
            return false;
    }
    return Failed(*slot);
}

} // namespace

extern "C" dirent* readdir(DIR* dir)
{
    static const auto next = Next<dirent* (*)(DIR*)>("readdir");
    // Null also marks the end of a listing; the errno set by Failed is what tells the two apart.
    return ListingFails(dir) ? nullptr : next(dir);
}

extern "C" dirent64* readdir64(DIR* dir)
{
    static const auto next = Next<dirent64* (*)(DIR*)>("readdir64");
    return ListingFails(dir) ? nullptr : next(dir);
}

extern "C" int closedir(DIR* dir)
{
    static const auto next = Next<int (*)(DIR*)>("closedir");
    {
        const std::lock_guard guard(g_listingsMutex);
        // Before the real close: afterwards another thread could be given the same address, and
        // its count would be erased.
        g_listings.erase(dir);
    }
    return next(dir);
}
