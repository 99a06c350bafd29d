// German and English prose texts of any length, for tests that hide a text a reader would write.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <string_view>

// Every byte but 0, in order: what a text file or the text pane must give back unchanged.
inline std::string EveryNonZeroByte() {
    std::string bytes;
    for (int code = 1; code < 256; ++code)
        bytes.push_back(static_cast<char>(code));
    return bytes;
}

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

namespace SampleWords {

inline const char* const kGermanWords[] = {"Der",
                                           "Himmel",
                                           "\xFC"
                                           "ber",
                                           "der",
                                           "Stadt",
                                           "war",
                                           "grau,",
                                           "und",
                                           "die",
                                           "Stra\xDF"
                                           "en",
                                           "lagen",
                                           "still.",
                                           "M\xE4"
                                           "dchen",
                                           "l\xE4"
                                           "chelten",
                                           "\xF6"
                                           "fter",
                                           "als",
                                           "sonst;",
                                           "niemand",
                                           "wusste",
                                           "warum.",
                                           "Am",
                                           "Montag",
                                           "um",
                                           "8",
                                           "Uhr",
                                           "kam",
                                           "der",
                                           "Brief",
                                           "an."};
inline const char* const kEnglishWords[] = {"The",    "quick",   "brown", "fox",     "jumps",   "over",    "the",
                                            "lazy",   "dog,",    "and",   "then",    "it",      "rains",   "again.",
                                            "Nobody", "knew",    "why",   "the",     "letter",  "arrived", "at",
                                            "10",     "o'clock", "that",  "Tuesday", "morning."};

// Words drawn at random, now and then a line break between them, cut to length.
template <std::size_t N> std::string proseOf(const char* const (&words)[N], std::size_t length, unsigned seed) {
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < length) {
        text += words[random() % N];
        text += random() % 9 == 0 ? "\r\n" : " ";
    }
    text.resize(length);
    return text;
}

} // namespace SampleWords

inline std::string GermanProse(std::size_t length, unsigned seed) {
    return SampleWords::proseOf(SampleWords::kGermanWords, length, seed);
}

inline std::string EnglishProse(std::size_t length, unsigned seed) {
    return SampleWords::proseOf(SampleWords::kEnglishWords, length, seed);
}
