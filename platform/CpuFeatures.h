// Which optional instruction sets the running processor offers, for the loops that use them.
#pragma once

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define PIXTARN_HAVE_SSSE3_PATH 1
#define PIXTARN_HAVE_AVX2_PATH 1
#define PIXTARN_HAVE_AVX512_PATH 1

// Test at run time, as in RunningCpu().Avx2, before a path that needs the set is taken.
struct CpuFeatures {
    bool Ssse3 = __builtin_cpu_supports("ssse3") != 0;
    bool Avx2 = __builtin_cpu_supports("avx2") != 0;
    bool Avx512f = __builtin_cpu_supports("avx512f") != 0;
};

// Asked once: the processor does not change while the program runs. The builtin's data is set up first, as a
// first use during static initialisation could come before the runtime does it.
inline const CpuFeatures& RunningCpu() {
    static const CpuFeatures features = [] {
        __builtin_cpu_init();
        return CpuFeatures{};
    }();
    return features;
}
#endif
