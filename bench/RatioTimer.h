// Times an operation against a baseline in alternation within one run and reports their ratio as a counter.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

// The benchmark must be registered with UseManualTime(); its time is the measured operation's.
// prepare runs untimed before each pair, for operations that consume their input.
template <typename Prepare, typename Baseline, typename Measured>
void RunAgainstBaseline(benchmark::State& state, Prepare prepare, Baseline baseline, Measured measured) {
    using Clock = std::chrono::steady_clock;
    double baselineSeconds = 0;
    double measuredSeconds = 0;
    for (auto _ : state) {
        prepare();
        const auto start = Clock::now();
        baseline();
        benchmark::ClobberMemory();
        const auto middle = Clock::now();
        measured();
        benchmark::ClobberMemory();
        const auto end = Clock::now();
        baselineSeconds += std::chrono::duration<double>(middle - start).count();
        const double seconds = std::chrono::duration<double>(end - middle).count();
        measuredSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["baseline_ms"] = baselineSeconds * 1000 / iterations;
    state.counters["ratio_to_baseline"] = measuredSeconds / baselineSeconds;
}
