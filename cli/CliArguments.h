// Splits the command line into the command, its file and number arguments, its flags and valued options.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What one command accepts.
struct CommandShape {
    std::string_view Name;
    std::size_t MinArguments;
    std::size_t MaxArguments;
    std::vector<std::string_view> Flags;
    std::vector<std::string_view> ValuedOptions; // "--name VALUE" or "--name=VALUE"
};

struct CliArguments {
    std::string Command; // a shape's name, or "help" / "version"
    std::vector<std::string> Arguments;
    std::set<std::string, std::less<>> Flags;
    std::map<std::string, std::string, std::less<>> Options;

    bool Has(std::string_view flag) const { return Flags.contains(flag); }
    std::optional<std::string> Option(std::string_view name) const;
};

// "--help" or "-h" where an option may stand asks for help; "-" alone, negative numbers and everything
// behind "--" are arguments.
// Throws UsageError with the German message for anything the command does not accept.
CliArguments ParseArguments(const std::vector<std::string>& args, std::span<const CommandShape> commands);
