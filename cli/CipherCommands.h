// pixtarn-cli's text ciphers: encrypt and decrypt with a key, seal and unseal with a passphrase.
#pragma once

#include "cli/CommandRun.h"

void EncryptCommand(const CommandRun& run);
void DecryptCommand(const CommandRun& run);
void SealCommand(const CommandRun& run);
void UnsealCommand(const CommandRun& run);
