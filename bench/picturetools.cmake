pixtarn_add_bench(bench_picturetools
    SOURCES bench_picturetools.cpp WarmHeapMain.cpp
    LIBS pixtarn_picturetools)
