find_package(PkgConfig REQUIRED)
pkg_check_modules(SPNG REQUIRED IMPORTED_TARGET spng)
find_package(JPEG REQUIRED)
set(PIXTARN_TESTDATA_PHOTOS "${PROJECT_SOURCE_DIR}/../shared/testdata/photos" CACHE PATH "Shared natural photographs, read in place")

pixtarn_add_test(test_analysis
    SOURCES test_LayoutText.cpp test_RateEstimators.cpp test_PictureCheck.cpp PhotoFile.cpp
    LIBS pixtarn_analysis pixtarn_engine pixtarn_cipher pixtarn_picturetools PkgConfig::SPNG JPEG::JPEG)
target_compile_definitions(test_analysis PRIVATE PIXTARN_TESTDATA_PHOTOS="${PIXTARN_TESTDATA_PHOTOS}")
