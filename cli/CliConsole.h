// What the command-line tool needs of its process: standard streams, the terminal and its key prompt.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class CliConsole {
public:
    virtual ~CliConsole() = default;

    // Sees the first bytes of standard input before more is read, and throws to refuse the rest.
    using HeadCheck = std::function<void(std::string_view head)>;

    // All of standard input; throws PixtarnError when it holds more than maxBytes. A checkHead is given the
    // first headBytes (all of the input when it is shorter) as soon as they have arrived.
    virtual std::string ReadInput(std::uint64_t maxBytes, std::size_t headBytes, const HeadCheck& checkHead) = 0;
    // Throws PixtarnError when the bytes cannot be written.
    virtual void WriteOutput(std::string_view bytes) = 0;
    virtual void WriteError(std::string_view text) = 0;
    virtual bool ErrorIsTerminal() const = 0;
    // Asks on the terminal without echo; nullopt when the process has no terminal.
    virtual std::optional<std::string> AskSecret(std::string_view prompt) = 0;
};
