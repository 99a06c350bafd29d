pixtarn_add_test(test_mainwindow_pane GUI
    SOURCES test_TextPaneCodec.cpp test_TextPane.cpp
    LIBS pixtarn_mainwindow)
pixtarn_add_test(test_mainwindow GUI
    SOURCES test_UFmStegano.cpp test_UFmSteganoPictures.cpp test_UFmSteganoSeal.cpp test_UFmSteganoInput.cpp
        test_TGauge.cpp test_StartArguments.cpp AllocationProbe.cpp
    LIBS pixtarn_mainwindow pixtarn_picturetools)
# Keys that come from the window system's queue, as a user's do, for input during a key derivation.
target_link_libraries(test_mainwindow PRIVATE Qt6::GuiPrivate)
target_compile_definitions(test_mainwindow PRIVATE PIXTARN_VERSION="${PROJECT_VERSION}"
    PIXTARN_WINDOW_EXECUTABLE="$<TARGET_FILE:pixtarn>")
add_dependencies(test_mainwindow pixtarn)
pixtarn_add_test(test_check_window GUI
    SOURCES test_CheckWindow.cpp
    LIBS pixtarn_mainwindow)

# Not a test: scripts/screenshots.sh runs it to render every window headless.
add_executable(screenshots ScreenshotsMain.cpp)
target_link_libraries(screenshots PRIVATE pixtarn_mainwindow Qt6::Test pixtarn_warnings)
