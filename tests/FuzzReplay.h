// Feeds saved fuzzing inputs to the fuzz targets' checks, so a test fails where the fuzzer once stopped.
#pragma once

#include "fuzz/FuzzChecks.h"

#include <filesystem>

// Every file in the folder goes through the check; a broken property is a test failure naming the file.
// A missing folder is a failure too, or a misspelt target would replay nothing without a word.
// Returns how many files there were.
int ReplayFolder(const std::filesystem::path& folder, void (*check)(FuzzInput));
