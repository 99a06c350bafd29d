pixtarn_add_test(test_dialogs GUI
    SOURCES test_TryStrToInt32.cpp test_UFmKey.cpp test_UFmGroesse.cpp test_UFmColourGradient.cpp test_FInfo.cpp
             test_CentreOverMainWindow.cpp test_MessageBox.cpp test_FormLook.cpp test_PassphraseDialog.cpp
    LIBS pixtarn_dialogs)
