#include "libraries/SaveTransaction.h"

#include "common/MessageIds.h"
#include "common/MessageService.h"
#include "common/Messages.h"
#include "libraries/XmlAccess.h"
#include "platform/RegularFile.h"

#include <QFile>

#include <atomic>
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

bool WriteRefused(const QString& path)
{
    ShowErrorMessage(MessageId::XmlWriteFailed, InParentheses(path));
    return false;
}

// Keeps the reader's own messages from the user while a prepared file is read back: a refusal is
// reported once, as a failed write of the target.
class CQuietMessages : public IMessageService
{
public:
    CQuietMessages() : m_previous(SetMessageService(this)) {}
    ~CQuietMessages() override { SetMessageService(m_previous); }
    CQuietMessages(const CQuietMessages&) = delete;
    CQuietMessages& operator=(const CQuietMessages&) = delete;
    int ShowMessage(int, const QString&, unsigned) override { return MessageBoxResult::Ok; }

private:
    IMessageService* m_previous;
};

// A second name for the file at path, beside it, so it can come back whole: false when there is
// no file (backup stays empty) or no name could be made.
bool LinkBackup(const std::string& path, std::string& backup)
{
    backup.clear();
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    static std::atomic<unsigned> counter{0};
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string name =
            folder + ".old-" + std::to_string(::getpid()) + '-' + std::to_string(counter++);
        if (::link(path.c_str(), name.c_str()) == 0) {
            backup = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

} // namespace

void CSaveTransaction::SetFaultForTests(Fault fault)
{
    FaultForTests() = std::move(fault);
}

CSaveTransaction::~CSaveTransaction()
{
    Discard();
}

void CSaveTransaction::Discard()
{
    for (Entry& entry : m_writes) {
        if (!entry.applied && !entry.temporary.empty())
            ::unlink(entry.temporary.c_str());
        entry.temporary.clear();
    }
}

bool CSaveTransaction::Write(const QString& path, const QByteArray& bytes, const ReadBack& readBack)
{
    Entry entry;
    entry.path = path;
    const QByteArray target = QFile::encodeName(path);
    if (Faulted(Step::Prepare, path) ||
        PrepareRegularFile(target.constData(), bytes.constData(), static_cast<std::size_t>(bytes.size()),
                           entry.temporary) != FileWriteStatus::Ok) {
        m_failed = true;
        return WriteRefused(path);
    }
    bool readable = false;
    {
        const CQuietMessages quiet;
        readable = !readBack || readBack(QFile::decodeName(entry.temporary.c_str()));
    }
    if (!readable) {
        ::unlink(entry.temporary.c_str());
        m_failed = true;
        return WriteRefused(path);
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
    const std::string path = QFile::encodeName(entry.path).toStdString();
    if (Faulted(Step::Commit, entry.path) || !LinkBackup(path, entry.backup))
        return false;
    bool done = false;
    if (!entry.temporary.empty()) {
        done = CommitPreparedFile(entry.temporary, path.c_str()) == FileWriteStatus::Ok;
        entry.temporary.clear(); // put in place, or already removed by the failed commit
    } else {
        // Only a regular file is removed; nothing there is already done.
        struct stat st{};
        if (::lstat(path.c_str(), &st) != 0)
            done = errno == ENOENT;
        else
            done = S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0;
    }
    if (!done) {
        if (!entry.backup.empty())
            ::unlink(entry.backup.c_str());
        entry.backup.clear();
        return false;
    }
    entry.applied = true;
    return true;
}

void CSaveTransaction::Undo(Entry& entry)
{
    const std::string path = QFile::encodeName(entry.path).toStdString();
    if (!entry.backup.empty())
        ::rename(entry.backup.c_str(), path.c_str());
    else if (entry.applied)
        ::unlink(path.c_str()); // a file that was not there before
    entry.backup.clear();
    entry.applied = false;
}

bool CSaveTransaction::Commit()
{
    if (m_failed) {
        Discard();
        return false;
    }
    std::vector<Entry*> order;
    for (Entry& entry : m_writes)
        order.push_back(&entry);
    for (Entry& entry : m_removals)
        order.push_back(&entry);

    for (std::size_t i = 0; i < order.size(); ++i) {
        if (Apply(*order[i]))
            continue;
        m_failed = true;
        for (std::size_t j = i; j-- > 0;)
            Undo(*order[j]);
        Discard();
        return WriteRefused(order[i]->path);
    }
    for (Entry* entry : order) {
        if (!entry->backup.empty())
            ::unlink(entry->backup.c_str());
        entry->backup.clear();
    }
    return true;
}
