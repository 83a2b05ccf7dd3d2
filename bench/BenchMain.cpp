// The benchmark runner: Google Benchmark's own, except that it ends non-zero when a benchmark
// reported an error (a benchmark that no longer measures what it should says so and must be seen),
// and that DRAVIK_BENCH_ONCE runs every benchmark for one iteration (see BenchIterations).
#include "bench/BenchRun.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

benchmark::IterationCount BenchIterations(benchmark::IterationCount measured)
{
    return BenchOnce() ? 1 : measured;
}

bool BenchOnce()
{
    const char* once = std::getenv("DRAVIK_BENCH_ONCE");
    return once && *once && std::string(once) != "0";
}

namespace {

// Hands every report to the display the flags chose and counts the runs that ended in an error.
class CErrorCountingReporter : public benchmark::BenchmarkReporter
{
public:
    explicit CErrorCountingReporter(benchmark::BenchmarkReporter* display) : m_pDisplay(display) {}

    bool ReportContext(const Context& context) override { return m_pDisplay->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                ++errors;
        }
        m_pDisplay->ReportRuns(runs);
    }
    void Finalize() override { m_pDisplay->Finalize(); }

    int errors = 0;

private:
    benchmark::BenchmarkReporter* m_pDisplay;
};

} // namespace

int main(int argc, char** argv)
{
    // One iteration of the benchmarks that find their own count too; a later flag still wins.
    std::vector<char*> args(argv, argv + argc);
    static char oneIteration[] = "--benchmark_min_time=0";
    if (BenchOnce())
        args.insert(args.begin() + 1, oneIteration);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    CErrorCountingReporter reporter(benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.errors != 0) {
        std::fprintf(stderr, "%d benchmark run(s) reported an error\n", reporter.errors);
        return 1;
    }
    return 0;
}
