// How pixtarn-cli takes a key or a passphrase: from a key file or asked on the terminal, as code page 1252.
#pragma once

#include "cipher/SecretBytes.h"
#include "cli/CliConsole.h"
#include "cli/CliFiles.h"

#include <optional>
#include <string>

struct SecretSource {
    std::optional<std::string> KeyFile; // nullopt: the terminal is asked
    CliConsole& Console;
    CliFiles& Files;
};

// The key file's bytes without their final line break, or what the terminal is given, in code page 1252; every
// buffer it passed through on the way is wiped, the caller wipes the result. Refuses an empty key.
std::string ReadKey(const SecretSource& source);

// Taken like a key (asked twice on the terminal when askTwice), then held in locked memory.
SecretBytes ReadPassphrase(const SecretSource& source, bool askTwice);
