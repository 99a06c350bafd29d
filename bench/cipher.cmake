pixtarn_add_bench(bench_cipher
    SOURCES bench_cipher.cpp
    LIBS pixtarn_cipher)
