#include "analysis/LayoutText.h"
#include "cipher/StrongCipher.h"
#include "cipher/UKTxtVerschluesseln.h"
#include "engine/HidingCodec.h"
#include "tests/CheapSealing.h"
#include "tests/Corpus.h"
#include "tests/PhotoFile.h"
#include "tests/SampleText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

// The passphrase encryption's armour around enough prose to fill the length.
std::string armour(std::size_t length, unsigned seed) {
    const SealSettings quick = CheapSealSettings();
    std::string text =
        StrongCipher::Seal(GermanProse(length * 3 / 4 + 1, seed), SecretBytes(std::string("Passwort")), quick);
    text.resize(length);
    return text;
}

enum class TextKind { German, English, Cipher, Armour };

std::string textOf(TextKind kind, std::size_t length, unsigned seed) {
    switch (kind) {
    case TextKind::German:
        return GermanProse(length, seed);
    case TextKind::English:
        return EnglishProse(length, seed);
    case TextKind::Cipher: {
        std::string text = GermanProse(length, seed);
        KTxtVerschluesseln::EncryptText(text, "Sonnenblume 7!");
        return text;
    }
    case TextKind::Armour:
        return armour(length, seed);
    }
    return {};
}

const char* nameOf(TextKind kind) {
    static const char* const names[] = {"Deutsch", "Englisch", "Geheimtext", "Base64-Panzer"};
    return names[static_cast<int>(kind)];
}

std::string walkTextOf(const TBitmap& picture) {
    return HidingCodec::RevealText(picture, [] {});
}

std::uint64_t allowedLengthError(std::uint64_t length) {
    return std::max<std::uint64_t>(20, length / 50);
}

const std::vector<PhotoTile>& tiles() {
    static const std::vector<PhotoTile> cut = PhotoTiles(200, true);
    return cut;
}

TEST(LayoutText, CleanCorpusPhotosShowNoText) {
    SKIP_WITHOUT_CORPUS("photos");
    double mostEvidence = 0;
    for (const PhotoTile& tile : tiles()) {
        SCOPED_TRACE(tile.Name);
        const LayoutText::Finding finding = LayoutText::Find(walkTextOf(tile.Picture));
        EXPECT_FALSE(finding.HasText);
        EXPECT_EQ(finding.Characters, 0u);
        mostEvidence = std::max(mostEvidence, finding.EvidenceBits);
    }
    std::printf("clean tiles: %zu, most evidence %.1f bits\n", tiles().size(), mostEvidence);
}

// Every kind and length of text hidden in photo tiles, with and without the end mark behind it.
TEST(LayoutText, HiddenTextsFoundWithTheirLengthInCorpusPhotos) {
    SKIP_WITHOUT_CORPUS("photos");
    const TextKind kinds[] = {TextKind::German, TextKind::English, TextKind::Cipher, TextKind::Armour};
    const std::size_t lengths[] = {200, 1000, 4000, 13000};
    std::size_t cases = 0, found = 0, worstError = 0;
    double errorSum = 0;
    for (std::size_t t = 0; t < tiles().size(); t += 5) {
        for (TextKind kind : kinds)
            for (std::size_t length : lengths)
                for (bool endMark : {true, false}) {
                    const std::string text = textOf(kind, length, static_cast<unsigned>(t + length));
                    SCOPED_TRACE(tiles()[t].Name + " " + nameOf(kind) + " " + std::to_string(length) +
                                 (endMark ? " mit Endmarke" : " ohne Endmarke"));
                    TBitmap picture = tiles()[t].Picture;
                    HidingCodec::HideText(picture, endMark ? text + '\0' : text, [] {});
                    const LayoutText::Finding finding = LayoutText::Find(walkTextOf(picture));
                    ++cases;
                    found += finding.HasText ? 1 : 0;
                    EXPECT_TRUE(finding.HasText);
                    const auto error = static_cast<std::size_t>(
                        std::abs(static_cast<std::int64_t>(finding.Characters) - static_cast<std::int64_t>(length)));
                    EXPECT_LE(error, allowedLengthError(length));
                    if (endMark) { // without one, a byte 0 of the picture's own may stand right behind the text
                        EXPECT_TRUE(finding.EndMark);
                    }
                    worstError = std::max(worstError, error);
                    errorSum += static_cast<double>(error);
                }
    }
    std::printf("hidden texts: %zu of %zu found, mean length error %.2f, worst %zu characters\n", found, cases,
                errorSum / static_cast<double>(cases), worstError);
}

// The change-point alone: a text followed by uniformly random bytes ends where the text ends.
TEST(LayoutText, TextFollowedByNoiseEndsAtTheText) {
    const TextKind kinds[] = {TextKind::German, TextKind::English, TextKind::Cipher, TextKind::Armour};
    std::mt19937 random(5);
    std::size_t worstError = 0;
    for (TextKind kind : kinds)
        for (std::size_t length : {200u, 700u, 3000u})
            for (unsigned trial = 0; trial < 20; ++trial) {
                SCOPED_TRACE(std::string(nameOf(kind)) + " " + std::to_string(length) + " Versuch " +
                             std::to_string(trial));
                std::string walk = textOf(kind, length, trial);
                for (int i = 0; i < 5000; ++i)
                    walk += static_cast<char>(1 + random() % 255); // noise without a byte 0: no end mark
                const LayoutText::Finding finding = LayoutText::Find(walk);
                ASSERT_TRUE(finding.HasText);
                const auto error = static_cast<std::size_t>(
                    std::abs(static_cast<std::int64_t>(finding.Characters) - static_cast<std::int64_t>(length)));
                // The key cipher's output is close to random bytes: noise that happens to look like it
                // lengthens the estimate by a few characters, now and then by about 30.
                EXPECT_LE(error, kind == TextKind::Cipher ? 40 : allowedLengthError(length));
                EXPECT_FALSE(finding.EndMark);
                worstError = std::max(worstError, error);
            }
    std::printf("text then noise: worst length error %zu characters\n", worstError);
}

TEST(LayoutText, FlatOrShortBeginningsAreNoText) {
    const struct {
        const char* name;
        std::string walk;
    } cases[] = {
        {"leer", ""},
        {"weisse Flaeche", std::string(20000, '\xFF')},
        {"schwarze Flaeche", std::string(20000, '\0')},
        {"zwei Muster",
         [] {
             std::string s;
             for (int i = 0; i < 10000; ++i)
                 s += i % 2 ? "\xB6" : "\xDB";
             return s;
         }()},
        {"zu kurzer Text", "Hallo Welt" + std::string(1, '\0') + std::string(3000, '\x05')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(LayoutText::Find(c.walk).HasText);
    }
}

// The search reads the walk from the picture a band of columns at a time only as far as it needs: the same finding
// and text as from the whole walk, for texts ending inside the first band, across bands and at the picture's end,
// with and without end mark, a whole sealed block and none at all.
TEST(LayoutText, ReadingTheWalkOnlyAsFarAsNeededFindsWhatTheWholeWalkShows) {
    const TBitmap coffee = FixturePhoto("coffee-160x160.png");
    TBitmap wide(2000, 160);
    for (std::int32_t y = 0; y < wide.Height(); ++y)
        for (std::int32_t x = 0; x < wide.Width(); x += 160)
            std::copy_n(coffee.Row(y), std::min(160, wide.Width() - x) * 3, wide.Row(y) + x * 3);
    const std::size_t capacity = HidingCodec::Capacity(wide);
    std::vector<std::pair<std::string, std::string>> texts{{"kein Text", ""}};
    for (const TextKind kind : {TextKind::German, TextKind::Cipher, TextKind::Armour})
        for (const std::size_t length : {std::size_t{300}, std::size_t{5000}, std::size_t{40000}, capacity})
            for (const bool endMark : {false, true})
                if (!endMark || length < capacity)
                    texts.emplace_back(std::string(nameOf(kind)) + " " + std::to_string(length) +
                                           (endMark ? " mit Endmarke" : ""),
                                       textOf(kind, length, 5) + (endMark ? std::string(1, '\0') : ""));
    texts.emplace_back("versiegelt", StrongCipher::Seal(GermanProse(6000, 2), SecretBytes(std::string("Passwort")),
                                                        CheapSealSettings()));
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        TBitmap picture = wide;
        HidingCodec::HideText(picture, text, [] {});
        const LayoutText::PictureBytes bytes(picture);
        const std::string walk = walkTextOf(picture);
        const LayoutText::Finding whole = LayoutText::Find(walk, &bytes);
        std::string found = "unberührt";
        const LayoutText::Finding asNeeded = LayoutText::Find(PixelRows::Of(picture), &bytes, found);
        EXPECT_EQ(asNeeded.HasText, whole.HasText);
        EXPECT_EQ(asNeeded.TextKind, whole.TextKind);
        EXPECT_EQ(asNeeded.Characters, whole.Characters);
        EXPECT_EQ(asNeeded.EndMark, whole.EndMark);
        EXPECT_EQ(asNeeded.SealCut, whole.SealCut);
        EXPECT_EQ(asNeeded.EvidenceBits, whole.EvidenceBits);
        EXPECT_EQ(asNeeded.FalseAlarm, whole.FalseAlarm);
        EXPECT_EQ(found, whole.HasText ? walk.substr(0, whole.Characters) : "unberührt");
        if (!text.empty()) {
            EXPECT_TRUE(whole.HasText);
        }
    }
}

// The null model's blocks, counted in bands of columns many blocks at a time, against the characters one and two
// pixels off the layout counted one walk position after another: shapes one pixel wide, a few rows high, with
// columns and rows around the read tiles, more blocks than one batch, rows stored from the bottom; blocks asked
// for out of order.
TEST(LayoutText, PictureBytesCountsEachBlocksCharactersOffTheLayout) {
    std::mt19937 rng(20270103);
    const struct {
        std::int32_t Width, Height;
        TPixelFormat Format;
    } shapes[] = {{1, 3'300'000, TPixelFormat::pf24bit}, {2003, 1700, TPixelFormat::pf24bit},
                  {97, 5, TPixelFormat::pf24bit},        {1000, 3, TPixelFormat::pf32bit},
                  {3, 100'001, TPixelFormat::pf32bit},   {1, 40'000, TPixelFormat::pf32bit}};
    for (const auto& shape : shapes) {
        SCOPED_TRACE(std::to_string(shape.Width) + "x" + std::to_string(shape.Height));
        TBitmap picture(shape.Width, shape.Height, shape.Format);
        for (std::int32_t y = 0; y < shape.Height; ++y)
            std::generate_n(picture.Row(y), picture.Stride(), [&] { return static_cast<std::uint8_t>(rng()); });
        // The same rows stored from the bottom, as in a BMP file.
        TBitmap flipped(shape.Width, shape.Height, shape.Format);
        for (std::int32_t y = 0; y < shape.Height; ++y)
            std::copy_n(picture.Row(y), picture.Stride(), flipped.Row(shape.Height - 1 - y));
        const LayoutText::PictureBytes bytes(PixelRows{flipped.Row(shape.Height - 1),
                                                       -static_cast<std::ptrdiff_t>(flipped.Stride()), shape.Width,
                                                       shape.Height, shape.Format});
        const auto height = static_cast<std::uint64_t>(shape.Height);
        const std::uint64_t walk = static_cast<std::uint64_t>(shape.Width) * height;
        ASSERT_EQ(bytes.BlockCount(), (walk / 3 + LayoutText::kNullBlock - 1) / LayoutText::kNullBlock);
        const int step = picture.BytesPerPixel();
        const auto packet = [&](std::uint64_t at) {
            const std::uint8_t* pixel = picture.Row(static_cast<std::int32_t>(at % height)) + at / height * step;
            return (pixel[2] & 1) << 2 | (pixel[1] & 1) << 1 | (pixel[0] & 1);
        };
        std::vector<std::array<std::uint32_t, 256>> literal(bytes.BlockCount());
        for (std::uint64_t start = 0; start + 2 < walk; ++start)
            if (start % 3 != 0 && start % height + 2 < height)
                literal[std::min<std::size_t>(start / (3 * LayoutText::kNullBlock), literal.size() - 1)]
                       [packet(start) << 5 | packet(start + 1) << 2 | packet(start + 2) >> 1]++;
        std::vector<std::size_t> order(bytes.BlockCount());
        for (std::size_t block = 0; block < order.size(); ++block)
            order[block] = block;
        std::shuffle(order.begin() + static_cast<std::ptrdiff_t>(order.size() / 2), order.end(), rng);
        for (const std::size_t block : order)
            ASSERT_EQ(bytes.Block(block), literal[block]) << "block " << block;
    }
}

} // namespace
