#pragma once

#include <benchmark/benchmark.h>

// True when DRAVIK_BENCH_ONCE is set (and not 0): every benchmark runs for one iteration, a check
// that it still measures, not a figure.
bool BenchOnce();

// The fixed iteration count of a benchmark that sets one: measured, or 1 in a run with
// DRAVIK_BENCH_ONCE.
benchmark::IterationCount BenchIterations(benchmark::IterationCount measured);
