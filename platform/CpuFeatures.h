// Which optional instruction sets the running processor offers, for the loops that use them.
#pragma once

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define PIXTARN_HAVE_SSSE3_PATH 1
#define PIXTARN_HAVE_AVX2_PATH 1
#define PIXTARN_HAVE_AVX512_PATH 1
#endif

#ifdef PIXTARN_HAVE_SSSE3_PATH
inline bool HasSsse3() {
    static const bool supported = __builtin_cpu_supports("ssse3");
    return supported;
}
#endif

#ifdef PIXTARN_HAVE_AVX2_PATH
inline bool HasAvx2() {
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}
#endif

#ifdef PIXTARN_HAVE_AVX512_PATH
inline bool HasAvx512f() {
    static const bool supported = __builtin_cpu_supports("avx512f");
    return supported;
}
#endif
