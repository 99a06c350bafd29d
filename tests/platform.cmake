pixtarn_add_test(test_platform
    SOURCES test_BmpCodec.cpp test_PngCodec.cpp test_PieceDeflate.cpp test_PngRowFilter.cpp test_PictureFile.cpp
        test_RandomGenerator.cpp test_TBitmap.cpp test_Cp1252.cpp test_TextFile.cpp test_Parallel.cpp
    LIBS pixtarn_platform)

pixtarn_add_test(test_resource_limits
    SOURCES test_ResourceLimits.cpp AllocationProbe.cpp
    LIBS pixtarn_engine pixtarn_picturetools)

pixtarn_add_test(test_save_faults
    SOURCES test_SaveFaults.cpp test_AtomicFile.cpp
    LIBS pixtarn_platform)
# The signal tests once more in a process started with SIGHUP ignored, as under nohup: they must neither hang
# nor fail there.
add_test(NAME test_save_faults_nohup
    COMMAND nohup $<TARGET_FILE:test_save_faults> --gtest_filter=AtomicFileTest.*Signal*:AtomicFileTest.*HangUp*:InterruptCleanup.*)
set_tests_properties(test_save_faults_nohup PROPERTIES TIMEOUT 120)

pixtarn_add_test(test_crashers
    SOURCES test_Crashers.cpp
    LIBS pixtarn_fuzz_cli_checks)
if(PIXTARN_BUILD_GUI)
    pixtarn_add_test(test_text_pane_crashers GUI
        SOURCES test_TextPaneCrashers.cpp
        LIBS pixtarn_fuzz_pane_checks)
endif()
