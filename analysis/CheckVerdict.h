// The picture check's answer in one German sentence, the same in the window and on the command line.
#pragma once

#include "analysis/PictureCheck.h"

#include <cstdint>
#include <string>

enum class Verdict { LayoutText, SealedBlock, ReplacedBits, NoSign, NotJudgeable };

Verdict VerdictOf(const CheckResult& check);

// The verdict's name for scripts: layout_text, sealed_block, replaced_bits, no_sign, not_judgeable.
const char* VerdictKey(Verdict verdict);

std::string VerdictText(const CheckResult& check);

// What the check cannot see, in one sentence for the window and the command line's help.
inline constexpr const char* kCheckBlindSpot =
    "Texte, die durch Änderungen um ±1 versteckt wurden (LSB-Matching, etwa mit steghide), erkennt diese Prüfung "
    "nicht.";

// 1240 as "1.240": German thousands separators.
std::string GermanThousands(std::uint64_t number);
