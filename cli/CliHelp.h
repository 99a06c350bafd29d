// The text pixtarn-cli --help prints: how each command is called, what it does, the exit statuses and colours.
#pragma once

#include <string>

std::string CliHelpText();
