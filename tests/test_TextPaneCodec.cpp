#include "mainwindow/TextPaneCodec.h"
#include "platform/CodePage1252.h"
#include "tests/SampleText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>

namespace {

using TextPaneCodec::FromPaneText;
using TextPaneCodec::ToPaneText;

// Random bytes 1..255 with many CR and LF, so lone ones, pairs and LF CR all occur.
std::string randomBytes(std::mt19937& random, std::size_t length) {
    std::uniform_int_distribution<int> byte(1, 255);
    std::uniform_int_distribution<int> pick(0, 5);
    std::string bytes;
    for (std::size_t index = 0; index < length; ++index) {
        const int choice = pick(random);
        bytes.push_back(choice == 0 ? '\r' : choice == 1 ? '\n' : static_cast<char>(byte(random)));
    }
    return bytes;
}

TEST(TextPaneCodecTest, EveryByteComesBackAloneAndInCompany) {
    for (int code = 1; code < 256; ++code) {
        SCOPED_TRACE(code);
        const std::string single(1, static_cast<char>(code));
        EXPECT_EQ(FromPaneText(ToPaneText(single)), single);
        const std::string framed = "a" + single + single + "\r\n" + single + "z";
        EXPECT_EQ(FromPaneText(ToPaneText(framed)), framed);
    }
    EXPECT_EQ(FromPaneText(ToPaneText(EveryNonZeroByte())), EveryNonZeroByte());
}

TEST(TextPaneCodecTest, LongRandomByteStringsComeBackUnchanged) {
    std::mt19937 random(20240611);
    for (const std::size_t length : {1u, 2u, 3u, 100u, 10000u, 200000u}) {
        SCOPED_TRACE(length);
        const std::string bytes = randomBytes(random, length);
        EXPECT_EQ(FromPaneText(ToPaneText(bytes)), bytes);
    }
}

TEST(TextPaneCodecTest, TheWidgetSeesTheseCharacters) {
    const struct {
        const char* name;
        std::string bytes;
        std::u16string shown;
    } cases[] = {
        {"line break", "a\r\nb", u"a\u2029b"},
        {"lone CR and LF", "\r.\n", u"\u240D.\u240A"},
        {"LF CR is no line break", "\n\r", u"\u240A\u240D"},
        {"CR CR LF", "\r\r\n", u"\u240D\u2029"},
        {"euro and an undefined byte", "\x80\x81\x9D\x9F", u"\u20AC\u0081\u009D\u0178"},
        {"no-break space, tab, y diaeresis", "\xA0\t\xFF", u"\u00A0\t\u00FF"},
        {"umlauts", "\xE4\xF6\xFC\xDF", u"\u00E4\u00F6\u00FC\u00DF"},
        {"ends before the first byte 0", std::string("ab\0cd", 5), u"ab"},
        {"byte 0 first", std::string("\0x", 2), u""},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(ToPaneText(entry.bytes), QString::fromStdU16String(entry.shown));
    }
}

// Runs of printable ASCII of every length around sixteen between single bytes of every other kind, so each
// kind falls on every place of a sixteen-byte step, a CR LF pair across two steps included.
std::string plainRunsAndOthers(std::mt19937& random, std::size_t length) {
    static const std::string others[] = {"\r\n", "\r", "\n", "\x1F", "\x7F", "\x80", "\x9F", "\xA0", "\xE4", "\xFF"};
    std::uniform_int_distribution<int> run(0, 40);
    std::uniform_int_distribution<int> letter(0x20, 0x7E);
    std::uniform_int_distribution<std::size_t> other(0, std::size(others) - 1);
    std::string bytes;
    while (bytes.size() < length) {
        for (int count = run(random); count > 0; --count)
            bytes.push_back(static_cast<char>(letter(random)));
        bytes += others[other(random)];
    }
    bytes.resize(length);
    return bytes;
}

// The pane's text character by character, as the table says.
QString slowPaneText(const std::string& bytes) {
    QString text;
    for (std::size_t index = 0; index < bytes.size() && bytes[index] != '\0'; ++index) {
        const auto byte = static_cast<unsigned char>(bytes[index]);
        if (byte == '\r' && index + 1 < bytes.size() && bytes[index + 1] == '\n') {
            text += QChar(TextPaneCodec::kParagraphBreak);
            ++index;
        } else if (byte == '\r' || byte == '\n') {
            text += QChar(byte == '\r' ? TextPaneCodec::kLoneCarriageReturn : TextPaneCodec::kLoneLineFeed);
        } else {
            text += QChar(CodePage1252::CharacterOf(byte));
        }
    }
    return text;
}

TEST(TextPaneCodecTest, QuickConversionMatchesTheTableByteByByte) {
    std::mt19937 random(20270103);
    for (const std::size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 33u, 1000u, 100000u}) {
        for (const bool endMark : {false, true}) {
            SCOPED_TRACE(std::to_string(length) + (endMark ? " with a byte 0 inside" : ""));
            std::string bytes = plainRunsAndOthers(random, length);
            if (endMark && length > 0)
                bytes[length * 2 / 3] = '\0';
            EXPECT_EQ(ToPaneText(bytes), slowPaneText(bytes));
            // Converting and grouping in one go gives what grouping the converted text gives.
            for (const auto& [longParagraph, piece, lines] : {std::tuple{16384, 4096, 16}, {6, 4, 1}, {40, 10, 3}}) {
                const auto together = TextPaneCodec::ToPieceText(bytes, longParagraph, piece, lines);
                const auto apart = TextPaneCodec::CutLongParagraphs(ToPaneText(bytes), longParagraph, piece, lines);
                EXPECT_EQ(together.text, apart.text);
                EXPECT_EQ(together.softBreaks, apart.softBreaks);
                EXPECT_EQ(together.lineBreaks, apart.lineBreaks);
            }
        }
    }
}

TEST(TextPaneCodecTest, ForeignTextBecomesBytesTheCodePageHolds) {
    const struct {
        const char* name;
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {"LF", u"a\nb", "a\r\nb"},
        {"CR LF", u"a\r\nb", "a\r\nb"},
        {"CR", u"a\rb", "a\r\nb"},
        {"LF CR gives two breaks", u"\n\r", "\r\n\r\n"},
        {"line separator", u"a\u2028b", "a\r\nb"},
        {"stand-ins", u"\u240D\u240A", "\r\n"},
        {"letters outside the code page", u"\u0142\u4E2D", "??"},
        {"a C1 code the code page defines otherwise", u"\u0080", "?"},
        {"character 0", std::u16string(u"x\0y", 3), "x?y"},
        {"euro sign", u"\u20AC", "\x80"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(FromPaneText(QString::fromStdU16String(entry.text)), entry.bytes);
    }
    EXPECT_EQ(TextPaneCodec::Sanitise(u"Zoë \u0142\n"), QString::fromStdU16String(u"Zoë ?\u2029"));
}

TEST(TextPaneCodecTest, OtherProgramsGetPlainLineBreaks) {
    EXPECT_EQ(TextPaneCodec::ToForeignText("a\r\nb\rc\nd\x80"), QString::fromStdU16String(u"a\nb\rc\nd\u20AC"));
}

TEST(TextPaneCodecTest, OnlyLongParagraphsAreCut) {
    const QString breakChar(QChar(TextPaneCodec::kParagraphBreak));
    const struct {
        const char* name;
        QString text;
        QString cut;
        std::vector<bool> softBreaks;
    } cases[] = {
        {"empty", "", "", {}},
        {"short lines stay", "abcd" + breakChar + "ef", "abcd" + breakChar + "ef", {false}},
        {"exactly the limit stays", "abcdef", "abcdef", {}},
        {"one over the limit", "abcdefg", "abcd" + breakChar + "efg", {true}},
        {"long line between short ones",
         "x" + breakChar + "abcdefghij" + breakChar,
         "x" + breakChar + "abcd" + breakChar + "efgh" + breakChar + "ij" + breakChar,
         {false, true, true, false}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const auto pieces = TextPaneCodec::CutLongParagraphs(entry.text, 6, 4);
        EXPECT_EQ(pieces.text, entry.cut);
        EXPECT_EQ(pieces.softBreaks, entry.softBreaks);
    }
}

TEST(TextPaneCodecTest, ShortLinesShareABlockWithinItsLimits) {
    const QString hard(QChar(TextPaneCodec::kParagraphBreak));
    const QString inBlock(QChar(TextPaneCodec::kLineBreakInBlock));
    const struct {
        const char* name;
        QString text;
        QString held;
        std::vector<bool> softBreaks;
        std::vector<int> lineBreaks;
    } cases[] = {
        {"three lines share a block", "a" + hard + "b" + hard + "c", "a" + inBlock + "b" + inBlock + "c", {}, {2}},
        {"a fourth line starts the next block",
         "a" + hard + "b" + hard + "c" + hard + "d",
         "a" + inBlock + "b" + inBlock + "c" + hard + "d",
         {false},
         {2, 0}},
        {"a block stays within the piece length",
         "abc" + hard + "d" + hard + "e",
         "abc" + inBlock + "d" + hard + "e",
         {false},
         {1, 0}},
        {"empty lines share a block too", hard + hard, inBlock + inBlock, {}, {2}},
        {"a cut paragraph has blocks of its own",
         "a" + hard + "b" + hard + "abcdefg" + hard + "c" + hard + "d",
         "a" + inBlock + "b" + hard + "abcde" + hard + "fg" + hard + "c" + inBlock + "d",
         {false, true, false},
         {1, 0, 0, 1}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const auto held = TextPaneCodec::CutLongParagraphs(entry.text, 6, 5, 3);
        EXPECT_EQ(held.text, entry.held);
        EXPECT_EQ(held.softBreaks, entry.softBreaks);
        EXPECT_EQ(held.lineBreaks, entry.lineBreaks);
        // Either way of holding a line break gives back the same two bytes.
        if (std::count(entry.softBreaks.begin(), entry.softBreaks.end(), true) == 0) {
            EXPECT_EQ(FromPaneText(held.text), FromPaneText(entry.text));
        }
    }
}

} // namespace
