// What every pixtarn-cli command is handed, and the rules several commands share.
#pragma once

#include "cipher/SealSettings.h"
#include "cli/CliArguments.h"
#include "cli/CliConsole.h"
#include "cli/CliFiles.h"
#include "cli/SecretReading.h"
#include "engine/UKManage.h"

#include <string>

struct CommandRun {
    const CliArguments& Args;
    CliConsole& Console;
    CliFiles& Files;
    const SealSettings& Seal;
};

// Writing over the file another input comes from would destroy it; the input rewritten in place is fine.
void RefuseOutputOver(const std::string& output, const std::string& input, const std::string& what);

// The engine hands its picture over only during the callback, so it is written out right there.
void WriteDeliveredPicture(KManage& manage, CliFiles& files, const std::string& name);

// Where the key or passphrase comes from. The output may not overwrite the key file, and nothing of the secret
// may end up in a core dump.
SecretSource SecretSourceFor(const CommandRun& run, const std::string& output);

void WarnOfWeakPassphrase(const CommandRun& run, const SecretBytes& passphrase);
