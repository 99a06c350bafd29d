pixtarn_add_bench(bench_engine SOURCES bench_engine.cpp WarmHeapMain.cpp LIBS pixtarn_engine)
set(PIXTARN_TESTDATA_PHOTOS "${PROJECT_SOURCE_DIR}/../shared/testdata/photos" CACHE PATH "Shared photographs")
pixtarn_add_bench(bench_stealth SOURCES bench_stealth.cpp WarmHeapMain.cpp
    LIBS pixtarn_engine pixtarn_analysis pixtarn_cipher pixtarn_picturetools)
target_compile_definitions(bench_stealth PRIVATE PIXTARN_TESTDATA_PHOTOS="${PIXTARN_TESTDATA_PHOTOS}")
