#include "libraries/ProfileCache.h"

#include "libraries/MaterialLib.h"
#include "libraries/MillParamLib.h"
#include "libraries/ReadFailures.h"
#include "libraries/ToolLib.h"
#include "platform/FileSystemKind.h"

#include <QFile>

#include <ctime>
#include <utility>

#include <sys/stat.h>

namespace {

struct Seams
{
    std::function<std::int64_t()> now;
    std::function<bool(const QString&)> localDisk;
    std::function<void(const QString&)> observer;
};

Seams& TestSeams()
{
    static Seams seams;
    return seams;
}

// The time file times are stamped with on this computer: the coarse clock, which runs up to one
// tick behind the exact one.
std::int64_t NowNs()
{
    if (TestSeams().now)
        return TestSeams().now();
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Stamps are trusted only on a disk of this computer; any other file system is read each time.
bool OnLocalDisk(const QString& path)
{
    if (TestSeams().localDisk)
        return TestSeams().localDisk(path);
    return FileSystemKindAt(QFile::encodeName(path).toStdString()) == FileSystemKind::LocalDisk;
}

} // namespace

void CProfileCache::SetClockForTests(std::function<std::int64_t()> nowNs)
{
    TestSeams().now = std::move(nowNs);
}

void CProfileCache::SetLocalDiskForTests(std::function<bool(const QString&)> isLocalDisk)
{
    TestSeams().localDisk = std::move(isLocalDisk);
}

void CProfileCache::SetReadObserverForTests(std::function<void(const QString&)> observer)
{
    TestSeams().observer = std::move(observer);
}

void CProfileCache::BeginRound()
{
    m_roundNs = NowNs();
    m_localDisk.clear();
}

void CProfileCache::Clear()
{
    m_tools.clear();
    m_materials.clear();
    m_conditions.clear();
}

bool CProfileCache::Stamped(const QString& path, Stamp& stamp)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.changedNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    // A change after the round began is stamped at least one tick after it less the grain: one
    // stamped that long before cannot come again.
    if (stamp.changedNs > m_roundNs - SETTLE_NS)
        return false;
    auto local = m_localDisk.find(st.st_dev);
    if (local == m_localDisk.end())
        local = m_localDisk.emplace(st.st_dev, OnLocalDisk(path)).first;
    return local->second;
}

template <class Spec, class Read>
bool CProfileCache::Cached(TEntries<Spec>& entries, const QString& path, Spec& spec, const QStringList& skipNames,
                           QString Spec::*name, Read read)
{
    Stamp stamp;
    const bool stamped = Stamped(path, stamp);
    const auto found = entries.find(path);
    if (stamped && found != entries.end() && found->second.stamp == stamp) {
        const TEntry<Spec>& entry = found->second;
        // A reader leaves out a file of a skipped name before it reads more than the name.
        if (entry.outcome == Outcome::Refused || skipNames.contains(entry.name, Qt::CaseSensitive))
            return false;
        if (entry.outcome == Outcome::Read) {
            spec = entry.spec;
            return true;
        }
        // Left out for a name that is no longer skipped: read now.
    }
    if (TestSeams().observer)
        TestSeams().observer(path);
    const CReadFailures failures;
    Spec fresh;
    const bool accepted = read(path, fresh, skipNames);
    spec = fresh;
    if (!stamped || failures.First()) {
        if (found != entries.end())
            entries.erase(found);
        return accepted;
    }
    TEntry<Spec>& entry = entries[path];
    entry.stamp = stamp;
    entry.name = fresh.*name;
    entry.outcome = accepted                                           ? Outcome::Read
                    : skipNames.contains(entry.name, Qt::CaseSensitive) ? Outcome::Skipped
                                                                        : Outcome::Refused;
    entry.spec = accepted ? std::move(fresh) : Spec();
    return accepted;
}

bool CProfileCache::ReadTool(const QString& path, tagTOOLSPEC& spec, const QStringList& skipNames)
{
    return Cached(m_tools, path, spec, skipNames, &tagTOOLSPEC::ToolName, ReadToolProfile);
}

bool CProfileCache::ReadMaterials(const QString& path, tagMATERIALSPEC& spec, const QStringList& userMachineNames)
{
    return Cached(m_materials, path, spec, userMachineNames, &tagMATERIALSPEC::MachineName, ReadMaterialProfile);
}

bool CProfileCache::ReadConditions(const QString& path, tagMILLPARAMSPEC& spec)
{
    return Cached(m_conditions, path, spec, QStringList(), &tagMILLPARAMSPEC::MachineName,
                  [](const QString& p, tagMILLPARAMSPEC& s, const QStringList&) { return ReadMillParamProfile(p, s); });
}
