pixtarn_add_test(test_commands GUI
    SOURCES test_Commands.cpp
    LIBS pixtarn_mainwindow pixtarn_cipher)
