pixtarn_add_bench(bench_cipher
    SOURCES bench_cipher.cpp WarmHeapMain.cpp
    LIBS pixtarn_cipher PkgConfig::SODIUM)
