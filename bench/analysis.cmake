pixtarn_add_bench(bench_analysis
    SOURCES bench_analysis.cpp WarmHeapMain.cpp
    LIBS pixtarn_analysis pixtarn_engine pixtarn_picturetools)

# Reads the corpus photos at run time, through the tests' corpus and photo helpers.
if(TARGET pixtarn_test_support)
    add_executable(bench_check_accuracy bench_check_accuracy.cpp CheckCorpus.cpp)
    target_link_libraries(bench_check_accuracy PRIVATE pixtarn_analysis pixtarn_engine pixtarn_cipher
        pixtarn_picturetools pixtarn_test_support pixtarn_warnings)
endif()
