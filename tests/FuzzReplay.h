// Feeds saved fuzzing inputs to the fuzz targets' checks, so a test fails where the fuzzer once stopped.
#pragma once

#include "fuzz/FuzzChecks.h"

#include <filesystem>

// Every file in the folder goes through the check; a broken property is a test failure naming the file.
// Returns how many files there were (0 for a missing folder).
int ReplayFolder(const std::filesystem::path& folder, void (*check)(FuzzInput));
