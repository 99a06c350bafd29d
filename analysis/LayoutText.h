// Finds a text hidden in Pixtarn's own layout: the longest beginning of the characters the walk spells
// that reads as a text rather than as the random bits behind it, and where that text ends.
#pragma once

#include <cstdint>
#include <string_view>

namespace LayoutText {

struct Finding {
    bool HasText = false;
    std::uint64_t Characters = 0; // estimated length of the hidden text, 0 when none
    bool EndMark = false;         // a byte 0 stands right behind it
    double EvidenceBits = 0;      // log2 of how much better a text explains the beginning than random bits
    double Confidence = 0;        // 0..1
};

// walkText: the characters in walk order, as the engine reads them (one per three pixels).
Finding Find(std::string_view walkText);

} // namespace LayoutText
