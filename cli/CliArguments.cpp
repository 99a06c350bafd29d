#include "cli/CliArguments.h"

#include "cli/CliErrors.h"

#include <algorithm>
#include <cctype>

namespace {

bool listed(const std::vector<std::string_view>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

const CommandShape& findCommand(std::string_view name, std::span<const CommandShape> commands) {
    for (const CommandShape& shape : commands)
        if (shape.Name == name)
            return shape;
    throw UsageError("Unbekannter Befehl „" + std::string(name) + "“");
}

// An option given twice may be a slip for another one, a flag as much as an option with a value.
UsageError givenTwice(const std::string& name) {
    return UsageError("Die Option „" + name + "“ ist doppelt angegeben");
}

// Takes the option at index, with its value when it needs one; returns the index of the last token used.
std::size_t takeOption(const std::vector<std::string>& args, std::size_t index, const CommandShape& shape,
                       CliArguments& parsed) {
    const std::string& token = args[index];
    const auto equals = token.find('=');
    const std::string name = token.substr(0, equals);
    if (listed(shape.Flags, name)) {
        if (equals != std::string::npos)
            throw UsageError("Die Option „" + name + "“ nimmt keinen Wert");
        if (!parsed.Flags.insert(name).second)
            throw givenTwice(name);
        return index;
    }
    if (!listed(shape.ValuedOptions, name))
        throw UsageError("Die Option „" + name + "“ gibt es für „" + std::string(shape.Name) + "“ nicht");
    if (parsed.Options.contains(name))
        throw givenTwice(name);
    if (equals != std::string::npos) {
        parsed.Options[name] = token.substr(equals + 1);
        return index;
    }
    if (index + 1 >= args.size())
        throw UsageError("Hinter „" + name + "“ fehlt der Wert");
    parsed.Options[name] = args[index + 1];
    return index + 1;
}

void checkCount(const CliArguments& parsed, const CommandShape& shape) {
    const std::size_t count = parsed.Arguments.size();
    if (count < shape.MinArguments)
        throw UsageError("Für „" + std::string(shape.Name) + "“ fehlen Angaben");
    if (count > shape.MaxArguments)
        throw UsageError("Zu viele Angaben für „" + std::string(shape.Name) + "“: „" + parsed.Arguments.back() + "“");
}

} // namespace

std::optional<std::string> CliArguments::Option(std::string_view name) const {
    const auto found = Options.find(name);
    if (found == Options.end())
        return std::nullopt;
    return found->second;
}

namespace {

bool asksForHelp(std::string_view token) {
    return token == "--help" || token == "-h";
}

// A word that looks like a negative number is a value, so "-1" gets the number's message, not the option's.
bool looksLikeOption(const std::string& token) {
    return token.size() > 1 && token.front() == '-' && !std::isdigit(static_cast<unsigned char>(token[1]));
}

// "--help" asks for help where an option may stand: not behind "--" and not as the value of an option.
bool helpWanted(const std::vector<std::string>& args, std::span<const CommandShape> commands) {
    if (args.empty())
        return false;
    if (asksForHelp(args.front()))
        return true;
    const auto shape =
        std::find_if(commands.begin(), commands.end(), [&](const CommandShape& s) { return s.Name == args.front(); });
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& token = args[i];
        if (token == "--")
            return false;
        if (asksForHelp(token))
            return true;
        if (shape != commands.end() && token.find('=') == std::string::npos && listed(shape->ValuedOptions, token))
            ++i;
    }
    return false;
}

} // namespace

CliArguments ParseArguments(const std::vector<std::string>& args, std::span<const CommandShape> commands) {
    CliArguments parsed;
    if (helpWanted(args, commands)) {
        parsed.Command = "help";
        return parsed;
    }
    if (args.empty())
        throw UsageError("Es ist kein Befehl angegeben");
    if (args.front() == "--version") {
        if (args.size() > 1)
            throw UsageError("„--version“ steht allein");
        parsed.Command = "version";
        return parsed;
    }
    const CommandShape& shape = findCommand(args.front(), commands);
    parsed.Command = shape.Name;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& token = args[i];
        if (!optionsEnded && token == "--")
            optionsEnded = true;
        else if (!optionsEnded && looksLikeOption(token))
            i = takeOption(args, i, shape, parsed);
        else
            parsed.Arguments.push_back(token);
    }
    checkCount(parsed, shape);
    return parsed;
}
