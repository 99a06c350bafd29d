// The bash completion of pixtarn-cli, written from the command table the program parses its arguments with.
#pragma once

#include "cli/CliArguments.h"

#include <span>
#include <string>

// Completes the command names, then each command's own flags and options; file names everywhere else.
std::string BashCompletion(std::span<const CommandShape> commands);
