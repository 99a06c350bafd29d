/*
 * Checks a character cipher that adds a repeated key to the text, or subtracts it, and folds the
 * outcome back into 0 to 255. The expected values come from fixed tables and from literalWalk, a
 * plain second implementation that uses rangeResult for the folding. CR LF pairs pass through
 * unchanged but use up one key character, in both directions. Some codes do not survive encrypting
 * and decrypting, and the later tests pin down which ones and how CheckRoundTrip reports them.
 */
#include "cipher/UKTxtVerschluesseln.h"
#include "engine/UKManage.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Builds a text from number codes, so that values above 127 and control characters can be written
// without escapes.
std::string bytes(std::initializer_list<int> codes) {
    std::string text;
    for (int code : codes)
        text.push_back(static_cast<char>(code));
    return text;
}

// char may be signed, so the step through unsigned char is needed to get 0 to 255; code 255 could
// otherwise come out as -1.
int code(char c) {
    return static_cast<unsigned char>(c);
}

// Each range of v with its own result, as the stored format spells it out.
int rangeResult(int v) {
    if (v < -223)
        return v + 479;
    if (v < 0)
        return v + 223;
    if (v <= 31)
        return 255 - v;
    if (v <= 255)
        return v;
    return v <= 478 ? v - 223 : v - 479;
}

// The walk exactly as the stored format defines it, one character at a time.
std::string literalWalk(const std::string& text, const std::string& key, bool encrypting) {
    std::string result;
    std::size_t p = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // p counts from 1 and moves once per round, so a pair, which takes two characters of text,
        // takes only one of the key.
        ++p;
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            result += "\r\n";
            ++i;
        } else {
            const int k = code(key[p - 1]);
            result.push_back(static_cast<char>(rangeResult(encrypting ? code(text[i]) + k : code(text[i]) - k)));
        }
        if (p == key.size())
            p = 0;
    }
    return result;
}

// The cipher works in place; taking text by value leaves the caller's string as it was and allows
// literals.
std::string encrypted(std::string text, const std::string& key) {
    KTxtVerschluesseln::EncryptText(text, key);
    return text;
}

std::string decrypted(std::string text, const std::string& key) {
    KTxtVerschluesseln::DecryptText(text, key);
    return text;
}

struct BorderCase {
    int value; // the sum (encrypting) or difference (decrypting) of text and key code
    int expected;
};

TEST(KTxtVerschluesseln, EncryptingFoldsEverySumRangeBorder) {
    const BorderCase cases[] = {{0, 255},  {1, 254},  {31, 224},  {32, 32}, {200, 200}, {255, 255},
                                {256, 33}, {300, 77}, {478, 255}, {479, 0}, {480, 1},   {510, 31}};
    for (const BorderCase& c : cases) {
        SCOPED_TRACE("sum " + std::to_string(c.value));
        // One code reaches only 255, so larger sums are split: 256 becomes text code 1 with key
        // code 255, and 256 - 223 gives 33.
        const int k = c.value > 255 ? 255 : 0;
        const std::string result = encrypted(bytes({c.value - k}), bytes({k}));
        ASSERT_EQ(result.size(), 1u);
        EXPECT_EQ(code(result[0]), c.expected);
    }
}

TEST(KTxtVerschluesseln, DecryptingFoldsEveryDifferenceRangeBorder) {
    const BorderCase cases[] = {{0, 255},    {31, 224}, {32, 32},    {255, 255},  {-1, 222},
                                {-100, 123}, {-223, 0}, {-224, 255}, {-255, 224}, {-240, 239}};
    for (const BorderCase& c : cases) {
        SCOPED_TRACE("difference " + std::to_string(c.value));
        // A negative difference needs text code 0 with the key as its amount: for -224 the key
        // code is 224, and the fold gives -224 + 479 = 255.
        const int k = c.value < 0 ? -c.value : 0;
        const std::string result = decrypted(bytes({c.value + k}), bytes({k}));
        ASSERT_EQ(result.size(), 1u);
        EXPECT_EQ(code(result[0]), c.expected);
    }
}

TEST(KTxtVerschluesseln, EveryCodeWithEveryKeyCharacter) {
    std::string everyCode;
    // In ascending order LF (10) comes before CR (13), so no line break pair arises and each
    // position shows the result for its own code.
    for (int c = 0; c < 256; ++c)
        everyCode.push_back(static_cast<char>(c));
    for (int k = 0; k < 256; ++k) {
        SCOPED_TRACE("key code " + std::to_string(k));
        const std::string secret = encrypted(everyCode, bytes({k}));
        const std::string plain = decrypted(everyCode, bytes({k}));
        for (int c = 0; c < 256; ++c) {
            ASSERT_EQ(code(secret[static_cast<std::size_t>(c)]), rangeResult(c + k)) << "encrypting " << c;
            ASSERT_EQ(code(plain[static_cast<std::size_t>(c)]), rangeResult(c - k)) << "decrypting " << c;
        }
    }
}

TEST(KTxtVerschluesseln, ShortKeyIsRepeatedAlongTheText) {
    // Key codes 1, 2, 3 against text codes 100..106: 101, 103, 105, 104, 106, 108, 107.
    EXPECT_EQ(encrypted(bytes({100, 101, 102, 101, 102, 103, 104}), bytes({1, 2, 3})),
              bytes({101, 103, 105, 102, 104, 106, 105}));
    // Subtracting starts the key again at the same places: the seventh code, 105, meets key code 1
    // and gives 104.
    EXPECT_EQ(decrypted(bytes({101, 103, 105, 102, 104, 106, 105}), bytes({1, 2, 3})),
              bytes({100, 101, 102, 101, 102, 103, 104}));
}

TEST(KTxtVerschluesseln, LineBreakPassesAndUsesUpOneKeyCharacter) {
    // Key 'A' (65), 'B' (66): "xy" takes A and B, the pair takes A, 'z' takes B.
    const std::string text = "xy\r\nz";
    // The last character tells the key step apart: 'z' with 'B' gives 188. If the pair used up no
    // key character or two of them, 'z' would meet 'A' and give 187.
    const std::string expected = bytes({'x' + 65, 'y' + 66, 13, 10, 'z' + 66});
    EXPECT_EQ(encrypted(text, "AB"), expected);
    EXPECT_EQ(decrypted(expected, "AB"), text);
}

// In "\r\r\n" the first CR is enciphered like any other character, and only the second forms a
// pair with the LF. A CR at the very end has no successor to look at and is enciphered too.
TEST(KTxtVerschluesseln, OnlyACrDirectlyFollowedByLfIsALineBreak) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"lone CR", "a\rb"},       {"lone LF", "a\nb"},    {"LF CR", "\n\r"},
        {"CR at the end", "ab\r"}, {"CR CR LF", "\r\r\n"}, {"pairs only", "\r\n\r\n\r\n"},
    };
    const std::string key = "Kq7";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encrypted(c.text, key), literalWalk(c.text, key, true));
        EXPECT_EQ(decrypted(c.text, key), literalWalk(c.text, key, false));
    }
    EXPECT_EQ(encrypted("\r\n\r\n", key), "\r\n\r\n");
    EXPECT_EQ(decrypted("\r\n\r\n", key), "\r\n\r\n");
    EXPECT_EQ(code(encrypted("\r", "A")[0]), 13 + 65);
    EXPECT_EQ(code(encrypted("\n", "A")[0]), 10 + 65);
}

TEST(KTxtVerschluesseln, AccidentalLineBreakShiftsTheKeyWhenDecrypting) {
    // 255 + 237 = 492 gives CR and 255 + 234 = 489 gives LF: decrypting copies that pair and goes on
    // with the key one position behind.
    const std::string key = bytes({237, 234, 'a'});
    const std::string text = bytes({255, 255, 'M', 'N'});
    const std::string secret = encrypted(text, key);
    // 'M' meets the third key character: 77 + 97 = 174. 'N' meets the first one again: 78 + 237 =
    // 315, which folds to 92.
    ASSERT_EQ(secret, bytes({13, 10, 'M' + 'a', 'N' + 237 - 223}));
    const std::string back = decrypted(secret, key);
    // The pair used up only 237, so 174 meets 234 and gives -60 + 223 = 163, while 92 meets 97 and
    // gives -5 + 223 = 218. From the pair onwards nothing comes back as it was.
    EXPECT_EQ(back, bytes({13, 10, 'M' + 'a' - 234 + 223, 'N' + 237 - 223 - 'a' + 223}));
    EXPECT_EQ(back, literalWalk(secret, key, false));
}

TEST(KTxtVerschluesseln, EmptyTextAndEmptyKey) {
    EXPECT_EQ(encrypted("", "key"), "");
    EXPECT_EQ(decrypted("", "key"), "");
    // With an empty key both directions leave the text unchanged.
    EXPECT_EQ(encrypted("Hallo\r\nWelt", ""), "Hallo\r\nWelt");
    EXPECT_EQ(decrypted("Hallo\r\nWelt", ""), "Hallo\r\nWelt");
}

struct RoundTripCase {
    int c;        // text code
    int k;        // key code
    int expected; // code that decrypting the encryption gives back
};

// The loss arises when decrypting lands in 0 to 31, which folds to 255 minus the value. Code 9
// with key 97 gives 106, and 106 - 97 = 9 turns into 246. With key 247 the sum 256 folds to 33,
// and 33 - 247 = -214 leads back to 9.
TEST(KTxtVerschluesseln, RoundTripLosesExactlyTheKnownCodes) {
    const RoundTripCase cases[] = {
        {32, 32, 32},    {65, 200, 65},   {222, 255, 222}, {9, 97, 246},   {9, 247, 9},     {0, 32, 255},
        {31, 225, 31},   {223, 32, 223},  {228, 32, 250},  {239, 32, 239}, {223, 33, 255},  {223, 255, 255},
        {224, 255, 224}, {240, 239, 240}, {254, 100, 224}, {255, 223, 32}, {255, 224, 255}, {255, 32, 32},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.c) + " key " + std::to_string(c.k));
        const std::string back = decrypted(encrypted(bytes({c.c}), bytes({c.k})), bytes({c.k}));
        EXPECT_EQ(code(back[0]), c.expected);
    }
}

// These bounds fit exactly. The largest sum, 222 + 255 = 477, stays below 479, so a sum either
// stays as it is or loses 223, and decrypting undoes both. Code 223 would fail with key 33: 256
// folds to 33, and the difference 0 becomes 255. No encrypted code falls below 33, so no
// accidental line break can arise.
TEST(KTxtVerschluesseln, PrintableCodesComeBackForEveryTypedKey) {
    std::string text;
    for (int c = 32; c <= 222; ++c)
        text.push_back(static_cast<char>(c));
    for (int k = 32; k <= 255; ++k) {
        SCOPED_TRACE("key code " + std::to_string(k));
        EXPECT_TRUE(KTxtVerschluesseln::RoundTripsExactly(text, bytes({k})));
    }
}

TEST(KTxtVerschluesseln, MatchesTheLiteralWalkOnRandomTexts) {
    // The fixed seed gives the same texts and keys on every run, so a failure can be repeated.
    std::mt19937 random(20240611);
    // Long texts cross the internal key runs; CR and LF are frequent so pairs land everywhere.
    const std::size_t textLengths[] = {1, 2, 7, 4095, 4096, 4097, 20000};
    const std::size_t keyLengths[] = {1, 2, 3, 17, 4095, 4097, 30000};
    for (std::size_t textLength : textLengths)
        for (std::size_t keyLength : keyLengths) {
            SCOPED_TRACE(std::to_string(textLength) + " characters, key " + std::to_string(keyLength));
            std::string text(textLength, '\0'), key(keyLength, '\0');
            for (char& c : text) {
                // One draw in 16 gives CR and one gives LF; purely random bytes would form a pair
                // only about once in 65536 positions.
                const unsigned draw = random() % 16;
                c = static_cast<char>(draw == 0 ? '\r' : draw == 1 ? '\n' : random() % 256);
            }
            for (char& c : key)
                c = static_cast<char>(random() % 256);
            EXPECT_EQ(encrypted(text, key), literalWalk(text, key, true));
            EXPECT_EQ(decrypted(text, key), literalWalk(text, key, false));
        }
}

// ChangedCharacters counts every changed position, while ChangedKinds names each code once: two
// lost tabs give 2 and a single "\t". HoldsZeroByte concerns the encrypted text: 255 + 224 = 479
// folds to 0, although that text comes back unchanged.
TEST(KTxtVerschluesseln, CheckRoundTripCountsChangedCharactersAndZeroBytes) {
    const struct {
        const char* name;
        std::string text;
        std::string key;
        std::size_t changed;
        std::string kinds;
        bool zeroByte;
    } cases[] = {
        {"plain text", "Guten Tag\r\nWelt", "Schlüssel", 0, "", false},
        {"tabs with a small key", "a\tb\tc", "a", 2, "\t", false},
        {"tab with a large key", "a\tb", bytes({250}), 0, "", false},
        {"255 under a small key", bytes({255, 'x', 255}), "k", 2, bytes({255}), false},
        {"sum of 479", bytes({255, 'x'}), bytes({224}), 0, "", true},
        {"accidental line break", bytes({255, 255, 'M', 'N'}), bytes({237, 234, 'a'}), 4, bytes({255, 'M', 'N'}),
         false},
        {"empty text", "", "abc", 0, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RoundTripCheck check = KTxtVerschluesseln::CheckRoundTrip(c.text, c.key);
        EXPECT_EQ(check.ChangedCharacters, c.changed);
        EXPECT_EQ(check.ChangedKinds, c.kinds);
        EXPECT_EQ(check.HoldsZeroByte, c.zeroByte);
        EXPECT_EQ(KTxtVerschluesseln::RoundTripsExactly(c.text, c.key), c.changed == 0);
    }
}

// The engine hands cipher calls on and changes work in place. Both callbacks are set and reports
// are on, so the count of 0 shows that neither is used.
TEST(KManageCipher, PassesThroughWithoutAnyCallback) {
    KManage manage;
    manage.SetShowProgress(true);
    int calls = 0;
    manage.FOnResult = [&](const TBitmap*, const std::string&, bool) { ++calls; };
    manage.FOnProgress = [&](std::uint8_t) { ++calls; };
    const std::string text = "Geheime Nachricht\r\nZeile zwei";
    std::string work = text;
    manage.EncryptText(work, "Passwort");
    EXPECT_EQ(work, literalWalk(text, "Passwort", true));
    manage.DecryptText(work, "Passwort");
    EXPECT_EQ(work, text);
    EXPECT_EQ(calls, 0);
}

} // namespace
