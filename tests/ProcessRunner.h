// Runs a program as a real child process: through pipes, or with a pseudo-terminal as its terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ProcessResult {
    int ExitStatus = -1; // -1 when the child did not exit normally
    std::string Output;
    std::string Errors;
};

// argv[0] is the program's path; input goes to its standard input, which is closed afterwards.
ProcessResult RunProcess(const std::vector<std::string>& argv, std::string_view input = {});

struct TerminalResult {
    int ExitStatus = -1;
    std::string Transcript; // everything the terminal showed, echo included
};

// The child's standard streams and controlling terminal are one pseudo-terminal; answer is typed once
// the transcript holds prompt (at once for an empty prompt).
TerminalResult RunInTerminal(const std::vector<std::string>& argv, std::string_view prompt, std::string_view answer);
