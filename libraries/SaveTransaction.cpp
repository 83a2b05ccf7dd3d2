#include "libraries/SaveTransaction.h"

#include "common/MessageIds.h"
#include "common/MessageService.h"
#include "common/Messages.h"
#include "common/ResourceModule.h"
#include "libraries/XmlAccess.h"
#include "platform/FolderCase.h"
#include "platform/FolderLock.h"
#include "platform/RegularFile.h"
#include "platform/SaveJournal.h"
#include "platform/Sha256.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>


namespace {

CSaveTransaction::Fault& FaultForTests()
{
    static CSaveTransaction::Fault fault;
    return fault;
}

bool Faulted(CSaveTransaction::Step step, const QString& path)
{
    const CSaveTransaction::Fault& fault = FaultForTests();
    return fault && fault(step, path);
}

std::string Encoded(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// The folder part of path and the name in it.
void SplitPath(const std::string& path, std::string& folder, std::string& name)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder = std::string(1, '.');
        name = path;
    } else {
        folder = path.substr(0, slash == 0 ? 1 : slash);
        name = path.substr(slash + 1);
    }
}

// The message for a folder whose dead save stays undone, or 0 when none stays.
int Unrecovered(const std::string& folder, SaveJournal::RecoverResult result, const CFolderLock& lock,
                QString& named)
{
    switch (result) {
    case SaveJournal::RecoverResult::Clean:
        return MessageId::None;
    case SaveJournal::RecoverResult::Damaged:
        named = QFile::decodeName((folder + '/' + SaveJournal::FILE_NAME).c_str());
        return MessageId::SaveBlockedByFileInTheWay;
    case SaveJournal::RecoverResult::NotUndone:
        break;
    }
    if (!lock.Culprit().empty()) {
        named = QFile::decodeName(lock.Culprit().c_str());
        return MessageId::SaveBlockedByFileInTheWay;
    }
    named = QFile::decodeName(folder.c_str());
    return MessageId::SaveNotUndone;
}

// What a journal standing in folder tells: nothing, one a save could not carry out, or damage.
SaveJournal::RecoverResult JournalLeft(const std::string& folder)
{
    std::vector<SaveJournalEntry> entries;
    switch (SaveJournal::Read(folder, entries)) {
    case SaveJournal::ReadResult::None:
        return SaveJournal::RecoverResult::Clean;
    case SaveJournal::ReadResult::Whole:
        return SaveJournal::RecoverResult::NotUndone;
    case SaveJournal::ReadResult::Damaged:
        break;
    }
    return SaveJournal::RecoverResult::Damaged;
}

SaveJournal::RestoreHook RestoreFaults(const std::string& folder)
{
    if (!FaultForTests())
        return {};
    return [folder](const std::string& target) {
        Faulted(CSaveTransaction::Step::Restore, QFile::decodeName((folder + '/' + target).c_str()));
    };
}

} // namespace

void CSaveTransaction::SetFaultForTests(Fault fault)
{
    FaultForTests() = std::move(fault);
}

CSaveTransaction::CSaveTransaction() = default;

CSaveTransaction::~CSaveTransaction()
{
    Discard();
}

void CSaveTransaction::Discard()
{
    for (Entry& entry : m_writes) {
        if (!entry.applied && !entry.temporary.empty())
            ::unlink((m_folder + '/' + entry.temporary).c_str());
        entry.temporary.clear();
    }
}

void CSaveTransaction::Fail()
{
    m_failed = true;
    if (!m_quiet)
        m_quiet = std::make_unique<CSilencedMessages>();
}

bool CSaveTransaction::Refuse(const QString& path)
{
    if (!m_quiet)
        ShowErrorMessage(MessageId::XmlWriteFailed, InParentheses(path));
    Fail();
    return false;
}

bool CSaveTransaction::RefuseWith(int id, const QString& value)
{
    if (!m_quiet)
        ShowErrorMessageWith(id, value);
    Fail();
    return false;
}

std::unique_ptr<CFolderLock> CSaveTransaction::Recover(const QString& folder, std::uint32_t waitMs, Notice notice)
{
    if (folder.isEmpty())
        return nullptr;
    const std::string encoded = Encoded(folder);
    auto lock = std::make_unique<CFolderLock>(encoded, waitMs);
    // A hold this thread had already is its own save's, which is no leftover; while another copy
    // holds the lock it may be saving, so nothing is touched. Where the lock cannot be had at all,
    // nothing is touched either, but a journal left there is said.
    SaveJournal::RecoverResult result = SaveJournal::RecoverResult::Clean;
    if (lock->State() == FolderLockState::Held && !lock->Nested())
        result = SaveJournal::Recover(encoded, RestoreFaults(encoded));
    else if (lock->State() == FolderLockState::Failed || lock->State() == FolderLockState::Unsupported)
        result = JournalLeft(encoded);
    QString named;
    if (const int id = Unrecovered(encoded, result, *lock, named); id != MessageId::None && notice == Notice::Tell)
        ShowErrorMessageWith(id, named);
    if (lock->State() == FolderLockState::TimedOut && notice == Notice::Tell)
        SayFolderInUse(*lock);
    return lock;
}

void CSaveTransaction::SayFolderInUse(const CFolderLock& lock)
{
    const FolderLockHolder& holder = lock.Holder();
    const QString file = QFile::decodeName(holder.file.c_str());
    QString text = CResourceModule::LoadString(MessageId::FolderInUse);
    // Who holds it, named or not, then what to do: a record of a copy that is surely gone may be
    // removed, the lock file never (its holder runs, since the system gives a dead one's back).
    const QStringList parts = text.split(QLatin1Char('|'));
    if (parts.size() == 4) {
        const QString who = holder.pid > 0 ? parts[0].arg(file, QString::fromUtf8(holder.host.c_str()),
                                                         QString::number(holder.pid))
                                           : parts[1].arg(file);
        const bool byLockFile = holder.file.ends_with(std::string("/") + CFolderLock::FILE_NAME);
        text = who + QStringLiteral("\n\n") + (byLockFile ? parts[3] : parts[2].arg(file));
    }
    MessageService().ShowMessage(MessageId::FolderInUse, text, MessageBoxType::Ok);
}

bool CSaveTransaction::LockFolderOf(const QString& path)
{
    std::string folder, name;
    SplitPath(Encoded(path), folder, name);
    if (m_lock)
        return m_lockUsable && folder == m_folder ? true : Refuse(path);
    m_folder = folder;
    m_lock = std::make_unique<CFolderLock>(m_folder);
    if (!m_lock->Culprit().empty())
        return RefuseWith(MessageId::SaveBlockedByFileInTheWay, QFile::decodeName(m_lock->Culprit().c_str()));
    if (m_lock->State() == FolderLockState::TimedOut) {
        if (!m_quiet)
            SayFolderInUse(*m_lock);
        Fail();
        return false;
    }
    if (!m_lock->MayProceed())
        return Refuse(path);
    // A save that died in this folder is undone before this one starts, so its journal and files
    // are never taken for this save's. One that stays (under the hold of an outer lock too) blocks
    // this save: its journal would be lost under this one's.
    if (m_lock->State() == FolderLockState::Held && !m_lock->Nested())
        SaveJournal::Recover(m_folder, RestoreFaults(m_folder));
    QString named;
    if (const int id = Unrecovered(m_folder, JournalLeft(m_folder), *m_lock, named); id != MessageId::None)
        return RefuseWith(id, named);
    m_lockUsable = true;
    return true;
}

bool CSaveTransaction::Write(const QString& path, const QByteArray& bytes, const ReadBack& readBack)
{
    Entry entry;
    entry.path = path;
    std::string temporary;
    if (!LockFolderOf(path))
        return false;
    if (Faulted(Step::Prepare, path) ||
        PrepareRegularFile(Encoded(path).c_str(), bytes.constData(), static_cast<std::size_t>(bytes.size()),
                           temporary) != FileWriteStatus::Ok)
        return Refuse(path);
    std::string folder;
    SplitPath(Encoded(path), folder, entry.target);
    SplitPath(temporary, folder, entry.temporary);
    entry.newHash = Sha256Hex(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    bool readable = false;
    {
        // A refusal of the read-back is reported once, as a failed write of the target.
        const CSilencedMessages quiet;
        readable = !readBack || readBack(QFile::decodeName(temporary.c_str()));
    }
    if (!readable) {
        ::unlink(temporary.c_str());
        return Refuse(path);
    }
    m_writes.push_back(std::move(entry));
    return true;
}

void CSaveTransaction::Remove(const QString& path)
{
    Entry entry;
    entry.path = path;
    m_removals.push_back(std::move(entry));
}

bool CSaveTransaction::Apply(Entry& entry)
{
    const std::string path = m_folder + '/' + entry.target;
    bool done = false;
    if (!entry.temporary.empty()) {
        done = CommitPreparedFile(m_folder + '/' + entry.temporary, path.c_str()) == FileWriteStatus::Ok;
    } else {
        // Only a regular file is removed; nothing there is already done.
        struct stat st{};
        if (::lstat(path.c_str(), &st) != 0)
            done = errno == ENOENT;
        else
            done = S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0;
    }
    entry.applied = done;
    return done;
}

bool CSaveTransaction::RollBack(const std::vector<Entry*>& order)
{
    std::vector<SaveJournalEntry> entries;
    for (const Entry* entry : order)
        entries.push_back({entry->target, entry->temporary, entry->backup, entry->newHash, entry->oldHash});
    const bool settled = SaveJournal::RollBack(m_folder, entries, RestoreFaults(m_folder));
    for (Entry* entry : order) {
        // A copy that could not go back stays with the journal for the next load.
        if (settled && !entry->backup.empty())
            ::unlink((m_folder + '/' + entry->backup).c_str()); // one that was not needed
        entry->backup.clear();
        entry->temporary.clear();
        entry->applied = false;
    }
    return settled;
}

bool CSaveTransaction::Commit()
{
    if (m_failed) {
        Discard();
        return false;
    }
    if (IsEmpty())
        return true;
    std::vector<Entry*> order;
    for (Entry& entry : m_writes)
        order.push_back(&entry);
    for (Entry& entry : m_removals) {
        if (!LockFolderOf(entry.path)) {
            Discard();
            return false;
        }
        std::string folder;
        SplitPath(Encoded(entry.path), folder, entry.target);
        // On a folder that ignores case, "tol_mill.xml" may be the file the write of "tol_Mill.xml"
        // replaces: that file stays.
        if (std::any_of(m_writes.begin(), m_writes.end(),
                        [&](const Entry& write) { return NameOneFile(m_folder, write.target, entry.target); }))
            continue;
        order.push_back(&entry);
    }
    const auto dropBackups = [&] {
        for (Entry* entry : order) {
            if (!entry->backup.empty())
                ::unlink((m_folder + '/' + entry->backup).c_str());
            entry->backup.clear();
            entry->oldHash.clear();
        }
    };

    // Copies of the old files, then the journal that names them: from then on a kill half-way is
    // undone at the next load.
    std::vector<SaveJournalEntry> journal;
    for (Entry* entry : order) {
        if (!SaveJournal::CopyBackup(m_folder, entry->target, entry->backup, entry->oldHash)) {
            dropBackups();
            Discard();
            return Refuse(entry->path);
        }
        journal.push_back({entry->target, entry->temporary, entry->backup, entry->newHash, entry->oldHash});
    }
    if (!SaveJournal::Write(m_folder, journal, [&] { return !Faulted(Step::Journal, order.front()->path); })) {
        dropBackups();
        Discard();
        return Refuse(order.front()->path);
    }

    for (Entry* entry : order) {
        if (!Faulted(Step::Commit, entry->path) && Apply(*entry))
            continue;
        const QString failing = entry->path;
        // When it stays, the next load undoes the save again.
        if (RollBack(order))
            SaveJournal::Remove(m_folder);
        return Refuse(failing);
    }
    // The save counts once its journal is gone.
    if (Faulted(Step::Finish, order.front()->path) || !SaveJournal::Remove(m_folder)) {
        if (RollBack(order))
            SaveJournal::Remove(m_folder);
        return Refuse(order.front()->path);
    }
    Faulted(Step::Done, order.front()->path);
    dropBackups();
    return true;
}
