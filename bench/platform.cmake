if(PIXTARN_BUILD_GUI)
    # Qt's PNG reader and writer (libpng) are the baseline, measured in the same run.
    set(PIXTARN_TESTDATA_PHOTOS "${PROJECT_SOURCE_DIR}/../shared/testdata/photos" CACHE PATH "Shared photographs")
    find_package(Qt6 REQUIRED COMPONENTS Gui)
    pixtarn_add_bench(bench_png SOURCES bench_png.cpp LIBS pixtarn_platform Qt6::Gui)
    target_compile_definitions(bench_png PRIVATE PIXTARN_TESTDATA_PHOTOS="${PIXTARN_TESTDATA_PHOTOS}")
endif()
