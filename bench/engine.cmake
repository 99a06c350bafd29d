pixtarn_add_bench(bench_engine SOURCES bench_engine.cpp WarmHeapMain.cpp LIBS pixtarn_engine)
# Reads the corpus photos at run time, through the tests' corpus and photo helpers.
if(TARGET pixtarn_test_support)
    add_executable(bench_stealth bench_stealth.cpp WarmHeapMain.cpp CheckCorpus.cpp)
    target_link_libraries(bench_stealth PRIVATE pixtarn_engine pixtarn_analysis pixtarn_cipher pixtarn_picturetools
        pixtarn_test_support benchmark::benchmark pixtarn_warnings)
endif()
