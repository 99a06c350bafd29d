pixtarn_add_test(test_packaging
    SOURCES test_ManualPage.cpp
    LIBS pixtarn_packaging)
target_compile_definitions(test_packaging PRIVATE PIXTARN_CLI_EXECUTABLE="$<TARGET_FILE:pixtarn-cli>"
    PIXTARN_DOCS_DIR="${PROJECT_BINARY_DIR}/packaging")
add_dependencies(test_packaging pixtarn_docs)
if(TARGET pixtarn)
    target_compile_definitions(test_packaging PRIVATE PIXTARN_WINDOW_EXECUTABLE="$<TARGET_FILE:pixtarn>")
endif()
