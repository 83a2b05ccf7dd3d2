#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>
#include <vector>

// The files one user action changes, saved as one: every new file is first prepared beside its
// target and read back, and only when all are ready are they put in place, removals last. When
// anything fails, every target is left as it was: files already put in place get their old
// content back and removed ones return.
class CSaveTransaction
{
public:
    // Reads the prepared file at path as the next start would; false when it would not load it.
    using ReadBack = std::function<bool(const QString& path)>;

    CSaveTransaction() = default;
    CSaveTransaction(const CSaveTransaction&) = delete;
    CSaveTransaction& operator=(const CSaveTransaction&) = delete;
    // Drops the prepared files that were not committed.
    ~CSaveTransaction();

    // Prepares bytes as the new content of path. False, after message 4037 naming path, when a
    // link, folder or other non-regular file stands there, the file cannot be written, or readBack
    // refuses it; the whole transaction has then failed.
    bool Write(const QString& path, const QByteArray& bytes, const ReadBack& readBack);
    // Removes path once everything else is in place; nothing there is no failure.
    void Remove(const QString& path);
    // Marks the transaction failed after a refusal the caller has reported.
    void Fail() { m_failed = true; }
    bool Failed() const { return m_failed; }
    // True when there is nothing to do.
    bool IsEmpty() const { return m_writes.empty() && m_removals.empty(); }

    // Puts every prepared file in place, then removes what goes. False, after message 4037 naming
    // the file that failed, when the transaction failed before or fails now: then every target is
    // as it was before.
    bool Commit();

    // A test seam standing for a full disk or a failing device: fault is asked before each file is
    // prepared and before each is put in place or removed, and true makes that step fail.
    enum class Step
    {
        Prepare,
        Commit,
    };
    using Fault = std::function<bool(Step step, const QString& path)>;
    static void SetFaultForTests(Fault fault);

private:
    struct Entry
    {
        QString path;
        std::string temporary; // the prepared file; empty for a removal
        std::string backup;    // a second name of the old file while the commit runs
        bool applied = false;
    };

    bool Apply(Entry& entry);
    void Undo(Entry& entry);
    void Discard();

    std::vector<Entry> m_writes;
    std::vector<Entry> m_removals;
    bool m_failed = false;
};
