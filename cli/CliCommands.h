// pixtarn-cli's commands: the engine's operations on files, with German messages and exit statuses.
#pragma once

#include "cipher/SealSettings.h"
#include "cli/CliArguments.h"
#include "cli/CliConsole.h"

#include <cstdint>
#include <string>
#include <vector>

enum CliExitStatus : int {
    kExitSuccess = 0,
    kExitUsage = 1,
    kExitRefused = 2, // input refused or unreadable, output not writable
    kExitTextTooLong = 3,
};

// Pictures with more pixels than this show a progress line while the engine runs, when stderr is a terminal.
inline constexpr std::uint64_t kProgressMinimumPixels = 10'000'000;

// args without the program's name; everything the user reads goes through console. The key derivation's work
// for seal and stealth hiding is the program's own; only a caller in the same process, as the tests, lowers it.
int RunCli(const std::vector<std::string>& args, CliConsole& console, const SealSettings& seal = {});

// What each command accepts, for the shell completion written at build time.
std::vector<CommandShape> CliCommandShapes();
