#include "cli/CliCommands.h"
#include "cli/ProcessConsole.h"

#include <csignal>

int main(int argc, char** argv) {
    // A closed pipe downstream then shows as a write error with a message instead of a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    ProcessConsole::HoldClosedStandardStreams();
    ProcessConsole console;
    return RunCli(std::vector<std::string>(argv + 1, argv + argc), console);
}
