#include "platform/Cp1252Reading.h"

#include "platform/CodePage1252.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp1252Test, Utf8BecomesOneByteCharactersOrIsRejected) {
    const struct {
        const char* name;
        std::string utf8;
        std::optional<std::string> expected;
    } cases[] = {
        {"ascii", "Key 123!", "Key 123!"},
        {"empty", "", ""},
        {"umlauts", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F", "\xE4\xF6\xFC\xDF"},
        {"latin-1 edges", "\xC2\xA0\xC3\xBF", "\xA0\xFF"},
        {"euro and quotes from the 0x80 row", "\xE2\x82\xAC\xE2\x80\x9E\xE2\x80\x9C", "\x80\x84\x93"},
        {"last of the 0x80 row", "\xC5\xB8", "\x9F"},
        {"a C1 control has no byte", "\xC2\x81", std::nullopt},
        {"outside the code page", "\xE2\x86\x92", std::nullopt},
        {"four-byte character", "\xF0\x9F\x98\x80", std::nullopt},
        {"lone latin-1 byte", "Schl\xFCssel", std::nullopt},
        {"cut sequence", "\xC3", std::nullopt},
        {"overlong slash", "\xC0\xAF", std::nullopt},
        {"overlong three bytes", "\xE0\x80\xAF", std::nullopt},
        {"surrogate", "\xED\xA0\x80", std::nullopt},
        {"stray continuation", "\x80", std::nullopt},
        {"beyond unicode", "\xF4\x90\x80\x80", std::nullopt},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.expected);
    }
}

// Keys take the code page's characters as the text pane shows them; the five undefined bytes are no characters.
TEST(Cp1252Test, EveryCharacterOfTheCodePageBecomesItsByte) {
    for (int code = 1; code < 256; ++code) {
        SCOPED_TRACE(code);
        const auto byte = static_cast<unsigned char>(code);
        const char16_t shown = CodePage1252::CharacterOf(byte);
        std::string utf8;
        if (shown < 0x80) {
            utf8 = {static_cast<char>(shown)};
        } else if (shown < 0x800) {
            utf8 = {static_cast<char>(0xC0 | (shown >> 6)), static_cast<char>(0x80 | (shown & 0x3F))};
        } else {
            utf8 = {static_cast<char>(0xE0 | (shown >> 12)), static_cast<char>(0x80 | ((shown >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (shown & 0x3F))};
        }
        const bool undefined = shown >= 0x80 && shown <= 0x9F;
        const std::optional<std::string> expected =
            undefined ? std::nullopt : std::optional<std::string>(std::string(1, static_cast<char>(byte)));
        EXPECT_EQ(Utf8ToCp1252(utf8), expected);
        EXPECT_EQ(CodePage1252::ByteShownAs(shown), byte);
    }
}

} // namespace
