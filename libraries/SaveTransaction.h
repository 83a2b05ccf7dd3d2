#pragma once

#include "platform/FolderLock.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CSilencedMessages;

// The files one user action changes, saved as one: every new file is first prepared beside its
// target and read back, and only when all are ready are they put in place, removals last. When
// anything fails, every target is left as it was: files already put in place get their old
// content back and removed ones return. A kill or power cut half-way is undone at the next load of
// the folder (Recover), from a journal written before the first file changes.
//
// All files of one save live in one folder. From its first file to its end a save holds the lock of
// that folder (CFolderLock), so two saves, or a save and a load, never run at the same time. A save
// shows one message: after the first refusal the rest of the save stays quiet. A refusal for an
// error of the system says what happened (MessageForError) and names the file the save was at.
class CSaveTransaction
{
public:
    // The message that tells the user why a call of a save failed with errno error (or
    // NOT_REGULAR_FILE): the disk or quota is full, the system does not let the file be read or
    // written, something else stands in the way, the folder is missing, or an input/output error
    // (any other).
    static int MessageForError(int error);
    // Shows the message of MessageForError(error) for the file at path: naming the file, or for a
    // missing folder (ENOENT) the folder.
    static void SayError(const QString& path, int error);

    // Reads the prepared file at path as the next start would; false when it would not load it.
    using ReadBack = std::function<bool(const QString& path)>;

    CSaveTransaction();
    CSaveTransaction(const CSaveTransaction&) = delete;
    CSaveTransaction& operator=(const CSaveTransaction&) = delete;
    // Drops the prepared files that were not committed.
    ~CSaveTransaction();

    // Prepares bytes as the new content of path, and reads it back. False, after SayError naming
    // path (or the lock file the system refused), when a link, folder or other non-regular file
    // stands there, or the file cannot be written, read back (by readBack too) as written, or the
    // folder locked; after 4037 when its folder is not the save's or readBack refuses its content;
    // after 4049 when another copy holds the folder for the whole wait; after the message of a save
    // cut off there that stays (4045 naming the lock file or journal in the way, 4046 naming the
    // folder, 4053 naming a journal that cannot be read, 4054 naming old copies no journal accounts
    // for). The whole transaction has then failed.
    bool Write(const QString& path, const QByteArray& bytes, const ReadBack& readBack);
    // Removes path once everything else is in place; nothing there is no failure. A path that
    // names the file a write of this save replaces stays (on a folder that ignores case, a name
    // that differs from the written one in case alone).
    void Remove(const QString& path);
    // Marks the transaction failed after a refusal the caller has reported.
    void Fail();
    bool Failed() const { return m_failed; }
    // True when there is nothing to do.
    bool IsEmpty() const { return m_writes.empty() && m_removals.empty(); }

    // Puts every prepared file in place, then removes what goes. False, after the message of
    // MessageForError naming the file that failed, when the transaction failed before or fails now:
    // then every target is as it was before.
    bool Commit();

    // For a load of folder: waits for a save another copy of the program is making there, undoes a
    // save that was cut off (by a kill or a power cut) and removes every file it left. The lock
    // returned (null without a folder) keeps saves out until the load is done; a load goes on
    // unlocked where the lock cannot be had. With Notice::Tell, a save that stays cut off (the
    // folder is read-only, a damaged journal or an unusable lock file is in the way, its journal
    // cannot be read, or old copies of it stand that no journal accounts for) is said in one
    // message naming what is in the way, the journal, or the folder and the files kept; so is
    // another copy that holds the folder for the whole wait (SayFolderInUse), since what the load
    // reads may then be that copy's unfinished save, and something other than a folder at its name
    // (4102).
    enum class Notice
    {
        Quiet,
        Tell,
    };
    static std::unique_ptr<CFolderLock> Recover(const QString& folder,
                                                std::uint32_t waitMs = CFolderLock::UsualWaitMs(),
                                                Notice notice = Notice::Quiet);

    // For a lock that timed out: says (message 4049) that another copy of the program holds the
    // folder, naming that copy where its record does and the file by which it holds it, and what
    // the user can do.
    static void SayFolderInUse(const CFolderLock& lock);

    // A test seam standing for a failing device (EIO) or a kill: fault is asked before each file
    // is prepared (Prepare), before each is put in place or removed (Commit), before the journal
    // is put in place (Journal), after the last file, before the save counts (Finish), once it
    // counts, before the old copies go (Done), and before each file is put back while a save is
    // undone (Restore); true makes that step fail, except for Done and Restore, which only tell
    // where the save is.
    enum class Step
    {
        Prepare,
        Commit,
        Journal,
        Finish,
        Done,
        Restore,
    };
    using Fault = std::function<bool(Step step, const QString& path)>;
    static void SetFaultForTests(Fault fault);

private:
    struct Entry
    {
        QString path;
        std::string target;    // the file name in the save's folder
        std::string temporary; // the prepared file's name there; empty for a removal
        std::string backup;    // a copy of the old file while the commit runs
        std::string newHash;   // of the prepared content
        std::string oldHash;   // of the copy of the old file
        bool applied = false;
    };

    // Takes the lock of path's folder for the rest of the save; false, after the save's message,
    // when path is in another folder than the save's files, the lock cannot be had, or a save
    // that died there stays undone.
    bool LockFolderOf(const QString& path);
    // False, with error the errno of the call that failed (or NOT_REGULAR_FILE).
    bool Apply(Entry& entry, int& error);
    // Puts every target back and removes the old copies; false, with the old copies kept for the
    // next load, when a file could not be put back or removed.
    bool RollBack(const std::vector<Entry*>& order);
    // Removes the prepared files not put in place; false when one stays.
    bool Discard();
    // Removes the old copies; false when one stays.
    bool DropBackups(const std::vector<Entry*>& order);
    // Removes the journal this save placed when cleared (nothing it accounts for is left), else
    // leaves it for the next load, which removes what the save left.
    void CloseJournal(bool cleared);
    // Fails the transaction after its message: what the rest of the save shows stays quiet.
    bool Refuse(const QString& path);
    // As Refuse, with message id naming value (and second, for a message of two).
    bool RefuseWith(int id, const QString& value, const QString& second = QString());
    // As Refuse, with the message of MessageForError(error) naming path.
    bool RefuseError(const QString& path, int error);

    std::vector<Entry> m_writes;
    std::vector<Entry> m_removals;
    bool m_failed = false;
    std::string m_folder;
    std::unique_ptr<CFolderLock> m_lock;
    bool m_lockUsable = false; // the lock is held (or need not be) and no dead save stays
    // The journal of this save: none yet, placed by it, or left for the next load.
    enum class Journal
    {
        None,
        Open,
        Left,
    };
    Journal m_journal = Journal::None;
    // Set at the first failure: the rest of a failed save shows nothing after its one message.
    std::unique_ptr<CSilencedMessages> m_quiet;
};
