#pragma once

#include <functional>
#include <string>
#include <vector>

// The record that makes a save of several files in one folder all or nothing across a kill or a
// power cut. Before the first file is replaced, the journal "<folder>/.save-journal" lists every
// file of the save: its target, the prepared new content and a copy of the old content. It is
// written as ".save-journal-new", synced, renamed into place and the folder synced, so it is there
// whole or not at all. Removing it after the last replacement ends the save. A journal found later
// means the save never ended: RollBack then puts every target back as it was, which can be repeated
// any number of times, so a kill while rolling back is rolled back again at the next look.
//
// Every name is a plain file name in the folder. The files a save makes for itself are hidden and
// have names no profile has: ".tmp-<pid>-<n>" (prepared), ".old-<pid>-<n>" (copies of old content)
// and the journal's own two names. The folder's lock (CFolderLock) is held by a save from its first
// prepared file to its end, so under that lock any of these files is a leftover of a save that died.
struct SaveJournalEntry
{
    std::string target;    // the file the save changes
    std::string temporary; // its prepared new content; empty when the save removes it
    std::string backup;    // a copy of its content before the save; empty when there was no file
};

namespace SaveJournal {

constexpr const char* FILE_NAME = ".save-journal";
constexpr const char* NEW_FILE_NAME = ".save-journal-new";

// Called before each target is put back; a test seam for a kill half-way.
using RestoreHook = std::function<void(const std::string& target)>;

// Copies the file `target` of folder, mode included, into a new ".old-<pid>-<n>" beside it, synced;
// backup receives its name, or stays empty when there is no file. False when it cannot be copied.
bool CopyBackup(const std::string& folder, const std::string& target, std::string& backup);

// Puts the journal of entries in place, synced with the folder. False, with no journal left, when
// it cannot be written. mayPlace is asked between writing and placing it (a test seam); false stops
// there as a failure.
bool Write(const std::string& folder, const std::vector<SaveJournalEntry>& entries,
           const std::function<bool()>& mayPlace = {});

// Reads the journal in place; false when there is none or it is not whole.
bool Read(const std::string& folder, std::vector<SaveJournalEntry>& entries);

// Puts every target of entries back as it was before the save, whatever part of it was done:
// a copied old content returns to its target, a target that did not exist goes again, and the
// prepared files are removed.
void RollBack(const std::string& folder, const std::vector<SaveJournalEntry>& entries,
              const RestoreHook& beforeRestore = {});

// Ends a save: removes the journal (the save counts from then on) and syncs the folder.
bool Remove(const std::string& folder);

// True for a name only a save gives its own files: ".tmp-<digits>-<digits>",
// ".old-<digits>-<digits>", and the journal's names.
bool IsSaveFileName(const std::string& name);

// For a folder whose lock the caller holds: rolls back the save a journal tells of, then removes
// every file a save makes for itself. Nothing else in the folder is touched.
void Recover(const std::string& folder, const RestoreHook& beforeRestore = {});

// Syncs the folder's entries to disk where the file system can; nothing where it cannot.
void SyncFolder(const std::string& folder);

} // namespace SaveJournal
