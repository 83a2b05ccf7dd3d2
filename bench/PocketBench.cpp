#include "bench/BenchRun.h"
#include "libraries/MillParam.h"
#include "operations/PrintStream.h"
#include "operations/pocket/PocketParamManager.h"
#include "operations/pocket/PocketPathGenerator.h"
#include "operations/pocket/PocketPostProcessor.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Keeps the job's bytes in memory, as the spooler and file streams take them: one line a write,
// converted to 8-bit text.
class CMemorySink : public CPrintStream
{
public:
    explicit CMemorySink(QByteArray* bytes) : m_bytes(bytes) {}
    bool Open(const QString&) override { return true; }
    bool Write(const QString& str) override
    {
        const QByteArray bytes = str.toUtf8();
        return WriteBytes(bytes.constData(), static_cast<int>(bytes.size()));
    }
    bool WriteBytes(const void* p, int n) override
    {
        if (m_bytes)
            m_bytes->append(static_cast<const char*>(p), n);
        return true;
    }

private:
    QByteArray* m_bytes;
};

// The large pocket: 300 x 200 mm, a 1 mm tool, 0.1 mm path interval and depth of cut, roughing
// and finishing.
CPocketParamManager LargePocket(double depth)
{
    CPocketParamManager p;
    tagMILLPARAM mp;
    mp.Rough = {8000, 600, 300, 0.1, 0.1, 0.05, 0};
    mp.Finish = {9000, 400, 200, 0.1, 0.1, 0, 0};
    p.SetMillParam(mp);
    p.SetMachineInfo(3600, 1800, 6);
    p.m_nShapeType = ShapeType::Rectangle;
    p.m_vStart = CVector(0, 0, 0);
    p.m_vEnd = CVector(300, 200, 0);
    p.m_dDepth = depth;
    p.m_dToolUpHeight = 2;
    p.m_dToolRadius = 0.5;
    return p;
}

bool Generate(double depth, QByteArray* sink)
{
    CPocketParamManager p = LargePocket(depth);
    CPocketPostProcessor writer;
    writer.AttachStream(std::make_unique<CMemorySink>(sink));
    CPocketPathGenerator generator;
    const bool ok = generator.Execute(&p, &writer);
    writer.CloseOutput();
    return ok;
}

// Writes the given job again, line by line through the same kind of stream, without generating it.
void BareWrite(const QByteArray& job, QByteArray* sink)
{
    CMemorySink stream(sink);
    const char* p = job.constData();
    const char* end = p + job.size();
    while (p < end) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* next = eol ? eol + 1 : end;
        stream.Write(QString::fromLatin1(p, next - p));
        p = next;
    }
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Growth of the peak resident size, in KiB, while a child process generates the job at this depth
// into a stream that keeps nothing: what the generator itself holds.
long PeakGrowthKiB(double depth)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const auto readKiB = [](const char* key) {
            long value = -1;
            if (FILE* f = std::fopen("/proc/self/status", "r")) {
                char line[256];
                while (std::fgets(line, sizeof line, f)) {
                    if (std::strncmp(line, key, std::strlen(key)) == 0)
                        value = std::atol(line + std::strlen(key));
                }
                std::fclose(f);
            }
            return value;
        };
        const long before = readKiB("VmRSS:");
        const bool ok = Generate(depth, nullptr);
        const long growth = ok ? readKiB("VmHWM:") - before : -1;
        const ssize_t written = write(fds[1], &growth, sizeof growth);
        _exit(written == sizeof growth ? 0 : 1);
    }
    close(fds[1]);
    long growth = -1;
    if (pid < 0 || read(fds[0], &growth, sizeof growth) != sizeof growth)
        growth = -1;
    close(fds[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    return growth;
}

// Generates the whole job into memory and, in the same iteration, writes the same bytes with a bare
// loop; the iteration's time is the generation's.
void BM_PocketJobAgainstBareWrite(benchmark::State& state)
{
    const double depth = 30.0;
    QByteArray job;
    double generate = 0, bare = 0;
    long long lines = 0;
    for (auto _ : state) {
        job.clear();
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = Generate(depth, &job);
        const auto t1 = std::chrono::steady_clock::now();
        QByteArray copy;
        BareWrite(job, &copy);
        const auto t2 = std::chrono::steady_clock::now();
        if (!ok || copy != job) {
            state.SkipWithError("the job was not written whole");
            return;
        }
        generate += Seconds(t1 - t0);
        bare += Seconds(t2 - t1);
        lines = job.count('\n');
        state.SetIterationTime(Seconds(t1 - t0));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["job_MB"] = static_cast<double>(job.size()) / 1e6;
    state.counters["job_lines"] = static_cast<double>(lines);
    state.counters["generate_ms"] = generate / n * 1e3;
    state.counters["bare_write_ms"] = bare / n * 1e3;
    state.counters["ratio"] = generate / bare;
    state.SetBytesProcessed(static_cast<long long>(job.size()) * state.iterations());
}
BENCHMARK(BM_PocketJobAgainstBareWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchIterations(3));

// Peak memory of the generator for a tenth of the depth and for the whole depth: ten times the
// levels, the same rings.
void BM_PocketJobPeakMemory(benchmark::State& state)
{
    long shallow = 0, deep = 0;
    for (auto _ : state) {
        shallow = PeakGrowthKiB(3.0);
        deep = PeakGrowthKiB(30.0);
    }
    if (shallow < 0 || deep < 0) {
        state.SkipWithError("peak memory could not be measured");
        return;
    }
    state.counters["peak_KiB_depth3"] = static_cast<double>(shallow);
    state.counters["peak_KiB_depth30"] = static_cast<double>(deep);
}
BENCHMARK(BM_PocketJobPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
