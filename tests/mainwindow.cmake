pixtarn_add_test(test_mainwindow_pane GUI
    SOURCES test_TextPaneCodec.cpp test_TextPane.cpp
    LIBS pixtarn_mainwindow)
