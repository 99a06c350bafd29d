// Times a subject against a baseline in the same iterations and reports subject / baseline as "ratio".
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

// prepare runs untimed before each pair, for subjects that consume their input.
template <typename Prepare, typename Baseline, typename Subject>
void RunAgainstBaseline(benchmark::State& state, Prepare&& prepare, Baseline&& baseline, Subject&& subject) {
    using Clock = std::chrono::steady_clock;
    double baselineSeconds = 0, subjectSeconds = 0;
    for (auto _ : state) {
        prepare();
        const auto t0 = Clock::now();
        baseline();
        const auto t1 = Clock::now();
        subject();
        const auto t2 = Clock::now();
        baselineSeconds += std::chrono::duration<double>(t1 - t0).count();
        const double subjectTime = std::chrono::duration<double>(t2 - t1).count();
        subjectSeconds += subjectTime;
        state.SetIterationTime(subjectTime);
    }
    state.counters["baseline_ms"] = 1000 * baselineSeconds / static_cast<double>(state.iterations());
    state.counters["ratio"] = subjectSeconds / baselineSeconds;
}

template <typename Baseline, typename Subject>
void RunAgainstBaseline(benchmark::State& state, Baseline&& baseline, Subject&& subject) {
    RunAgainstBaseline(
        state, [] {}, baseline, subject);
}
