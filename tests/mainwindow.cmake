pixtarn_add_test(test_mainwindow_pane GUI
    SOURCES test_TextPaneCodec.cpp test_TextPane.cpp
    LIBS pixtarn_mainwindow)
pixtarn_add_test(test_mainwindow GUI
    SOURCES test_UFmStegano.cpp test_TGauge.cpp ProgramTestSupport.cpp
    LIBS pixtarn_mainwindow)
