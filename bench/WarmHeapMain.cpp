// Benchmark entry point that keeps freed memory in the heap, so runs reuse warm pages.
#include <benchmark/benchmark.h>

#if defined(__GLIBC__)
#include <climits>
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // Large blocks would otherwise be fresh mappings every run, and first-touch page faults would swamp
    // both the baseline and the operation measured against it.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
