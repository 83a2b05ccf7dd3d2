#include "platform/SaveJournal.h"

#include "platform/EscapedName.h"
#include "platform/FileDescriptor.h"
#include "platform/FolderLock.h"
#include "platform/RegularFile.h"
#include "platform/Sha256.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The SHA-256 of a regular file's content; false for anything else, a link or a hard-linked file
// included.
bool HashOf(const std::string& path, std::string& hash)
{
    std::string bytes;
    struct stat before{};
    struct stat after{};
    if (::lstat(path.c_str(), &before) != 0 || !IsOwnRegularFile(before) ||
        ReadRegularFile(path.c_str(), kLargestFile, bytes, AT_FDCWD, false) != FileReadStatus::Ok ||
        ::lstat(path.c_str(), &after) != 0 || !IsOwnRegularFile(after) || after.st_ino != before.st_ino ||
        after.st_dev != before.st_dev)
        return false;
    hash = Sha256Hex(bytes);
    return true;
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
           name != CFolderLock::TAKE_OVER_FILE_NAME;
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

bool CopyBackup(const std::string& folder, const std::string& target, std::string& backup, std::string& hash)
{
    backup.clear();
    hash.clear();
    try {
        const std::string path = PathOf(folder, target);
        struct stat st{};
        if (::lstat(path.c_str(), &st) != 0)
            return errno == ENOENT;
        std::string bytes;
        if (!S_ISREG(st.st_mode) || ReadRegularFile(path.c_str(), kLargestFile, bytes, AT_FDCWD, false) != FileReadStatus::Ok)
            return false;
        std::string copy;
        CFileDescriptor fd(CreateNumberedFile(PathOf(folder, ""), ".old-", 0600, copy));
        if (!fd.IsOpen())
            return false;
        KeepMode(fd.Get(), st.st_mode);
        const bool written = WriteAll(fd.Get(), bytes.data(), bytes.size()) && ::fsync(fd.Get()) == 0;
        if (::close(fd.Release()) != 0 || !written) {
            ::unlink(copy.c_str());
            return false;
        }
        backup = copy.substr(copy.rfind('/') + 1);
        hash = Sha256Hex(bytes);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool Write(const std::string& folder, const std::vector<SaveJournalEntry>& entries,
           const std::function<bool()>& mayPlace)
{
    std::string text = std::string(kHeader) + '\n';
    for (const SaveJournalEntry& entry : entries) {
        text += Encode(entry.target) + ' ' + Encode(entry.temporary) + ' ' + Encode(entry.backup) + ' ' +
                (entry.newHash.empty() ? std::string(kNone) : entry.newHash) + ' ' +
                (entry.oldHash.empty() ? std::string(kNone) : entry.oldHash) + '\n';
    }
    text += "end " + std::to_string(entries.size()) + '\n';
    if (text.size() > LARGEST_JOURNAL)
        return false;

    // Written under a name of its own, so nothing standing at a fixed name is ever written through.
    std::string fresh;
    CFileDescriptor fd(CreateNumberedFile(PathOf(folder, ""), ".tmp-", 0600, fresh));
    if (!fd.IsOpen())
        return false;
    const bool written = WriteAll(fd.Get(), text.data(), text.size()) && ::fsync(fd.Get()) == 0;
    if (::close(fd.Release()) != 0 || !written) {
        ::unlink(fresh.c_str());
        return false;
    }
    if ((mayPlace && !mayPlace()) || ::rename(fresh.c_str(), PathOf(folder, FILE_NAME).c_str()) != 0) {
        ::unlink(fresh.c_str());
        return false;
    }
    // The journal must be on disk before any target changes.
    SyncFolder(folder);
    return true;
}

ReadResult Read(const std::string& folder, std::vector<SaveJournalEntry>& entries)
{
    entries.clear();
    const std::string path = PathOf(folder, FILE_NAME);
    if (!Exists(path))
        return ReadResult::None;
    std::string text;
    if (ReadRegularFile(path.c_str(), LARGEST_JOURNAL, text, AT_FDCWD, false) != FileReadStatus::Ok)
        return ReadResult::Damaged;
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
        const std::string target = PathOf(folder, entry.target);
        const std::string temporary = entry.temporary.empty() ? std::string() : PathOf(folder, entry.temporary);
        // The prepared file is gone once it stands at the target.
        const bool prepared = !temporary.empty() && Exists(temporary);
        std::string targetHash;
        const bool targetMissing = !Exists(target);
        const bool targetRead = !targetMissing && HashOf(target, targetHash);
        const bool targetIsNew = targetRead && !entry.newHash.empty() && !prepared && targetHash == entry.newHash;
        if (!entry.backup.empty()) {
            const std::string backup = PathOf(folder, entry.backup);
            std::string backupHash;
            // Gone once it was put back; one with other content is not this save's.
            if (HashOf(backup, backupHash) && backupHash == entry.oldHash) {
                if (targetRead && targetHash == entry.oldHash)
                    done(::unlink(backup.c_str()));
                else if (targetMissing || targetIsNew)
                    done(::rename(backup.c_str(), target.c_str()));
            }
        } else if (targetIsNew) {
            // A new file of this save.
            done(::unlink(target.c_str()));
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

RecoverResult Recover(const std::string& folder, const RestoreHook& beforeRestore)
{
    std::vector<SaveJournalEntry> entries;
    switch (Read(folder, entries)) {
    case ReadResult::Damaged:
        return RecoverResult::Damaged;
    case ReadResult::Whole:
        // Kept until every file is settled, so that a later load tries again.
        if (!RollBack(folder, entries, beforeRestore) || !Remove(folder))
            return RecoverResult::NotUndone;
        break;
    case ReadResult::None:
        break;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return RecoverResult::Clean;
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (IsSaveFileName(name))
            leftovers.push_back(name);
    }
    for (const std::string& name : leftovers) {
        if (IsRegular(PathOf(folder, name)))
            ::unlink(PathOf(folder, name).c_str());
    }
    return RecoverResult::Clean;
}

} // namespace SaveJournal
