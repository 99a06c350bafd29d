// pixtarn-docs: writes the manual pages from the programs' own --help and the completion from the command table.
#include "cli/CliCommands.h"
#include "packaging/BashCompletion.h"
#include "packaging/ManualPage.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::string outputOf(const std::string& program, const char* option) {
    std::string output;
    if (FILE* pipe = popen(("'" + program + "' " + option).c_str(), "r")) {
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, got);
        if (pclose(pipe) == 0)
            return output;
    }
    throw std::runtime_error(program + " " + option + " failed");
}

std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

void write(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    if (!file.flush())
        throw std::runtime_error("cannot write " + path);
}

} // namespace

// pixtarn-docs manual PROGRAM DATE OUT.1 [SEE-ALSO...] | pixtarn-docs completion OUT
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() >= 4 && args[0] == "manual") {
            const std::string program = args[1];
            const std::string name = program.substr(program.find_last_of('/') + 1);
            const ManualPageInfo info{name, firstLine(outputOf(program, "--version")), args[2],
                                      std::vector<std::string>(args.begin() + 4, args.end())};
            write(args[3], ManualPage(outputOf(program, "--help"), info));
        } else if (args.size() == 2 && args[0] == "completion") {
            write(args[1], BashCompletion(CliCommandShapes()));
        } else {
            std::cerr << "usage: pixtarn-docs manual PROGRAM DATE OUT [SEE-ALSO...] | completion OUT\n";
            return 1;
        }
    } catch (const std::exception& error) {
        std::cerr << "pixtarn-docs: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
