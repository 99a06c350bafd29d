pixtarn_add_test(test_cli
    SOURCES test_CliCommands.cpp test_Cp1252.cpp test_ColourNames.cpp CliTestSupport.cpp CorpusCatalog.cpp
    LIBS pixtarn_cli)
target_compile_definitions(test_cli PRIVATE PIXTARN_VERSION="${PROJECT_VERSION}")

pixtarn_add_test(test_cli_process
    SOURCES test_CliProcess.cpp ProcessRunner.cpp CliTestSupport.cpp CorpusCatalog.cpp
    LIBS pixtarn_engine)
target_compile_definitions(test_cli_process PRIVATE PIXTARN_CLI_EXECUTABLE="$<TARGET_FILE:pixtarn-cli>")
add_dependencies(test_cli_process pixtarn-cli)
