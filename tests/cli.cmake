pixtarn_add_test(test_cli
    SOURCES test_CliCommands.cpp test_ColourNames.cpp AllocationProbe.cpp
    LIBS pixtarn_cli)
target_compile_definitions(test_cli PRIVATE PIXTARN_VERSION="${PROJECT_VERSION}")

pixtarn_add_test(test_cli_process
    SOURCES test_CliProcess.cpp
    LIBS pixtarn_engine)
target_compile_definitions(test_cli_process PRIVATE PIXTARN_CLI_EXECUTABLE="$<TARGET_FILE:pixtarn-cli>")
add_dependencies(test_cli_process pixtarn-cli)

pixtarn_add_test(test_cli_check
    SOURCES test_CheckCommand.cpp
    LIBS pixtarn_engine)
target_compile_definitions(test_cli_check PRIVATE PIXTARN_CLI_EXECUTABLE="$<TARGET_FILE:pixtarn-cli>")
add_dependencies(test_cli_check pixtarn-cli)
