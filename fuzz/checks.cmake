# The fuzz targets' properties as libraries, for the fuzzers and for the tests that replay their findings.
if(NOT TARGET pixtarn_fuzz_checks)
    add_library(pixtarn_fuzz_checks STATIC
        ${CMAKE_CURRENT_LIST_DIR}/FuzzCheck.cpp
        ${CMAKE_CURRENT_LIST_DIR}/MemoryFile.cpp
        ${CMAKE_CURRENT_LIST_DIR}/BmpReaderChecks.cpp
        ${CMAKE_CURRENT_LIST_DIR}/BmpGateChecks.cpp
        ${CMAKE_CURRENT_LIST_DIR}/PngReaderChecks.cpp
        ${CMAKE_CURRENT_LIST_DIR}/PngRowsChecks.cpp
        ${CMAKE_CURRENT_LIST_DIR}/TextFileChecks.cpp
        ${CMAKE_CURRENT_LIST_DIR}/CipherChecks.cpp
        ${CMAKE_CURRENT_LIST_DIR}/SealedTextChecks.cpp
        ${CMAKE_CURRENT_LIST_DIR}/HidingCodecChecks.cpp
        ${CMAKE_CURRENT_LIST_DIR}/StealthCodecChecks.cpp)
    find_package(ZLIB REQUIRED)
    target_link_libraries(pixtarn_fuzz_checks PUBLIC pixtarn_engine pixtarn_cipher PRIVATE ZLIB::ZLIB pixtarn_warnings)
endif()
if(TARGET pixtarn_mainwindow AND NOT TARGET pixtarn_fuzz_pane_checks)
    find_package(Qt6 REQUIRED COMPONENTS Test)
    add_library(pixtarn_fuzz_pane_checks STATIC ${CMAKE_CURRENT_LIST_DIR}/TextPaneChecks.cpp)
    target_link_libraries(pixtarn_fuzz_pane_checks PUBLIC pixtarn_fuzz_checks pixtarn_mainwindow Qt6::Test
        PRIVATE pixtarn_warnings)
endif()
if(NOT TARGET pixtarn_fuzz_cli_checks)
    add_library(pixtarn_fuzz_cli_checks STATIC ${CMAKE_CURRENT_LIST_DIR}/CliChecks.cpp)
    target_link_libraries(pixtarn_fuzz_cli_checks PUBLIC pixtarn_fuzz_checks pixtarn_cli PRIVATE pixtarn_warnings)
endif()
