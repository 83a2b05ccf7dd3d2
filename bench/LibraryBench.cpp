// The library manager on a large data folder: 500 tools, 200 materials and 5,000 saved cutting
// conditions in "User", beside the shipped profiles. A start loads every profile; a dialog that
// opens reads again what changed since (here nothing); a save writes one condition. The re-read and
// the save print their cost as a share of a start measured beside them (per_start).
#include "bench/BenchRun.h"
#include "bench/BenchWorld.h"
#include "common/ResourceModule.h"
#include "libraries/DataFolder.h"
#include "libraries/LibraryManager.h"
#include "libraries/MaterialLib.h"
#include "libraries/MillParamLib.h"
#include "libraries/ProfileCache.h"
#include "libraries/ToolLib.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr int kTools = 500;
constexpr int kMaterials = 200;
constexpr int kConditionTools = 25; // 25 tools x 200 materials: 5,000 saved conditions

QString ToolName(int i)
{
    return QStringLiteral("Tool %1").arg(i, 3, 10, QLatin1Char('0'));
}

QString MaterialName(int i)
{
    return QStringLiteral("Material %1").arg(i, 3, 10, QLatin1Char('0'));
}

tagMILLPARAM Conditions(int spindle)
{
    return {{spindle, 600.0, 120.0, 1.0, 0.5, 0.2, 0.0}, {spindle, 400.0, 100.0, 0.5, 0.25, 0.0, 0.0}};
}

// The data folder, built once for every benchmark of this file and removed at the end. Its files
// are left to settle before the first start, as a user's files have when a dialog opens.
class CLargeDataFolder
{
public:
    static CLargeDataFolder& Get()
    {
        static CLargeDataFolder folder;
        return folder;
    }

    // Empty, with why in Error(), when it could not be built.
    QString Path() const { return m_path; }
    const char* Error() const { return m_error; }

    // Loads the language bundle, which names "Lib" and "User"; false when it cannot be.
    static bool LoadBundle()
    {
        const QString bin = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
        return CResourceModule::Load(bin + QStringLiteral("/1033.dll"));
    }

private:
    CLargeDataFolder()
    {
        if (!LoadBundle()) {
            m_error = "the language bundle did not load";
            return;
        }
        const QByteArray previous = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toLocal8Bit());
        QString folder;
        const bool made = CDataFolder().GetPath(QStringLiteral("Dravik"), folder);
        qputenv("XDG_DATA_HOME", previous);
        if (!made) {
            m_error = "the data folder could not be made";
            return;
        }
        const QString user = folder + QStringLiteral("/User");
        const QString lib = folder + QStringLiteral("/Lib");
        for (int i = 0; i < kTools; ++i) {
            tagTOOLSPEC tool;
            tool.LibraryVersion = QStringLiteral("1.0");
            tool.ToolName = ToolName(i);
            tool.ToolID = USER_TOOL_ID;
            tool.ToolType = TOOL_TYPE_STRAIGHT;
            tool.Diameter = 1.0 + 0.01 * i;
            tool.BladeLength = 5.0;
            tool.EffectLength = 10.0;
            tool.Flute = 2;
            tool.ToolShow = 1;
            if (!WriteToolProfile(user + QStringLiteral("/tol_") + tool.ToolName + QStringLiteral(".xml"), tool)) {
                m_error = "a tool file could not be written";
                return;
            }
        }
        // The shipped materials of the machine with the user's.
        tagMATERIALSPEC materials;
        if (!ReadMaterialProfile(lib + QStringLiteral("/mtl_tobrin.xml"), materials, {}) ||
            materials.MillingParamMap.empty()) {
            m_error = "the shipped materials did not load";
            return;
        }
        for (int i = 0; i < kMaterials; ++i) {
            tagMATERIALPARAM material = materials.MillingParamMap.begin()->second;
            material.MaterialName = MaterialName(i);
            material.MaterialID = USER_MATERIAL_ID;
            material.StringID = 0;
            materials.MaterialMap.emplace(material.MaterialName, material);
        }
        tagMILLPARAMSPEC conditions;
        conditions.LibraryVersion = QStringLiteral("1.0");
        conditions.MachineName = materials.MachineName;
        conditions.MachineID = materials.MachineID;
        for (int t = 0; t < kConditionTools; ++t) {
            for (int m = 0; m < kMaterials; ++m)
                conditions.ParamMap.emplace(ToolName(t) + QLatin1Char(',') + MaterialName(m), Conditions(3000 + t));
        }
        if (!WriteMaterialProfile(user + QStringLiteral("/mtl_tobrin.xml"), materials) ||
            !WriteMillParamProfile(user + QStringLiteral("/mpr_tobrin.xml"), conditions)) {
            m_error = "the materials or the conditions could not be written";
            return;
        }
        // Files changed within the settling time are read again at each opening; a user's are older.
        std::this_thread::sleep_for(std::chrono::nanoseconds(CProfileCache::SETTLE_NS) + std::chrono::milliseconds(100));
        m_path = folder;
    }

    QTemporaryDir m_dir;
    QString m_path;
    const char* m_error = nullptr;
};

// Counts the files the library manager reads while it lives.
class CFileReads
{
public:
    CFileReads()
    {
        CProfileCache::SetReadObserverForTests([this](const QString&) { ++count; });
    }
    ~CFileReads() { CProfileCache::SetReadObserverForTests({}); }
    CFileReads(const CFileReads&) = delete;
    CFileReads& operator=(const CFileReads&) = delete;

    int count = 0;
};

// Sets up a run: the folder, the bundle and a message counter. False after reporting an error.
bool Prepare(benchmark::State& state)
{
    const CLargeDataFolder& folder = CLargeDataFolder::Get();
    if (folder.Path().isEmpty()) {
        state.SkipWithError(folder.Error());
        return false;
    }
    if (!CLargeDataFolder::LoadBundle()) {
        state.SkipWithError("the language bundle did not load");
        return false;
    }
    return true;
}

// A start's load into manager, in nanoseconds; negative when it did not load every profile
// without a message.
qint64 TimedStart(CLibraryManager& manager, const CCountingMessages& messages)
{
    const int before = messages.count;
    QElapsedTimer clock;
    clock.start();
    const bool loaded = manager.LoadLibraries(CLargeDataFolder::Get().Path());
    const qint64 elapsed = clock.nsecsElapsed();
    const bool whole = manager.ToolLibs().GetSize() >= kTools && manager.GetCurrentMillParamLib() &&
                       manager.GetCurrentMillParamLib()->GetParamMap().size() == kConditionTools * kMaterials;
    return loaded && whole && messages.count == before ? elapsed : -1;
}

// The median of a few starts, for the ratio of the measured step to a start; negative on a failure.
qint64 MedianStart(const CCountingMessages& messages)
{
    std::vector<qint64> starts;
    for (int i = 0; i < (BenchOnce() ? 1 : 5); ++i) {
        CLibraryManager manager;
        starts.push_back(TimedStart(manager, messages));
        if (starts.back() < 0)
            return -1;
    }
    std::sort(starts.begin(), starts.end());
    return starts[starts.size() / 2];
}

class CMessageCounter
{
public:
    CMessageCounter() : m_previous(SetMessageService(&messages)) {}
    ~CMessageCounter() { SetMessageService(m_previous); }
    CMessageCounter(const CMessageCounter&) = delete;
    CMessageCounter& operator=(const CMessageCounter&) = delete;

    CCountingMessages messages;

private:
    IMessageService* m_previous;
};

void BM_LibraryStart(benchmark::State& state)
{
    if (!Prepare(state))
        return;
    CMessageCounter counter;
    for (auto _ : state) {
        CLibraryManager manager;
        const qint64 elapsed = TimedStart(manager, counter.messages);
        if (elapsed < 0) {
            state.SkipWithError("the start did not load every profile without a message");
            break;
        }
        state.SetIterationTime(static_cast<double>(elapsed) * 1e-9);
    }
}

// Runs step on a copy that started on the folder, once per iteration, and prints its mean time as
// a share of a start (the median of a few measured beside it). step returns the nanoseconds it
// took, or a negative number after reporting an error when it did not do what it should.
template <class Step>
void MeasureAgainstAStart(benchmark::State& state, const CCountingMessages& messages, Step step)
{
    const qint64 start = MedianStart(messages);
    CLibraryManager manager;
    if (start < 0 || TimedStart(manager, messages) < 0) {
        state.SkipWithError("the start did not load every profile without a message");
        return;
    }
    qint64 total = 0;
    for (auto _ : state) {
        const qint64 elapsed = step(manager);
        if (elapsed < 0)
            return;
        total += elapsed;
        state.SetIterationTime(static_cast<double>(elapsed) * 1e-9);
    }
    state.counters["per_start"] = static_cast<double>(total) / static_cast<double>(state.iterations()) /
                                  static_cast<double>(start);
}

// A tool, material or cut dialog opening with nothing changed since the start.
void BM_LibraryRereadUnchanged(benchmark::State& state)
{
    if (!Prepare(state))
        return;
    CMessageCounter counter;
    CFileReads reads;
    MeasureAgainstAStart(state, counter.messages, [&](CLibraryManager& manager) -> qint64 {
        reads.count = 0;
        QElapsedTimer clock;
        clock.start();
        manager.RefreshSaved();
        const qint64 elapsed = clock.nsecsElapsed();
        if (reads.count != 0 || counter.messages.count != 0) {
            state.SkipWithError("a file that did not change was read again, or a message was shown");
            return -1;
        }
        return elapsed;
    });
}

// The cut dialog's Save of one condition, another value each time.
void BM_LibrarySaveOneCondition(benchmark::State& state)
{
    if (!Prepare(state))
        return;
    CMessageCounter counter;
    int spindle = 4000;
    MeasureAgainstAStart(state, counter.messages, [&](CLibraryManager& manager) -> qint64 {
        const tagMILLPARAM param = Conditions(++spindle);
        QElapsedTimer clock;
        clock.start();
        const bool saved = manager.SaveMillParam(ToolName(0), MaterialName(0), param);
        const qint64 elapsed = clock.nsecsElapsed();
        const CMillParamLib* held = manager.GetCurrentMillParamLib();
        if (!saved || counter.messages.count != 0 || !held ||
            !(held->GetParamMap().at(ToolName(0) + QLatin1Char(',') + MaterialName(0)) == param)) {
            state.SkipWithError("the condition was not saved without a message");
            return -1;
        }
        return elapsed;
    });
}

} // namespace

BENCHMARK(BM_LibraryStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchIterations(20));
BENCHMARK(BM_LibraryRereadUnchanged)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchIterations(50));
BENCHMARK(BM_LibrarySaveOneCondition)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchIterations(20));
