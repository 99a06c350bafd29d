// A German prose text of any length, for tests that hide a text a reader would write.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// One sentence over and over in code page 1252, each ended by sentenceEnd, cut to length.
inline std::string GermanText(std::size_t length, std::string_view sentenceEnd) {
    std::string text;
    while (text.size() < length) {
        text += "Gr\xFC\xDF"
                "e aus der K\xFC"
                "che, wo der Kaffee dampft und niemand etwas ahnt.";
        text += sentenceEnd;
    }
    text.resize(length);
    return text;
}
