pixtarn_add_test(test_mainwindow_pane GUI
    SOURCES test_TextPaneCodec.cpp test_TextPane.cpp
    LIBS pixtarn_mainwindow)
pixtarn_add_test(test_mainwindow GUI
    SOURCES test_UFmStegano.cpp test_TGauge.cpp ProgramTestSupport.cpp
    LIBS pixtarn_mainwindow)
pixtarn_add_test(test_check_window GUI
    SOURCES test_UFmCheck.cpp ProgramTestSupport.cpp PhotoFile.cpp
    LIBS pixtarn_mainwindow PkgConfig::SPNG JPEG::JPEG)
target_compile_definitions(test_check_window PRIVATE PIXTARN_TESTDATA_PHOTOS="${PIXTARN_TESTDATA_PHOTOS}")
