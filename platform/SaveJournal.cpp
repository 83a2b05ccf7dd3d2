#include "platform/SaveJournal.h"

#include "platform/EscapedName.h"
#include "platform/FileDescriptor.h"
#include "platform/FolderLock.h"
#include "platform/RegularFile.h"
#include "platform/Sha256.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <sstream>

namespace SaveJournal {

namespace {

constexpr const char* kHeader = "save-journal 2";
// Stands for an empty name; an escaped name never is one, since '.' is always escaped.
constexpr const char* kNone = ".";
// Profiles are small; a larger file is not one the program saves.
constexpr std::size_t kLargestFile = std::size_t(1) << 30;

std::string PathOf(const std::string& folder, const std::string& name)
{
    return folder + '/' + name;
}

bool Exists(const std::string& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
}

// A regular file that is nothing else: a file with a second hard link may be another of the user's
// files under a save's name, and a save never makes one, so it is treated as a link is.
bool IsOwnRegularFile(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_nlink == 1;
}

bool IsRegular(const std::string& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 && IsOwnRegularFile(st);
}

bool DigitsFrom(const std::string& text, std::size_t begin, std::size_t end)
{
    if (begin >= end)
        return false;
    for (std::size_t i = begin; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

// "<prefix><digits>-<digits>"
bool HasNumberedName(const std::string& name, const char* prefix)
{
    const std::size_t length = std::strlen(prefix);
    if (name.compare(0, length, prefix) != 0)
        return false;
    const std::size_t dash = name.find('-', length);
    return dash != std::string::npos && DigitsFrom(name, length, dash) && DigitsFrom(name, dash + 1, name.size());
}

// What a look at a file a journal names found.
enum class Content
{
    Hashed,     // a regular file of its own, read whole
    NotOurs,    // missing, a link, a hard-linked or non-regular file: never a save's own
    Unreadable, // a regular file of its own that the system does not let be read
};

// The SHA-256 of a regular file's content; nothing for anything else, a link or a hard-linked file
// included.
Content HashOf(const std::string& path, std::string& hash)
{
    std::string bytes;
    struct stat before{};
    struct stat after{};
    if (::lstat(path.c_str(), &before) != 0 || !IsOwnRegularFile(before))
        return Content::NotOurs;
    int why = 0;
    switch (ReadRegularFile(path.c_str(), kLargestFile, bytes, AT_FDCWD, false, &why)) {
    case FileReadStatus::Ok:
        break;
    case FileReadStatus::Unreadable:
        // Gone, or made a link, since the look above.
        return why == ENOENT || why == ELOOP ? Content::NotOurs : Content::Unreadable;
    case FileReadStatus::NotRegular:
    case FileReadStatus::TooLarge:
        return Content::NotOurs;
    }
    if (::lstat(path.c_str(), &after) != 0 || !IsOwnRegularFile(after) || after.st_ino != before.st_ino ||
        after.st_dev != before.st_dev)
        return Content::NotOurs;
    hash = Sha256Hex(bytes);
    return Content::Hashed;
}

bool IsHash(const std::string& text)
{
    if (text.size() != 64)
        return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// A name a journal may give a target: none of the names the save and the lock keep for themselves.
bool IsTargetName(const std::string& name)
{
    return !IsSaveFileName(name) && name != CFolderLock::FILE_NAME && name != CFolderLock::OWNER_FILE_NAME &&
           name != CFolderLock::TAKE_OVER_FILE_NAME && name.rfind(CFolderLock::WRITER_MARK_PREFIX, 0) != 0;
}

std::string Encode(const std::string& name)
{
    return name.empty() ? std::string(kNone) : EscapeName(name, HexCase::Upper);
}

// The name back from Encode; false for text Encode never makes.
bool Decode(const std::string& text, std::string& name)
{
    name.clear();
    if (text == kNone)
        return true;
    if (!UnescapeName(text, name))
        return false;
    // A name holds no slash and is never empty, "." or "..".
    return !name.empty() && name.find('/') == std::string::npos && name.find('\0') == std::string::npos &&
           name != "." && name != "..";
}

void SetError(int* error, int why)
{
    if (error)
        *error = why;
}

// A name only a save gives a copy of old content.
bool IsOldCopyName(const std::string& name)
{
    return HasNumberedName(name, ".old-");
}

// The regular files of folder named as a save's own, the journal aside, in byte order; false when
// the folder cannot be listed whole.
bool SaveFilesIn(const std::string& folder, std::vector<std::string>& names)
{
    names.clear();
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return false;
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != FILE_NAME && IsSaveFileName(name) && IsRegular(PathOf(folder, name)))
            names.push_back(name);
        errno = 0;
    }
    if (errno != 0)
        return false;
    std::sort(names.begin(), names.end());
    return true;
}

// Writes text under a new ".tmp-" name beside the journal, synced, and renames it into the
// journal's place, syncing the folder.
bool Place(const std::string& folder, const std::string& text, const std::function<bool()>& mayPlace, int* error)
{
    // Written under a name of its own, so nothing standing at a fixed name is ever written through;
    // as readable as a new profile, so whoever may change the profiles may undo the save.
    std::string fresh;
    CFileDescriptor fd(CreateNumberedFile(PathOf(folder, ""), ".tmp-", 0666, fresh));
    if (!fd.IsOpen()) {
        SetError(error, errno);
        return false;
    }
    int why = WriteSyncClose(fd.Release(), text.data(), text.size());
    if (why == 0 && mayPlace && !mayPlace())
        why = EIO;
    if (why == 0 && ::rename(fresh.c_str(), PathOf(folder, FILE_NAME).c_str()) != 0)
        why = errno;
    if (why != 0) {
        ::unlink(fresh.c_str());
        SetError(error, why);
        return false;
    }
    // The journal must be on disk before any target changes.
    SyncFolder(folder);
    return true;
}

} // namespace

bool IsSaveFileName(const std::string& name)
{
    return name == FILE_NAME || name == NEW_FILE_NAME || HasNumberedName(name, ".tmp-") ||
           HasNumberedName(name, ".old-") || HasNumberedName(name, CFolderLock::STALE_RECORD_PREFIX) ||
           HasNumberedName(name, CFolderLock::NEW_RECORD_PREFIX);
}

void SyncFolder(const std::string& folder)
{
    const CFileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.IsOpen())
        ::fsync(fd.Get()); // some file systems refuse it for folders; their renames are then as safe as they get
}

bool Open(const std::string& folder, int* error)
{
    const std::string path = PathOf(folder, FILE_NAME);
    CFileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0666));
    if (!fd.IsOpen()) {
        SetError(error, errno);
        return false;
    }
    if (const int why = WriteSyncClose(fd.Release(), nullptr, 0); why != 0) {
        ::unlink(path.c_str());
        SetError(error, why);
        return false;
    }
    SyncFolder(folder);
    return true;
}

bool CopyBackup(const std::string& folder, const std::string& target, std::string& backup, std::string& hash,
                int* error)
{
    backup.clear();
    hash.clear();
    try {
        const std::string path = PathOf(folder, target);
        struct stat st{};
        if (::lstat(path.c_str(), &st) != 0) {
            SetError(error, errno);
            return errno == ENOENT;
        }
        if (!S_ISREG(st.st_mode)) {
            SetError(error, NOT_REGULAR_FILE);
            return false;
        }
        std::string bytes;
        int why = 0;
        if (ReadRegularFile(path.c_str(), kLargestFile, bytes, AT_FDCWD, false, &why) != FileReadStatus::Ok) {
            SetError(error, why != 0 ? why : NOT_REGULAR_FILE);
            return false;
        }
        // With the old file's mode, which it takes back when the save is undone: made with no more
        // access than that, also where the mode cannot be set afterwards.
        std::string copy;
        CFileDescriptor fd(CreateNumberedFile(PathOf(folder, ""), ".old-", st.st_mode & 0666, copy));
        if (!fd.IsOpen()) {
            SetError(error, errno);
            return false;
        }
        KeepMode(fd.Get(), st.st_mode);
        why = WriteSyncClose(fd.Release(), bytes.data(), bytes.size());
        if (why != 0) {
            ::unlink(copy.c_str());
            SetError(error, why);
            return false;
        }
        backup = copy.substr(copy.rfind('/') + 1);
        hash = Sha256Hex(bytes);
        return true;
    } catch (const std::bad_alloc&) {
        SetError(error, ENOMEM);
        return false;
    }
}

bool Write(const std::string& folder, const std::vector<SaveJournalEntry>& entries,
           const std::function<bool()>& mayPlace, int* error)
{
    std::string text = std::string(kHeader) + '\n';
    for (const SaveJournalEntry& entry : entries) {
        text += Encode(entry.target) + ' ' + Encode(entry.temporary) + ' ' + Encode(entry.backup) + ' ' +
                (entry.newHash.empty() ? std::string(kNone) : entry.newHash) + ' ' +
                (entry.oldHash.empty() ? std::string(kNone) : entry.oldHash) + '\n';
    }
    text += "end " + std::to_string(entries.size()) + '\n';
    if (text.size() > LARGEST_JOURNAL) {
        SetError(error, EFBIG);
        return false;
    }
    return Place(folder, text, mayPlace, error);
}

bool Settle(const std::string& folder, int* error)
{
    return Place(folder, std::string(), {}, error);
}

ReadResult Read(const std::string& folder, std::vector<SaveJournalEntry>& entries, int* error)
{
    entries.clear();
    const std::string path = PathOf(folder, FILE_NAME);
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return ReadResult::None;
        SetError(error, errno);
        return ReadResult::Unreadable;
    }
    if (!S_ISREG(st.st_mode))
        return ReadResult::Damaged;
    std::string text;
    int why = 0;
    switch (ReadRegularFile(path.c_str(), LARGEST_JOURNAL, text, AT_FDCWD, false, &why)) {
    case FileReadStatus::Ok:
        break;
    case FileReadStatus::Unreadable:
        // Gone, or made a link, since the look above.
        if (why == ENOENT)
            return ReadResult::None;
        if (why == ELOOP)
            return ReadResult::Damaged;
        SetError(error, why);
        return ReadResult::Unreadable;
    case FileReadStatus::NotRegular:
    case FileReadStatus::TooLarge:
        return ReadResult::Damaged;
    }
    // Placed empty by a save that had not replaced anything yet, or that counts already.
    if (text.empty())
        return ReadResult::Whole;
    try {
        std::istringstream lines(text);
        std::string line;
        if (!std::getline(lines, line) || line != kHeader)
            return ReadResult::Damaged;
        while (std::getline(lines, line)) {
            if (line.rfind("end ", 0) == 0) {
                // Whole only when the count matches and nothing follows.
                const bool whole = line == "end " + std::to_string(entries.size()) && lines.peek() == EOF &&
                                   !text.empty() && text.back() == '\n';
                if (!whole)
                    entries.clear();
                return whole ? ReadResult::Whole : ReadResult::Damaged;
            }
            std::istringstream fields(line);
            std::string target, temporary, backup, newHash, oldHash, extra;
            SaveJournalEntry entry;
            const bool read = fields >> target >> temporary >> backup >> newHash >> oldHash && !(fields >> extra) &&
                              Decode(target, entry.target) && Decode(temporary, entry.temporary) &&
                              Decode(backup, entry.backup);
            if (newHash != kNone)
                entry.newHash = newHash;
            if (oldHash != kNone)
                entry.oldHash = oldHash;
            // Only names a save gives, each with the hash of its content.
            const bool fits = read && !entry.target.empty() && IsTargetName(entry.target) &&
                              (entry.temporary.empty() ? entry.newHash.empty()
                                                       : HasNumberedName(entry.temporary, ".tmp-") && IsHash(entry.newHash)) &&
                              (entry.backup.empty() ? entry.oldHash.empty()
                                                    : HasNumberedName(entry.backup, ".old-") && IsHash(entry.oldHash));
            if (!fits) {
                entries.clear();
                return ReadResult::Damaged;
            }
            entries.push_back(std::move(entry));
        }
    } catch (const std::bad_alloc&) {
    }
    entries.clear();
    return ReadResult::Damaged;
}

bool RollBack(const std::string& folder, const std::vector<SaveJournalEntry>& entries,
              const RestoreHook& beforeRestore)
{
    bool settled = true;
    const auto done = [&settled](int result) { settled = settled && result == 0; };
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const SaveJournalEntry& entry = *it;
        if (beforeRestore)
            beforeRestore(entry.target);
        const std::string targetPath = PathOf(folder, entry.target);
        const std::string temporary = entry.temporary.empty() ? std::string() : PathOf(folder, entry.temporary);
        // The prepared file is gone once it stands at the target.
        const bool prepared = !temporary.empty() && Exists(temporary);
        std::string targetHash;
        const Content target = HashOf(targetPath, targetHash);
        const bool targetMissing = !Exists(targetPath);
        const bool targetRead = target == Content::Hashed;
        const bool targetIsNew = targetRead && !entry.newHash.empty() && !prepared && targetHash == entry.newHash;
        if (!entry.backup.empty()) {
            const std::string backup = PathOf(folder, entry.backup);
            std::string backupHash;
            const Content copy = HashOf(backup, backupHash);
            // A file that cannot be read may be the save's: nothing is decided on it, and the
            // journal stays for a look that can read it.
            if (copy == Content::Unreadable ||
                (copy == Content::Hashed && backupHash == entry.oldHash && target == Content::Unreadable)) {
                settled = false;
            } else if (copy == Content::Hashed && backupHash == entry.oldHash) {
                // Gone once it was put back; one with other content is not this save's.
                if (targetRead && targetHash == entry.oldHash)
                    done(::unlink(backup.c_str()));
                else if (targetMissing || targetIsNew)
                    done(::rename(backup.c_str(), targetPath.c_str()));
            }
        } else if (target == Content::Unreadable) {
            settled = false;
        } else if (targetIsNew) {
            // A new file of this save.
            done(::unlink(targetPath.c_str()));
        }
        if (!temporary.empty() && IsRegular(temporary))
            done(::unlink(temporary.c_str()));
    }
    SyncFolder(folder);
    return settled;
}

bool Remove(const std::string& folder)
{
    if (::unlink(PathOf(folder, FILE_NAME).c_str()) != 0 && errno != ENOENT)
        return false;
    SyncFolder(folder);
    return true;
}

namespace {

// What a save that died in folder left; with undo, rolled back and removed as Recover says,
// else only looked at.
SaveRemains Look(const std::string& folder, const RestoreHook* undo)
{
    std::vector<SaveJournalEntry> entries;
    SaveRemains remains;
    std::vector<std::string> left;
    switch (Read(folder, entries, &remains.error)) {
    case ReadResult::Damaged:
        remains.result = RecoverResult::Damaged;
        return remains;
    case ReadResult::Unreadable:
        remains.result = RecoverResult::Unreadable;
        return remains;
    case ReadResult::Whole: {
        // The journal stays until every file of its save is settled and gone, so that a later load
        // tries again and nothing it accounts for is ever left without it.
        bool settled = undo && RollBack(folder, entries, *undo) && SaveFilesIn(folder, left);
        for (const std::string& name : left)
            settled = (::unlink(PathOf(folder, name).c_str()) == 0 || errno == ENOENT) && settled;
        if (!settled || !Remove(folder))
            remains.result = RecoverResult::NotUndone;
        return remains;
    }
    case ReadResult::None:
        break;
    }
    // A folder that cannot be listed shows nothing, and what stands there stays. Without a
    // journal, an old copy may hold what a save replaced: it is kept. Anything else goes: a
    // prepared file (or journal draft, or case probe) belongs to a save that never counted, which
    // no journal made to count, and holds nothing the user would lose; so does a stale lock
    // record or an older version's draft. One that cannot be removed blocks nothing.
    SaveFilesIn(folder, left);
    for (const std::string& name : left) {
        if (IsOldCopyName(name))
            remains.kept.push_back(name);
        else if (undo)
            ::unlink(PathOf(folder, name).c_str());
    }
    if (!remains.kept.empty())
        remains.result = RecoverResult::LeftoversKept;
    return remains;
}

} // namespace

SaveRemains Recover(const std::string& folder, const RestoreHook& beforeRestore)
{
    return Look(folder, &beforeRestore);
}

SaveRemains Inspect(const std::string& folder)
{
    return Look(folder, nullptr);
}

} // namespace SaveJournal
