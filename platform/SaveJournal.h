#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The record that makes a save of several files in one folder all or nothing across a kill or a
// power cut. A save places the journal "<folder>/.save-journal" before it makes its first file, empty
// at first (nothing to undo yet). Before the first file is replaced, the journal lists every file of
// the save: its target, the prepared new content and a copy of the old content. It is written under
// a new ".tmp-<pid>-<n>" name, synced, renamed into place and the folder synced, so it is there whole
// or not at all. Once every target is replaced, an empty journal takes its place: from then on the
// save counts. The save then removes its old copies, and the journal last. A journal found later
// means the save never ended: RollBack then puts every target back as it was, which can be repeated
// any number of times, so a kill while rolling back is rolled back again at the next look.
//
// Every name is a plain file name in the folder. The files a save makes for itself are hidden and
// have names no profile has: ".tmp-<pid>-<n>" (prepared, and the journal before it is placed),
// ".old-<pid>-<n>" (copies of old content) and the journal's own names. The folder's lock
// (CFolderLock) is held by a save from its first file to its end, so under that lock any of these
// files is a leftover of a save that died, and while its journal stands, the journal accounts for
// it. A prepared file that no journal accounts for belongs to a save that never counted (a save
// counts only through its journal), so it holds nothing the user would lose and goes with the next
// look under the lock. Old copies that no journal accounts for (its journal was moved away or lost)
// may be all that is left of a save's old content: they are kept and told, never removed. Every
// file a save makes gets the mode a new profile gets (0666 less the umask; an old copy, its old
// file's), so any user who may change the profiles of a shared folder may finish or undo a save.
//
// A journal may be stale (restored from a backup) or foreign, so rolling back trusts only what it
// can prove: each entry carries the SHA-256 of the prepared content and of the old copy; only a
// regular file with a save file name, no second hard link and the named content is used, and a
// target is replaced or removed only while it is missing or holds that save's own content. A journal that is not one a
// save wrote whole (too large, not a regular file, not in this format) is damaged: nothing it
// names is touched, and it stays for the user to move. One that stands but cannot be read (its
// owner or permission, a failing device) is never taken for none: nothing is touched while it stays.
struct SaveJournalEntry
{
    std::string target;    // the file the save changes
    std::string temporary; // its prepared new content; empty when the save removes it
    std::string backup;    // a copy of its content before the save; empty when there was no file
    std::string newHash;   // SHA-256 (hex) of the prepared content; empty with no temporary
    std::string oldHash;   // SHA-256 (hex) of the old copy; empty with no backup
};

namespace SaveJournal {

constexpr const char* FILE_NAME = ".save-journal";
// Where older versions wrote the journal before placing it; removed as a leftover.
constexpr const char* NEW_FILE_NAME = ".save-journal-new";
// A journal is a few lines a file; a larger file is damaged, and never read whole.
constexpr std::size_t LARGEST_JOURNAL = std::size_t(1) << 20;

enum class ReadResult
{
    None,       // no journal
    Whole,      // a journal a save wrote whole (empty: nothing to undo)
    Damaged,    // something else stands at its name
    Unreadable, // a regular file stands there that the system does not let be read
};

enum class RecoverResult
{
    Clean,         // nothing of a dead save is left
    NotUndone,     // a dead save's journal stands: its files could not all be put back or removed
    Damaged,       // a damaged journal stands; nothing was touched
    Unreadable,    // the journal stands but cannot be read; nothing was touched
    LeftoversKept, // no journal, but old copies of a save stand; they were kept
};

// What a look at a folder found of saves that died there.
struct SaveRemains
{
    RecoverResult result = RecoverResult::Clean;
    int error = 0;                 // Unreadable: the errno of the failed read
    std::vector<std::string> kept; // LeftoversKept: their names, in byte order
};

// Called before each target is put back; a test seam for a kill half-way.
using RestoreHook = std::function<void(const std::string& target)>;

// The error out-parameters below receive the errno of the call that failed, or NOT_REGULAR_FILE
// (platform/RegularFile) when something other than a regular file stands in the way.

// Places the empty journal of a save that starts in folder, synced; false, with none left, when it
// cannot be made (something stands at its name: EEXIST).
bool Open(const std::string& folder, int* error = nullptr);

// Copies the file `target` of folder, mode included, into a new ".old-<pid>-<n>" beside it, synced;
// backup receives its name and hash the SHA-256 of its content, or both stay empty when there is
// no file. False when it cannot be copied.
bool CopyBackup(const std::string& folder, const std::string& target, std::string& backup, std::string& hash,
                int* error = nullptr);

// Puts the journal of entries in place, synced with the folder. False, with the journal as it
// was, when it cannot be written or would be larger than LARGEST_JOURNAL (EFBIG). mayPlace is
// asked between writing and placing it (a test seam); false stops there as a failure (EIO).
bool Write(const std::string& folder, const std::vector<SaveJournalEntry>& entries,
           const std::function<bool()>& mayPlace = {}, int* error = nullptr);

// Puts an empty journal in place of the one there: the save it told of counts from then on, and
// what it left is only to be removed. It takes no more room on disk than a name.
bool Settle(const std::string& folder, int* error = nullptr);

// Reads the journal in place, never more than LARGEST_JOURNAL of it; entries are filled only for
// a whole one; error receives why for Unreadable.
ReadResult Read(const std::string& folder, std::vector<SaveJournalEntry>& entries, int* error = nullptr);

// Puts every target of entries back as it was before the save, whatever part of it was done:
// a copied old content returns to its target, a target that did not exist goes again, and the
// prepared files are removed; a target that holds neither the save's content nor its old content
// is left alone. False when a file could not be put back or removed (a read-only folder), or could
// not be read to tell whose it is (then it is left as it stands).
bool RollBack(const std::string& folder, const std::vector<SaveJournalEntry>& entries,
              const RestoreHook& beforeRestore = {});

// Ends a save: removes the journal and syncs the folder.
bool Remove(const std::string& folder);

// True for a name only a save gives its own files: ".tmp-<digits>-<digits>",
// ".old-<digits>-<digits>", the journal's names, and the folder lock's stale and new records.
bool IsSaveFileName(const std::string& name);

// For a folder whose lock the caller holds: rolls back the save a whole journal tells of, then
// removes every file a save makes for itself, the journal last. Without a journal, old copies stay
// (kept, in the result); prepared files, a stale lock record or a journal draft of an older version
// go. Nothing else in the folder is touched, and nothing at all while a damaged or
// unreadable journal stands or a journal could not be carried out.
SaveRemains Recover(const std::string& folder, const RestoreHook& beforeRestore = {});

// What Recover would find, touching nothing: for a folder whose lock cannot be had, or that the
// caller's own hold has recovered already.
SaveRemains Inspect(const std::string& folder);

// Syncs the folder's entries to disk where the file system can; nothing where it cannot.
void SyncFolder(const std::string& folder);

} // namespace SaveJournal
