pixtarn_add_test(test_cli
    SOURCES test_CliCommands.cpp test_Cp1252.cpp test_ColourNames.cpp CliTestSupport.cpp CorpusCatalog.cpp
        Bmp32Bytes.cpp
    LIBS pixtarn_cli)
target_compile_definitions(test_cli PRIVATE PIXTARN_VERSION="${PROJECT_VERSION}")

pixtarn_add_test(test_cli_process
    SOURCES test_CliProcess.cpp ProcessRunner.cpp CliTestSupport.cpp CorpusCatalog.cpp
    LIBS pixtarn_engine)
target_compile_definitions(test_cli_process PRIVATE PIXTARN_CLI_EXECUTABLE="$<TARGET_FILE:pixtarn-cli>")
add_dependencies(test_cli_process pixtarn-cli)

pixtarn_add_test(test_cli_check
    SOURCES test_CheckCommand.cpp ProcessRunner.cpp CliTestSupport.cpp PhotoFile.cpp
    LIBS pixtarn_engine PkgConfig::SPNG JPEG::JPEG)
target_compile_definitions(test_cli_check PRIVATE PIXTARN_CLI_EXECUTABLE="$<TARGET_FILE:pixtarn-cli>"
    PIXTARN_TESTDATA_PHOTOS="${PIXTARN_TESTDATA_PHOTOS}")
add_dependencies(test_cli_check pixtarn-cli)
