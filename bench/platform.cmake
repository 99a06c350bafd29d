# Qt's PNG reader and writer (libpng) are the baseline, measured in the same run; the picture is made of a corpus
# photo found at run time through the tests' corpus helper.
if(PIXTARN_BUILD_GUI AND TARGET pixtarn_test_support)
    find_package(Qt6 REQUIRED COMPONENTS Gui)
    pixtarn_add_bench(bench_png SOURCES bench_png.cpp LIBS pixtarn_platform pixtarn_test_support Qt6::Gui)
endif()
