#pragma once

#include "libraries/MaterialSpec.h"
#include "libraries/MillParamSpec.h"
#include "libraries/ToolSpec.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>

#include <sys/types.h>

// What each profile file gave when it was read last, so that reading the folder again opens only
// the files that changed since. A file is the same while the same file (device and inode) stands
// at its path with the same size and change time (to the nanosecond), and only where that stamp
// proves it:
// - a file changed shortly before it was stamped (within the grain of the file system's times,
//   FAT's two seconds included) may change again under the same stamp, so it is read again until
//   its stamp has settled;
// - on a file system that is not a local disk (a network share, FUSE) this computer may be shown
//   old stamps, or stamps of another computer's clock, so every file there is read each time;
// - a file the system did not let be read is read again each time.
// A file read gives what its reader gives, messages included; one not read again gives what it
// gave then, without them.
class CProfileCache
{
public:
    // Starts a round of reads: the stamps taken from here on are judged against this moment.
    void BeginRound();

    // The readers of ReadToolProfile, ReadMaterialProfile and ReadMillParamProfile, through what
    // each file gave before. spec receives what the reader gives (its FilePath is not set).
    bool ReadTool(const QString& path, tagTOOLSPEC& spec, const QStringList& skipNames);
    bool ReadMaterials(const QString& path, tagMATERIALSPEC& spec, const QStringList& userMachineNames);
    bool ReadConditions(const QString& path, tagMILLPARAMSPEC& spec);

    // Forgets every file: each is read again.
    void Clear();

    // Test seams; an empty function gives the system's back. The clock that tells when a stamp has
    // settled (nanoseconds since the epoch, as file times count), whether the file system of path
    // is a local disk, and a call for every file opened and read.
    static void SetClockForTests(std::function<std::int64_t()> nowNs);
    static void SetLocalDiskForTests(std::function<bool(const QString& path)> isLocalDisk);
    static void SetReadObserverForTests(std::function<void(const QString& path)> observer);

    // How long after a change a stamp is trusted: the coarsest grain of file times on a local disk
    // (FAT's two seconds) and the tick of the clock that stamps them.
    static constexpr std::int64_t SETTLE_NS = 3'000'000'000;

private:
    struct Stamp
    {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        std::int64_t changedNs = 0;

        bool operator==(const Stamp&) const = default;
    };

    enum class Outcome
    {
        Read,    // the reader took it
        Refused, // the reader refused what it holds
        Skipped, // left out for its name, unread
    };

    template <class Spec>
    struct TEntry
    {
        Stamp stamp;
        Outcome outcome = Outcome::Refused;
        QString name; // what the skip names are compared with
        Spec spec;
    };

    template <class Spec>
    using TEntries = std::map<QString, TEntry<Spec>>;

    // The stamp of the file at path, true when it proves the file unchanged as long as it stays.
    bool Stamped(const QString& path, Stamp& stamp);

    template <class Spec, class Read>
    bool Cached(TEntries<Spec>& entries, const QString& path, Spec& spec, const QStringList& skipNames,
                QString Spec::*name, Read read);

    std::int64_t m_roundNs = INT64_MIN; // no stamp settles before a round began
    std::unordered_map<dev_t, bool> m_localDisk; // by device, for the round
    TEntries<tagTOOLSPEC> m_tools;
    TEntries<tagMATERIALSPEC> m_materials;
    TEntries<tagMILLPARAMSPEC> m_conditions;
};
