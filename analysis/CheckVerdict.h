// The picture check's answer in one German sentence, the same in the window and on the command line.
#pragma once

#include "analysis/PictureCheck.h"

#include <cstdint>
#include <string>

// From this best-estimate rate on, low bits count as replaced; clean photos stay below it.
inline constexpr double kReplacedBitsRate = 0.15;

std::string VerdictText(const CheckResult& check);

// 1240 as "1.240": German thousands separators.
std::string GermanThousands(std::uint64_t number);
