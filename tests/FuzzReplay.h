// Feeds saved fuzzing inputs to the fuzz targets' checks, so a test fails where the fuzzer once stopped.
#pragma once

#include "fuzz/FuzzChecks.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

// Every file in the folder goes through the check; a broken property is a test failure naming the file.
// A missing folder is a failure too, or a misspelt target would replay nothing without a word.
// Returns how many files there were.
int ReplayFolder(const std::filesystem::path& folder, void (*check)(FuzzInput));
// The same for inputs made in memory; making them is watched as well, as it may check properties of its own.
int ReplayInputs(const std::function<std::vector<std::vector<std::uint8_t>>()>& make, void (*check)(FuzzInput));
