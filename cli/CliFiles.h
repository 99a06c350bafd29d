// Pictures and texts of the command line: named files, or standard input and output for "-".
#pragma once

#include "cli/CliConsole.h"
#include "platform/TBitmap.h"

#include <string>
#include <string_view>

inline constexpr std::string_view kStandardStream = "-";

class CliFiles {
public:
    explicit CliFiles(CliConsole& console) : FConsole(console) {}

    // Applies the window's bit-depth gate with its message before the BMP reader sees the file.
    TBitmap ReadPicture(const std::string& name);
    std::string ReadText(const std::string& name);
    // Like ReadText, but the buffers it passes through are cleared.
    std::string ReadSecret(const std::string& name);
    // A named file is replaced only once it is whole.
    void WritePicture(const TBitmap& picture, const std::string& name);
    void WriteText(std::string_view text, const std::string& name);

private:
    // Standard input can be read once only; a second "-" would silently get nothing.
    std::string readInput(std::uint64_t maxBytes, std::size_t headBytes = 0,
                          const CliConsole::HeadCheck& checkHead = {});

    CliConsole& FConsole;
    bool FInputTaken = false;
};
