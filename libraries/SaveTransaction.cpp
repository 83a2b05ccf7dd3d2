#include "libraries/SaveTransaction.h"

#include "common/MessageIds.h"
#include "common/MessageService.h"
#include "common/Messages.h"
#include "common/ResourceModule.h"
#include "libraries/ReadFailures.h"
#include "libraries/XmlAccess.h"
#include "platform/FolderCase.h"
#include "platform/FolderLock.h"
#include "platform/RegularFile.h"
#include "platform/SaveJournal.h"
#include "platform/Sha256.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <string_view>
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

// A message and the one or two texts it names.
struct Said
{
    int id = MessageId::None;
    QString first;
    QString second;
};

QString Decoded(const std::string& path)
{
    return QFile::decodeName(path.c_str());
}

// The first few names of a list, the rest as an ellipsis.
QString Names(const std::vector<std::string>& names)
{
    constexpr std::size_t kShown = 5;
    QStringList shown;
    for (std::size_t i = 0; i < names.size() && i < kShown; ++i)
        shown.append(Decoded(names[i]));
    if (names.size() > kShown)
        shown.append(QStringLiteral("\u2026"));
    return shown.join(QStringLiteral(", "));
}

// What keeps a save that died in folder from being undone, or nothing when none stays.
Said Unrecovered(const std::string& folder, const SaveJournal::SaveRemains& remains, const CFolderLock& lock)
{
    const QString journal = Decoded(folder + '/' + SaveJournal::FILE_NAME);
    switch (remains.result) {
    case SaveJournal::RecoverResult::Clean:
        return {};
    case SaveJournal::RecoverResult::Damaged:
        return {MessageId::SaveBlockedByFileInTheWay, journal, {}};
    case SaveJournal::RecoverResult::Unreadable:
        return {MessageId::JournalUnreadable, journal, {}};
    case SaveJournal::RecoverResult::LeftoversKept:
        return {MessageId::LeftoversKept, Decoded(folder), Names(remains.kept)};
    case SaveJournal::RecoverResult::NotUndone:
        break;
    }
    if (!lock.Culprit().empty())
        return {MessageId::SaveBlockedByFileInTheWay, Decoded(lock.Culprit()), {}};
    return {MessageId::SaveNotUndone, Decoded(folder), {}};
}

void Say(const Said& said)
{
    if (said.second.isNull())
        ShowErrorMessageWith(said.id, said.first);
    else
        ShowErrorMessageWith(said.id, said.first, said.second);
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

int CSaveTransaction::MessageForError(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return MessageId::SaveDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
        return MessageId::SaveNotPermitted;
    case NOT_REGULAR_FILE:
    case ENOTDIR:
    case EISDIR:
    case ELOOP:
        return MessageId::SaveInTheWay;
    case ENOENT:
        return MessageId::SaveFolderMissing;
    default:
        return MessageId::SaveIoError;
    }
}

void CSaveTransaction::SayError(const QString& path, int error)
{
    // A file a save makes is missing only with its folder.
    ShowErrorMessageWith(MessageForError(error), error == ENOENT ? QFileInfo(path).path() : path);
}

CSaveTransaction::CSaveTransaction() = default;

CSaveTransaction::~CSaveTransaction()
{
    CloseJournal(Discard());
}

bool CSaveTransaction::Discard()
{
    bool cleared = true;
    for (Entry& entry : m_writes) {
        if (!entry.applied && !entry.temporary.empty() &&
            ::unlink((m_folder + '/' + entry.temporary).c_str()) != 0 && errno != ENOENT)
            cleared = false;
        entry.temporary.clear();
    }
    return cleared;
}

bool CSaveTransaction::DropBackups(const std::vector<Entry*>& order)
{
    bool cleared = true;
    for (Entry* entry : order) {
        if (!entry->backup.empty() && ::unlink((m_folder + '/' + entry->backup).c_str()) != 0 && errno != ENOENT)
            cleared = false;
        entry->backup.clear();
        entry->oldHash.clear();
    }
    return cleared;
}

void CSaveTransaction::CloseJournal(bool cleared)
{
    if (m_journal != Journal::Open)
        return;
    m_journal = cleared && SaveJournal::Remove(m_folder) ? Journal::None : Journal::Left;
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

bool CSaveTransaction::RefuseWith(int id, const QString& value, const QString& second)
{
    if (!m_quiet)
        Say({id, value, second});
    Fail();
    return false;
}

bool CSaveTransaction::RefuseError(const QString& path, int error)
{
    if (!m_quiet)
        SayError(path, error);
    Fail();
    return false;
}

std::unique_ptr<CFolderLock> CSaveTransaction::Recover(const QString& folder, std::uint32_t waitMs, Notice notice)
{
    if (folder.isEmpty())
        return nullptr;
    const std::string encoded = Encoded(folder);
    auto lock = std::make_unique<CFolderLock>(encoded, waitMs);
    // Something other than a folder at its name is said as what it is: no save was cut off there.
    struct stat st{};
    if (lock->State() == FolderLockState::Failed && ::stat(encoded.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        if (notice == Notice::Tell)
            ShowErrorMessageWith(MessageId::NotAFolder, folder);
        return lock;
    }
    // A hold this thread had already is its own save's, which is no leftover; while another copy
    // holds the lock it may be saving, so nothing is touched. Where the lock cannot be had at all,
    // nothing is touched either, but what a dead save left there is said.
    SaveJournal::SaveRemains remains;
    if (lock->State() == FolderLockState::Held && !lock->Nested())
        remains = SaveJournal::Recover(encoded, RestoreFaults(encoded));
    else if (lock->State() == FolderLockState::Failed || lock->State() == FolderLockState::Unsupported)
        remains = SaveJournal::Inspect(encoded);
    if (const Said said = Unrecovered(encoded, remains, *lock); said.id != MessageId::None && notice == Notice::Tell)
        Say(said);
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
    if (parts.size() == 5) {
        // A copy in another container or sandbox is told as one, since its pid is that
        // namespace's and no process list outside it shows it.
        const QString& named = holder.otherNamespace ? parts[4] : parts[0];
        const QString who = holder.pid > 0 ? named.arg(file, QString::fromUtf8(holder.host.c_str()),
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
        return RefuseWith(MessageId::SaveBlockedByFileInTheWay, Decoded(m_lock->Culprit()));
    if (m_lock->State() == FolderLockState::TimedOut) {
        if (!m_quiet)
            SayFolderInUse(*m_lock);
        Fail();
        return false;
    }
    if (!m_lock->MayProceed()) {
        // The error of a file of the lock names that file; one of the folder, the file saved.
        if (m_lock->State() == FolderLockState::Failed && m_lock->Error() != 0)
            return RefuseError(m_lock->ErrorFile().empty() ? path : Decoded(m_lock->ErrorFile()), m_lock->Error());
        return Refuse(path);
    }
    // A save that died in this folder is undone before this one starts, so its journal and files
    // are never taken for this save's. One that stays (under the hold of an outer lock too) blocks
    // this save: its journal, or the files it left, would be lost under this one's.
    const SaveJournal::SaveRemains remains = m_lock->State() == FolderLockState::Held && !m_lock->Nested()
                                                 ? SaveJournal::Recover(m_folder, RestoreFaults(m_folder))
                                                 : SaveJournal::Inspect(m_folder);
    if (const Said said = Unrecovered(m_folder, remains, *m_lock); said.id != MessageId::None)
        return RefuseWith(said.id, said.first, said.second);
    // From here on the journal accounts for every file this save makes.
    int error = 0;
    if (!SaveJournal::Open(m_folder, &error))
        return RefuseError(path, error);
    m_journal = Journal::Open;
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
    const auto size = static_cast<std::size_t>(bytes.size());
    int error = EIO;
    if (Faulted(Step::Prepare, path) ||
        PrepareRegularFile(Encoded(path).c_str(), bytes.constData(), size, temporary, &error) != FileWriteStatus::Ok)
        return RefuseError(path, error);
    // What was written reads back as written, and as the next start would read it.
    std::string written;
    error = EIO;
    if (ReadRegularFile(temporary.c_str(), size, written, AT_FDCWD, false, &error) != FileReadStatus::Ok ||
        written != std::string_view(bytes.constData(), size)) {
        ::unlink(temporary.c_str());
        return RefuseError(path, error);
    }
    std::string folder;
    SplitPath(Encoded(path), folder, entry.target);
    SplitPath(temporary, folder, entry.temporary);
    entry.newHash = Sha256Hex(std::string_view(bytes.constData(), size));
    bool readable = false;
    int readError = 0;
    {
        // A refusal of the read-back is reported once, as a failed write of the target; a read
        // the system failed, by its error.
        const CSilencedMessages quiet;
        const CReadFailures failures;
        readable = !readBack || readBack(QFile::decodeName(temporary.c_str()));
        if (!readable && failures.First())
            readError = failures.First()->error;
    }
    if (!readable) {
        ::unlink(temporary.c_str());
        return readError != 0 ? RefuseError(path, readError) : Refuse(path);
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

bool CSaveTransaction::Apply(Entry& entry, int& error)
{
    const std::string path = m_folder + '/' + entry.target;
    bool done = false;
    if (!entry.temporary.empty()) {
        done = CommitPreparedFile(m_folder + '/' + entry.temporary, path.c_str(), &error) == FileWriteStatus::Ok;
    } else {
        // Only a regular file is removed; nothing there is already done.
        struct stat st{};
        if (::lstat(path.c_str(), &st) != 0) {
            error = errno;
            done = error == ENOENT;
        } else if (!S_ISREG(st.st_mode)) {
            error = NOT_REGULAR_FILE;
        } else {
            done = ::unlink(path.c_str()) == 0;
            error = errno;
        }
    }
    entry.applied = done;
    return done;
}

bool CSaveTransaction::RollBack(const std::vector<Entry*>& order)
{
    std::vector<SaveJournalEntry> entries;
    for (const Entry* entry : order)
        entries.push_back({entry->target, entry->temporary, entry->backup, entry->newHash, entry->oldHash});
    bool settled = SaveJournal::RollBack(m_folder, entries, RestoreFaults(m_folder));
    for (Entry* entry : order) {
        // A copy that could not go back stays with the journal for the next load; one that was
        // not needed goes.
        if (settled && !entry->backup.empty() && ::unlink((m_folder + '/' + entry->backup).c_str()) != 0 &&
            errno != ENOENT)
            settled = false;
        entry->backup.clear();
        entry->temporary.clear();
        entry->applied = false;
    }
    return settled;
}

bool CSaveTransaction::Commit()
{
    if (m_failed) {
        CloseJournal(Discard());
        return false;
    }
    if (IsEmpty())
        return true;
    std::vector<Entry*> order;
    for (Entry& entry : m_writes)
        order.push_back(&entry);
    for (Entry& entry : m_removals) {
        if (!LockFolderOf(entry.path)) {
            CloseJournal(Discard());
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
    const auto giveUp = [&](const QString& path, int error) {
        const bool backupsGone = DropBackups(order);
        const bool preparedGone = Discard();
        CloseJournal(backupsGone && preparedGone);
        return RefuseError(path, error);
    };
    const auto undo = [&](const QString& path, int error) {
        CloseJournal(RollBack(order));
        return RefuseError(path, error);
    };

    // Copies of the old files, then the journal that names them: from then on a kill half-way is
    // undone at the next load.
    std::vector<SaveJournalEntry> journal;
    for (Entry* entry : order) {
        int error = EIO;
        if (!SaveJournal::CopyBackup(m_folder, entry->target, entry->backup, entry->oldHash, &error))
            return giveUp(entry->path, error);
        journal.push_back({entry->target, entry->temporary, entry->backup, entry->newHash, entry->oldHash});
    }
    int error = EIO;
    if (!SaveJournal::Write(m_folder, journal, [&] { return !Faulted(Step::Journal, order.front()->path); }, &error))
        return giveUp(order.front()->path, error);

    for (Entry* entry : order) {
        error = EIO;
        if (Faulted(Step::Commit, entry->path) || !Apply(*entry, error))
            return undo(entry->path, error);
    }
    // The save counts once the empty journal stands in place of the full one.
    error = EIO;
    if (Faulted(Step::Finish, order.front()->path) || !SaveJournal::Settle(m_folder, &error))
        return undo(order.front()->path, error);
    Faulted(Step::Done, order.front()->path);
    CloseJournal(DropBackups(order));
    return true;
}
