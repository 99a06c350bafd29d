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
    int EndingSignal = 0;   // the signal that ended the child, if one did
    std::string Transcript; // everything the terminal showed, echo included
    bool Echoing = false;   // whether the terminal echoed typing once the child was gone
};

// The child's standard streams and controlling terminal are one pseudo-terminal; answer is typed once
// the transcript holds prompt (at once for an empty prompt).
TerminalResult RunInTerminal(const std::vector<std::string>& argv, std::string_view prompt, std::string_view answer);

// Like RunInTerminal, but once the prompt shows the child gets signalNumber instead of an answer.
TerminalResult SignalAtPrompt(const std::vector<std::string>& argv, std::string_view prompt, int signalNumber);

struct InterruptedRun {
    bool CaughtWriting = false; // the signal went out while the child held a file in the folder open
    int EndingSignal = 0;
};

// Starts argv and sends signalNumber as soon as it has a file in folder open, that is while it writes there.
InterruptedRun InterruptWhileWriting(const std::vector<std::string>& argv, const std::string& folder, int signalNumber);
