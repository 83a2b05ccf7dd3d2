/*
 * Times CutTo on a post-processor whose output goes to a stream that only counts bytes, so text
 * building and UTF-8 conversion are measured without a disk or device. The count then gives the
 * throughput.
 */
#include "operations/PrintStream.h"
#include "operations/pocket/PocketPostProcessor.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

namespace {

class CCountingStream : public CPrintStream
{
public:
    bool Open(const QString&) override { return true; }
    bool Write(const QString& str) override
    {
        const QByteArray bytes = str.toUtf8();
        return WriteBytes(bytes.constData(), static_cast<int>(bytes.size()));
    }
    bool WriteBytes(const void*, int n) override
    {
        m_bytes += n;
        return true;
    }
    long long m_bytes = 0;
};

// Command lines per second for a zig-zag of level cuts, the bulk of every job.
void BM_CutToZigZag(benchmark::State& state)
{
    CPocketPostProcessor writer;
    auto stream = std::make_unique<CCountingStream>();
    // Taken before the move: stream is null afterwards, and the writer owns the object.
    CCountingStream* counter = stream.get();
    writer.AttachStream(std::move(stream));
    writer.BeginJob(CVector(), CVector(0, 0, 5), 8000, 1800, 600, 0);
    int i = 0;
    for (auto _ : state) {
        const double y = 0.1 * (i / 2);
        const bool ok = writer.CutTo(CVector((i % 4 < 2) ? 0.0 : 100.0, y, -1.0), 1800, 600);
        benchmark::DoNotOptimize(ok);
        ++i;
    }
    // The total also holds whatever BeginJob wrote before the loop; it is read before CloseOutput,
    // while the stream is still attached.
    state.SetBytesProcessed(counter->m_bytes);
    writer.CloseOutput();
}
BENCHMARK(BM_CutToZigZag);

} // namespace
