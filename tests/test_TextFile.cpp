#include "platform/TextFile.h"

#include "platform/CodePage1252.h"
#include "tests/SampleText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// UTF-8, as current editors write, is converted to code page 1252; whatever is not valid UTF-8 stays byte for byte.
TEST(TextFileTest, Utf8FilesAreConvertedAndOthersTakenByteForByte) {
    const std::string everyByte = EveryNonZeroByte();
    const struct {
        const char* name;
        std::string file;
        std::string bytes;
        bool fromUtf8;
        std::string missing;
    } cases[] = {
        {"umlauts in UTF-8",
         "Gr\xC3\xBC\xC3\x9F"
         "e aus K\xC3\xB6ln \xE2\x82\xAC",
         "Gr\xFC\xDF"
         "e aus K\xF6ln \x80",
         true, ""},
        {"byte-order mark and ASCII", "\xEF\xBB\xBFHallo", "Hallo", true, ""},
        {"byte-order mark alone", "\xEF\xBB\xBF", "", true, ""},
        {"characters the code page lacks",
         "\xD0\x9F\xD1\x80\xD0\xB8 \xE6\x97\xA5\xE6\x9C\xAC \xCE\xA9 \xCE\xA9 \xF0\x9F\x98\x80 ok", "??? ?? ? ? ? ok",
         true, "\xD0\x9F\xD1\x80\xD0\xB8\xE6\x97\xA5\xE6\x9C\xAC\xCE\xA9\xF0\x9F\x98\x80"},
        {"ASCII only", "plain\r\ntext", "plain\r\ntext", false, ""},
        {"code page 1252",
         "Gr\xFC\xDF"
         "e",
         "Gr\xFC\xDF"
         "e",
         false, ""},
        {"byte-order mark before code page 1252", "\xEF\xBB\xBFK\xF6ln", "\xEF\xBB\xBFK\xF6ln", false, ""},
        {"every byte", everyByte, everyByte, false, ""},
        {"cut UTF-8 at the end", "K\xC3\xB6ln \xC3", "K\xC3\xB6ln \xC3", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TextFileContent content = DecodeTextFile(c.file);
        EXPECT_EQ(content.Bytes, c.bytes);
        EXPECT_EQ(content.FromUtf8, c.fromUtf8);
        EXPECT_EQ(content.Missing, c.missing);
    }
}

// Every character there is, each twice: each one the code page lacks is named once, in the file's order, and
// every other becomes its byte.
TEST(TextFileTest, AUtf8FileOfEveryCharacterNamesEachMissingOneOnce) {
    std::string file, bytes, missing;
    const auto utf8 = [](char32_t c) {
        if (c < 0x80)
            return std::string(1, static_cast<char>(c));
        if (c < 0x800)
            return std::string{static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
        if (c < 0x10000)
            return std::string{static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
                               static_cast<char>(0x80 | (c & 0x3F))};
        return std::string{static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)),
                           static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    };
    for (int round = 0; round < 2; ++round)
        for (char32_t c = 1; c <= 0x10FFFF; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            file += utf8(c);
            const auto byte = CodePage1252::ByteOf(c);
            bytes += byte ? static_cast<char>(*byte) : '?';
            if (!byte && round == 0)
                missing += utf8(c);
        }
    const TextFileContent content = DecodeTextFile(file);
    EXPECT_TRUE(content.FromUtf8);
    EXPECT_EQ(content.Bytes.size(), bytes.size());
    EXPECT_TRUE(content.Bytes == bytes);
    EXPECT_EQ(content.Missing.size(), missing.size());
    EXPECT_TRUE(content.Missing == missing);
}

} // namespace
