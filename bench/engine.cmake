pixtarn_add_bench(bench_engine SOURCES bench_engine.cpp WarmHeapMain.cpp LIBS pixtarn_engine)
# Reads the corpus photos at run time, through the tests' corpus and photo helpers.
if(TARGET pixtarn_test_support)
    pixtarn_add_bench(bench_stealth SOURCES bench_stealth.cpp WarmHeapMain.cpp CheckCorpus.cpp
        LIBS pixtarn_engine pixtarn_analysis pixtarn_cipher pixtarn_picturetools pixtarn_test_support)
endif()
