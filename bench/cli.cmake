# The command-line tool is timed as whole processes, so its benchmark is a script rather than a program.
add_custom_target(bench_cli
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/cli_bench.sh $<TARGET_FILE:pixtarn-cli>
    DEPENDS pixtarn-cli
    USES_TERMINAL)
