// What every pixtarn-cli command is handed, and the rules several commands share.
#pragma once

#include "cipher/SealSettings.h"
#include "cli/CliArguments.h"
#include "cli/CliConsole.h"
#include "cli/CliFiles.h"
#include "cli/SecretReading.h"
#include "engine/UKManage.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct CommandRun {
    const CliArguments& Args;
    CliConsole& Console;
    CliFiles& Files;
    const SealSettings& Seal;
};

// Which arguments a command reads and which it writes, so both are checked before any work is done.
struct FileRoles {
    std::vector<std::pair<std::size_t, const char*>> Inputs; // argument and what it is, for messages
    bool EveryArgumentIsAPicture = false;
    std::optional<std::size_t> Output;
    bool OutputIsAPicture = false;
};

// Before any input is read: an empty name, a stream (standard input, one pipe) named for two inputs and an
// output that is one of the inputs (links and hard links included; the key file of --key-file too) are wrong
// use; a name the file system cannot take, a folder that cannot take a new file, a write-protected output
// without --force and a picture output named for a format that destroys hidden text are refused with their cause.
void CheckFilesBeforeWork(const FileRoles& roles, const CliArguments& args);

// The engine hands its picture over only during the callback, so it is written out right there.
void WriteDeliveredPicture(KManage& manage, CliFiles& files, const std::string& name);

// Where the key or passphrase comes from; nothing of the secret may end up in a core dump.
SecretSource SecretSourceFor(const CommandRun& run);

void WarnOfWeakPassphrase(const CommandRun& run, const SecretBytes& passphrase);

// With --crlf, the text's line breaks made uniform; the text as read is wiped, as it may be a secret.
void ApplyCrlfOption(const CommandRun& run, std::string& text);
