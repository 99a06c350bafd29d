pixtarn_add_bench(bench_analysis
    SOURCES bench_analysis.cpp WarmHeapMain.cpp
    LIBS pixtarn_analysis pixtarn_engine pixtarn_picturetools)
