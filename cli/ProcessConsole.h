// The real process's standard streams and controlling terminal.
#pragma once

#include "cli/CliConsole.h"

class ProcessConsole : public CliConsole {
public:
    // A standard stream the process was started without is held by /dev/null opened the other way round, so
    // no file the program opens takes its number: "-" would read a picture it opened, a message land in an
    // output file. Reading or writing that stream still fails as it did.
    static void HoldClosedStandardStreams();
    std::string ReadInput(std::uint64_t maxBytes, std::size_t headBytes, const HeadCheck& checkHead) override;
    void WriteOutput(std::string_view bytes) override;
    void WriteError(std::string_view text) override;
    bool ErrorIsTerminal() const override;
    // Reads one line from /dev/tty with echo off; Ctrl+C on the way restores the echo first.
    std::optional<std::string> AskSecret(std::string_view prompt) override;
};
