#include "packaging/BashCompletion.h"

namespace {

std::string joined(const std::vector<std::string_view>& words) {
    std::string line;
    for (const std::string_view word : words)
        line.append(line.empty() ? "" : " ").append(word);
    return line;
}

} // namespace

std::string BashCompletion(std::span<const CommandShape> commands) {
    std::vector<std::string_view> names;
    std::string cases;
    for (const CommandShape& command : commands) {
        names.push_back(command.Name);
        std::vector<std::string_view> options = command.Flags;
        options.insert(options.end(), command.ValuedOptions.begin(), command.ValuedOptions.end());
        options.push_back("--help");
        cases += "        " + std::string(command.Name) + ") options=\"" + joined(options) + "\" ;;\n";
    }
    names.push_back("--help");
    names.push_back("--version");
    // "-o default" hands every position the script leaves empty to bash's own file-name completion.
    return "# bash completion for pixtarn-cli, written from its command table when the program was built.\n"
           "_pixtarn_cli()\n"
           "{\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} command=\"\" options=\"\" word\n"
           "    for word in \"${COMP_WORDS[@]:1:COMP_CWORD-1}\"; do\n"
           "        [[ $word == -* ]] || { command=$word; break; }\n"
           "    done\n"
           "    COMPREPLY=()\n"
           "    if [[ -z $command ]]; then\n"
           "        COMPREPLY=($(compgen -W \"" +
           joined(names) +
           "\" -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    case $command in\n" +
           cases +
           "    esac\n"
           "    [[ $cur == -* ]] && COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
           "}\n"
           "complete -o default -F _pixtarn_cli pixtarn-cli\n";
}
