#include "platform/PngCodec.h"

#include "platform/PixtarnError.h"
#include "tests/CliTestSupport.h"
#include "tests/CorpusCatalog.h"
#include "tests/Md5.h"
#include "tests/PngBytes.h"
#include "tests/RandomPicture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <spng.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// In a folder of this process's own, removed at its end: test cases run side by side as processes of their own.
fs::path tempPath(const std::string& name) {
    static const ScratchFolder folder;
    return folder.Path(name);
}

std::vector<std::uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reading from memory and from a file must agree; returns the file's result.
PngPicture loadBothWays(const std::string& path, PngConversion conversion) {
    const PngPicture loaded = LoadPngFile(path, conversion);
    const PngPicture decoded = DecodePng(readAll(path), conversion);
    EXPECT_TRUE(decoded.Picture.SamePixels(loaded.Picture));
    EXPECT_EQ(decoded.Chunks, loaded.Chunks);
    return loaded;
}

std::optional<std::string> refusal(const std::function<void()>& action) {
    try {
        action();
    } catch (const PixtarnError& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

bool hasTransparencyChunk(const std::string& path) {
    const auto bytes = readAll(path);
    const std::string tRNS = "tRNS";
    return std::search(bytes.begin(), bytes.end(), tRNS.begin(), tRNS.end()) != bytes.end();
}

} // namespace

TEST(PngCorpus, EveryCataloguedFileOpensConvertsOrFailsCleanly) {
    SKIP_WITHOUT_CORPUS("png");
    const auto rows = ReadPngCorpusCatalog();
    ASSERT_EQ(rows.size(), 199u);
    int opened = 0, converted = 0, refusedAsBroken = 0, either = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Relative + " expect " + row.Expect + " (" + row.Header + ")");
        if (row.Expect == "either") {
            for (const auto conversion : {PngConversion::Refuse, PngConversion::Convert}) {
                const auto fromFile = refusal([&] { LoadPngFile(row.Path, conversion); });
                const auto fromMemory = refusal([&] { DecodePng(readAll(row.Path), conversion); });
                EXPECT_EQ(fromFile, fromMemory);
            }
            ++either;
            continue;
        }
        const std::string size = row.Header.substr(0, row.Header.find(' '));
        if (row.Expect == "convert") {
            EXPECT_THROW(LoadPngFile(row.Path), EPngNeedsConversion);
            EXPECT_THROW(DecodePng(readAll(row.Path)), EPngNeedsConversion);
        }
        const auto conversion = row.Expect == "convert" ? PngConversion::Convert : PngConversion::Refuse;
        // Palette indices beyond the palette break the PNG standard; readers disagree on what they show.
        if (row.Relative.find("/badpal/") != std::string::npos) {
            const auto fromFile = refusal([&] { LoadPngFile(row.Path, conversion); });
            ASSERT_TRUE(fromFile.has_value());
            EXPECT_THAT(*fromFile, HasSubstr("Paletteneintrag"));
            EXPECT_EQ(refusal([&] { DecodePng(readAll(row.Path), conversion); }), fromFile);
            ++refusedAsBroken;
            continue;
        }
        const PngPicture png = loadBothWays(row.Path, conversion);
        EXPECT_EQ(std::to_string(png.Picture.Width()) + "x" + std::to_string(png.Picture.Height()), size);
        EXPECT_EQ(png.Converted, row.Expect == "convert");
        const bool alpha = row.Header.find("colour=4") != std::string::npos ||
                           row.Header.find("colour=6") != std::string::npos || hasTransparencyChunk(row.Path);
        EXPECT_EQ(png.Picture.PixelFormat(), alpha ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
        if (!row.RgbMd5.empty()) {
            EXPECT_EQ(RgbMd5Hex(png.Picture), row.RgbMd5);
        }
        (row.Expect == "open" ? opened : converted) += 1;
    }
    EXPECT_EQ(opened, 20);
    EXPECT_EQ(converted, 147);
    EXPECT_EQ(refusedAsBroken, 9);
    EXPECT_EQ(either, 23);
}

TEST(PngCodec, ColourChunksAreReadAsStored) {
    const fs::path corpus = fs::path(PIXTARN_TEST_DATA) / "png";
    const PngPicture gamma = LoadPngFile((corpus / "testpngs/rgb-8-1.8.png").string());
    ASSERT_TRUE(gamma.Chunks.Gamma.has_value());
    EXPECT_EQ(*gamma.Chunks.Gamma, 65909u); // the gAMA chunk's bytes 00 01 01 75
    EXPECT_TRUE(gamma.Chunks.Chromaticities.has_value());
    EXPECT_FALSE(gamma.Chunks.SrgbIntent.has_value());

    const PngPicture srgb = LoadPngFile((corpus / "testpngs/rgb-8-sRGB.png").string());
    EXPECT_TRUE(srgb.Chunks.SrgbIntent.has_value());
    EXPECT_FALSE(srgb.Chunks.Gamma.has_value());
}

namespace {

struct KindCase {
    const char* name;
    PngHeader header;
    std::vector<std::uint8_t> rows; // filtered rows of a 2 x 1 picture
    std::vector<PngChunk> chunks;
    TPixelFormat format;
    std::vector<std::uint8_t> pixels; // picture bytes of the row: B, G, R (, alpha)
};

std::vector<PngChunk> palette() {
    return {{"PLTE", {10, 20, 30, 40, 50, 60}}};
}

const std::vector<KindCase> kKinds{
    {"16-bit colour keeps each sample's high byte",
     {2, 1, 16, 2, 0},
     {0, 0x12, 0xFF, 0x34, 0x80, 0xAB, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x7F, 0xFF},
     {},
     TPixelFormat::pf24bit,
     {0xAB, 0x34, 0x12, 0x7F, 0xFF, 0x00}},
    {"16-bit colour with alpha keeps the alpha's high byte as the fourth byte",
     {2, 1, 16, 6, 0},
     {0, 1, 0xFF, 2, 0xFF, 3, 0xFF, 0x7F, 0xFF, 4, 0, 5, 0, 6, 0, 0x80, 0},
     {},
     TPixelFormat::pf32bit,
     {3, 2, 1, 0x7F, 6, 5, 4, 0x80}},
    {"8-bit grey becomes equal red, green and blue",
     {2, 1, 8, 0, 0},
     {0, 0x5A, 0xFF},
     {},
     TPixelFormat::pf24bit,
     {0x5A, 0x5A, 0x5A, 0xFF, 0xFF, 0xFF}},
    {"1-bit grey spreads to the full range",
     {2, 1, 1, 0, 0},
     {0, 0x40},
     {},
     TPixelFormat::pf24bit,
     {0, 0, 0, 0xFF, 0xFF, 0xFF}},
    {"grey with alpha keeps its alpha",
     {2, 1, 8, 4, 0},
     {0, 9, 200, 8, 0},
     {},
     TPixelFormat::pf32bit,
     {9, 9, 9, 200, 8, 8, 8, 0}},
    {"palette becomes its colours",
     {2, 1, 8, 3, 0},
     {0, 1, 0},
     palette(),
     TPixelFormat::pf24bit,
     {60, 50, 40, 30, 20, 10}},
    {"palette with transparency keeps it as alpha",
     {2, 1, 8, 3, 0},
     {0, 1, 0},
     [] {
         auto chunks = palette();
         chunks.push_back({"tRNS", {255, 17}});
         return chunks;
     }(),
     TPixelFormat::pf32bit,
     {60, 50, 40, 17, 30, 20, 10, 255}},
    {"16-bit grey with a transparent value gets alpha 0 there",
     {2, 1, 16, 0, 0},
     {0, 0x12, 0x34, 0x56, 0x78},
     {{"tRNS", {0x56, 0x78}}},
     TPixelFormat::pf32bit,
     {0x12, 0x12, 0x12, 255, 0x56, 0x56, 0x56, 0}},
};

} // namespace

TEST(PngCodec, OtherKindsAreRefusedUnlessConvertedAndThenFollowTheirRules) {
    for (const KindCase& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const auto bytes = MakePng(kind.header, kind.rows, kind.chunks);
        const auto refused = refusal([&] { DecodePng(bytes); });
        ASSERT_TRUE(refused.has_value());
        EXPECT_THAT(*refused, HasSubstr("kein 24- oder 32-Bit-Farbbild"));
        EXPECT_THROW(DecodePng(bytes), EPngNeedsConversion);

        const PngPicture png = DecodePng(bytes, PngConversion::Convert);
        EXPECT_TRUE(png.Converted);
        ASSERT_EQ(png.Picture.PixelFormat(), kind.format);
        const std::vector<std::uint8_t> row(png.Picture.Row(0), png.Picture.Row(0) + kind.pixels.size());
        EXPECT_EQ(row, kind.pixels);
    }
}

TEST(PngCodec, ColourWithATransparentColourOpensWithThatColoursAlphaZero) {
    const auto bytes = MakePng({2, 1, 8, 2, 0}, {0, 1, 2, 3, 4, 5, 6}, {{"tRNS", {0, 4, 0, 5, 0, 6}}});
    const PngPicture png = DecodePng(bytes);
    EXPECT_FALSE(png.Converted);
    ASSERT_EQ(png.Picture.PixelFormat(), TPixelFormat::pf32bit);
    const std::vector<std::uint8_t> row(png.Picture.Row(0), png.Picture.Row(0) + 8);
    EXPECT_EQ(row, (std::vector<std::uint8_t>{3, 2, 1, 255, 6, 5, 4, 0}));
}

TEST(PngCodec, RoundTripKeepsEveryByteAtBothDepths) {
    for (const auto format : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
        for (const std::int32_t width : {1, 2, 3, 5, 17, 300}) {
            for (const std::int32_t height : {1, 2, 7}) {
                SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " at " +
                             std::to_string(static_cast<int>(format)));
                const TBitmap original = RandomPicture(width, height, format, static_cast<unsigned>(width * height));
                const auto bytes = EncodePng(original);
                const PngPicture decoded = DecodePng(bytes);
                EXPECT_TRUE(decoded.Picture.SamePixels(original));
                EXPECT_FALSE(decoded.Converted);

                const auto file = tempPath("roundtrip.png");
                SavePngFile(original, file.string());
                EXPECT_EQ(readAll(file.string()), bytes);
                EXPECT_TRUE(LoadPngFile(file.string()).Picture.SamePixels(original));
            }
        }
    }
}

// Large enough that the rows are packed in several pieces: wide rows split inside a row, one-pixel rows by millions.
TEST(PngCodec, PicturesPackedInPiecesReadBackWhole) {
    struct Shape {
        std::int32_t Width, Height;
    };
    for (const auto format : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
        for (const Shape shape : {Shape{700, 900}, Shape{1, 600000}, Shape{600000, 1}, Shape{3, 200001}}) {
            SCOPED_TRACE(std::to_string(shape.Width) + "x" + std::to_string(shape.Height) + " at " +
                         std::to_string(static_cast<int>(format)));
            const TBitmap original = RandomPicture(shape.Width, shape.Height, format, 11);
            const auto bytes = EncodePng(original);
            EXPECT_TRUE(DecodePng(bytes).Picture.SamePixels(original));
        }
    }
}

TEST(PngCodec, AFourthByteThatIsNoAlphaStaysOutOfTheFile) {
    const TBitmap withAlpha = RandomPicture(6, 4, TPixelFormat::pf32bit, 11);
    TBitmap plain = withAlpha;
    plain.SetHasAlpha(false);
    TBitmap colours = plain;
    colours.ConvertTo24Bit();
    const auto rgb = EncodePng(plain);
    EXPECT_EQ(rgb[25], 2) << "colour type RGB";
    const PngPicture back = DecodePng(rgb);
    EXPECT_TRUE(back.Picture.SamePixels(colours));
    EXPECT_FALSE(back.Picture.HasAlpha());
    EXPECT_EQ(rgb, EncodePng(colours));

    const auto rgba = EncodePng(withAlpha);
    EXPECT_EQ(rgba[25], 6) << "colour type RGBA";
    EXPECT_TRUE(DecodePng(rgba).Picture.SamePixels(withAlpha));
    EXPECT_TRUE(DecodePng(rgba).Picture.HasAlpha());
}

TEST(PngCodec, WriterMakesEightBitColourWithoutInterlace) {
    for (const auto format : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
        const auto bytes = EncodePng(RandomPicture(4, 3, format, 1));
        ASSERT_GT(bytes.size(), 33u);
        EXPECT_TRUE(HasPngSignature(bytes));
        const std::vector<std::uint8_t> ihdr(bytes.begin() + 8, bytes.begin() + 33);
        EXPECT_EQ(
            ihdr,
            ChunkBytes(
                {"IHDR", IhdrData({4, 3, 8, format == TPixelFormat::pf32bit ? std::uint8_t{6} : std::uint8_t{2}, 0})}));
    }
}

TEST(PngCodec, ColourChunksGoBackOutUnchanged) {
    PngColourChunks chunks;
    chunks.IccProfileName = "Testprofil";
    chunks.IccProfile.assign(600, 0);
    for (std::size_t i = 0; i < chunks.IccProfile.size(); ++i)
        chunks.IccProfile[i] = static_cast<std::uint8_t>(i * 7);
    chunks.SrgbIntent = 1;
    chunks.Gamma = 45455;
    chunks.Chromaticities = std::array<std::uint32_t, 8>{31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000};
    chunks.Physical = PngPhysicalSize{3780, 2835, 1};
    const TBitmap picture = RandomPicture(9, 4, TPixelFormat::pf32bit, 3);
    const PngPicture decoded = DecodePng(EncodePng(picture, chunks));
    EXPECT_EQ(decoded.Chunks, chunks);
    EXPECT_TRUE(decoded.Picture.SamePixels(picture));

    const fs::path corpus = fs::path(PIXTARN_TEST_DATA) / "png";
    const PngPicture original = LoadPngFile((corpus / "testpngs/rgb-8-1.8.png").string());
    const auto file = tempPath("chunks.png");
    SavePngFile(original.Picture, file.string(), original.Chunks);
    EXPECT_EQ(LoadPngFile(file.string()).Chunks, original.Chunks);
}

TEST(PngCodec, EmptyPictureIsNotWritten) {
    const auto file = tempPath("empty.png");
    fs::remove(file);
    EXPECT_THROW(SavePngFile(TBitmap(), file.string()), PixtarnError);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_THROW(EncodePng(TBitmap()), PixtarnError);
}

namespace {

std::vector<std::uint8_t> plainRgb(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> rows;
    for (std::uint32_t y = 0; y < height; ++y) {
        rows.push_back(0);
        rows.insert(rows.end(), std::size_t{width} * 3, 0x80);
    }
    return rows;
}

std::vector<std::uint8_t> withoutTail(std::vector<std::uint8_t> bytes, std::size_t count) {
    bytes.erase(bytes.end() - static_cast<std::ptrdiff_t>(std::min(count, bytes.size())), bytes.end());
    return bytes;
}

} // namespace

TEST(PngCodec, BrokenFilesAreRefusedAlikeFromMemoryAndFromDisk) {
    const auto good = MakePng({3, 2, 8, 2, 0}, plainRgb(3, 2));
    std::vector<std::uint8_t> badChecksum = good;
    badChecksum[29] ^= 1; // inside the IHDR checksum
    std::vector<std::uint8_t> notPng = good;
    notPng[1] = 'Q';
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    const std::vector<Case> cases{
        {"not a PNG", notPng, "keine PNG-Datei"},
        {"empty", {}, "keine PNG-Datei"},
        {"header checksum wrong", badChecksum, "Prüfsumme"},
        {"image data cut", withoutTail(good, 20), "unvollständig"},
        {"image data missing", MakePng({3, 2, 8, 2, 0}, plainRgb(3, 1)), "unvollständig"},
        {"a million pixels claimed in a few bytes", MakePng({1000, 1000, 8, 2, 0}, plainRgb(1, 1)), "unvollständig"},
        {"beyond the pixel limit", MakePng({16385, 16384, 8, 6, 0}, plainRgb(1, 1)), "zu groß"},
        {"wider than any side may be", MakePng({(1u << 28) + 1, 1, 8, 2, 0}, plainRgb(1, 1)), "zu groß"},
        {"zero width", MakePng({0, 1, 8, 2, 0}, plainRgb(1, 1)), "ungültig"},
        {"bit depth 3", MakePng({1, 1, 3, 0, 0}, {0, 0}), "ungültig"},
        {"colour type 5", MakePng({1, 1, 8, 5, 0}, {0, 0}), "ungültig"},
        {"palette index beyond the palette", MakePng({1, 1, 8, 3, 0}, {0, 9}, palette()), "Paletteneintrag"},
    };
    for (const Case& broken : cases) {
        SCOPED_TRACE(broken.name);
        const auto file = tempPath("broken.png");
        writeAll(file, broken.bytes);
        std::optional<std::string> fromMemory;
        for (const auto conversion : {PngConversion::Refuse, PngConversion::Convert}) {
            fromMemory = refusal([&] { DecodePng(broken.bytes, conversion); });
            ASSERT_TRUE(fromMemory.has_value());
            EXPECT_EQ(refusal([&] { LoadPngFile(file.string(), conversion); }), fromMemory);
        }
        EXPECT_THAT(*fromMemory, HasSubstr(broken.message));
    }
}

namespace {

// The file's bytes with a chunk's raw bytes put right behind the IHDR chunk (signature 8 bytes, IHDR 25).
std::vector<std::uint8_t> withRawChunkAfterHeader(std::vector<std::uint8_t> png, const std::vector<std::uint8_t>& raw) {
    png.insert(png.begin() + 33, raw.begin(), raw.end());
    return png;
}

} // namespace

// Each fault is named, never given as libspng's number.
TEST(PngCodec, BrokenStructureIsRefusedWithItsCause) {
    const std::vector<std::uint8_t> tooLong{0x80, 0, 0, 0, 't', 'E', 'X', 't', 'a', 'b', 'c'};
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"a second IHDR", MakePng({3, 2, 8, 2, 0}, plainRgb(3, 2), {{"IHDR", IhdrData({3, 2, 8, 2, 0})}}),
         "zweiter Bildkopf"},
        {"palette picture without PLTE", MakePng({1, 1, 8, 3, 0}, {0, 0}), "Die Palette (PLTE) fehlt"},
        {"chunk longer than the format allows",
         withRawChunkAfterHeader(MakePng({3, 2, 8, 2, 0}, plainRgb(3, 2)), tooLong),
         "länger, als das PNG-Format erlaubt"},
        {"unknown row filter", MakePng({1, 1, 8, 2, 0}, {7, 1, 2, 3}), "unbekannten Filter"},
    };
    for (const auto& broken : cases) {
        SCOPED_TRACE(broken.name);
        const auto file = tempPath("structure.png");
        writeAll(file, broken.bytes);
        const auto fromMemory = refusal([&] { DecodePng(broken.bytes, PngConversion::Convert); });
        ASSERT_TRUE(fromMemory.has_value());
        EXPECT_EQ(refusal([&] { LoadPngFile(file.string(), PngConversion::Convert); }), fromMemory);
        EXPECT_THAT(*fromMemory, HasSubstr(broken.message));
        EXPECT_THAT(*fromMemory, Not(HasSubstr("Fehlernummer")));
    }
}

TEST(PngCodec, EveryLibspngErrorHasASentenceOfItsOwnWithoutItsNumber) {
    std::set<std::string> sentences;
    for (int code = SPNG_IO_ERROR; code <= SPNG_ENOTFINAL; ++code) {
        if (code == SPNG_OK)
            continue;
        SCOPED_TRACE(code);
        const std::string message = PngErrorMessage(code);
        EXPECT_THAT(message, Not(HasSubstr("(" + std::to_string(code) + ")")));
        EXPECT_THAT(message, Not(HasSubstr("Fehlernummer")));
        EXPECT_THAT(message, Not(HasSubstr("nicht kennt")));
        sentences.insert(message);
    }
    // Codes of one cause share a sentence (a cut file, a file that does not unpack); the rest are told apart.
    EXPECT_GE(sentences.size(), 70u);
}

namespace {

// Adam7's seven passes over the picture, each row led by filter byte 0, as an interlaced file stores them.
std::vector<std::uint8_t>
adam7Rows(std::uint32_t width, std::uint32_t height, std::size_t bytesPerPixel,
          const std::function<std::uint8_t(std::uint32_t x, std::uint32_t y, std::size_t)>& byte) {
    constexpr std::uint32_t startX[] = {0, 4, 0, 2, 0, 1, 0}, stepX[] = {8, 8, 4, 4, 2, 2, 1};
    constexpr std::uint32_t startY[] = {0, 0, 4, 0, 2, 0, 1}, stepY[] = {8, 8, 8, 4, 4, 2, 2};
    std::vector<std::uint8_t> rows;
    for (int pass = 0; pass < 7; ++pass) {
        if (startX[pass] >= width)
            continue;
        for (std::uint32_t y = startY[pass]; y < height; y += stepY[pass]) {
            rows.push_back(0);
            for (std::uint32_t x = startX[pass]; x < width; x += stepX[pass])
                for (std::size_t i = 0; i < bytesPerPixel; ++i)
                    rows.push_back(byte(x, y, i));
        }
    }
    return rows;
}

} // namespace

// A picture one pixel high ends with passes of no rows, after which libspng reports the image's end.
TEST(PngCodec, InterlacedPicturesOfEveryNarrowShapeOpen) {
    const auto value = [](std::uint32_t x, std::uint32_t y, std::size_t i) {
        return static_cast<std::uint8_t>(x * 37 + y * 91 + i * 11 + 5);
    };
    for (const std::uint32_t height : {1u, 2u, 3u, 5u, 9u}) {
        for (const std::uint32_t width : {1u, 2u, 3u, 4u, 5u, 8u, 9u, 17u}) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
            const PngPicture png = DecodePng(MakePng({width, height, 8, 2, 1}, adam7Rows(width, height, 3, value)));
            ASSERT_EQ(png.Picture.Width(), static_cast<std::int32_t>(width));
            ASSERT_EQ(png.Picture.Height(), static_cast<std::int32_t>(height));
            for (std::uint32_t y = 0; y < height; ++y)
                for (std::uint32_t x = 0; x < width; ++x)
                    ASSERT_EQ(png.Picture.Pixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)),
                              RGB(value(x, y, 0), value(x, y, 1), value(x, y, 2)));
            // A palette picture with fewer entries than its depth allows goes through the palette check too.
            const auto index = [](std::uint32_t x, std::uint32_t y, std::size_t) {
                return static_cast<std::uint8_t>((x + y) % 2);
            };
            const PngPicture indexed =
                DecodePng(MakePng({width, height, 8, 3, 1}, adam7Rows(width, height, 1, index), palette()),
                          PngConversion::Convert);
            EXPECT_EQ(indexed.Picture.Pixel(0, 0), RGB(10, 20, 30));
            EXPECT_EQ(indexed.Picture.Pixel(static_cast<std::int32_t>(width - 1), 0),
                      width % 2 == 0 ? RGB(40, 50, 60) : RGB(10, 20, 30));
        }
    }
}

namespace {

// What a reader makes of the bytes: the picture and its chunks, or the message it refuses them with.
struct Outcome {
    std::optional<PngPicture> Png;
    std::string Refusal;
};

Outcome outcomeOf(const std::vector<std::uint8_t>& bytes, PngConversion conversion, FourthByte fourth,
                  PngRowReader reader) {
    try {
        return {DecodePng(bytes, conversion, fourth, reader), ""};
    } catch (const PixtarnError& error) {
        return {std::nullopt, error.what()};
    }
}

void expectReadersAgree(const std::vector<std::uint8_t>& bytes) {
    for (const auto fourth : {FourthByte::Keep, FourthByte::Drop}) {
        const Outcome fastest = outcomeOf(bytes, PngConversion::Convert, fourth, PngRowReader::Fastest);
        const Outcome libspng = outcomeOf(bytes, PngConversion::Convert, fourth, PngRowReader::Libspng);
        ASSERT_EQ(fastest.Refusal, libspng.Refusal);
        ASSERT_EQ(fastest.Png.has_value(), libspng.Png.has_value());
        if (fastest.Png) {
            ASSERT_TRUE(fastest.Png->Picture.SamePixels(libspng.Png->Picture));
            ASSERT_EQ(fastest.Png->Picture.PixelFormat(), libspng.Png->Picture.PixelFormat());
            ASSERT_EQ(fastest.Png->Chunks, libspng.Png->Chunks);
        }
    }
}

std::vector<std::uint8_t> withChunkBefore(std::vector<std::uint8_t> bytes, const PngChunk& chunk,
                                          const std::string& beforeType) {
    const auto at = std::search(bytes.begin(), bytes.end(), beforeType.begin(), beforeType.end()) - 4;
    const std::vector<std::uint8_t> inserted = ChunkBytes(chunk);
    bytes.insert(at, inserted.begin(), inserted.end());
    return bytes;
}

} // namespace

// Plain RGB and RGBA files are read by our own row reader; whatever it leaves to libspng or takes itself, the
// outcome must be libspng's: the same pixels or the same refusal.
TEST(PngCodec, OurRowReaderAndLibspngAgreeOnEveryFileAndDamage) {
    for (const auto& row : ReadPngCorpusCatalog()) {
        SCOPED_TRACE(row.Relative);
        expectReadersAgree(readAll(row.Path));
    }
    for (const auto format : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
        SCOPED_TRACE(static_cast<int>(format));
        // Two pieces of packed rows, so two IDAT chunks; every kind of filter from other writers below.
        const std::vector<std::uint8_t> good = EncodePng(RandomPicture(300, 600, format, 4));
        expectReadersAgree(good);
        for (std::size_t cut = 0; cut < good.size(); cut += cut < 60 || cut + 60 > good.size() ? 5 : 25013) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            expectReadersAgree(
                std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)));
        }
        for (std::size_t flip = 8; flip < good.size(); flip += flip < 60 || flip + 60 > good.size() ? 1 : 25013) {
            SCOPED_TRACE("flip at " + std::to_string(flip));
            std::vector<std::uint8_t> flipped = good;
            flipped[flip] ^= 0x10;
            expectReadersAgree(flipped);
        }
        std::vector<std::uint8_t> trailing = good;
        trailing.insert(trailing.end(), {1, 2, 3});
        expectReadersAgree(trailing);
        expectReadersAgree(withChunkBefore(good, {"tEXt", {'a', 0, 'b'}}, "IEND"));
        expectReadersAgree(withChunkBefore(good, {"tEXt", {'a', 0, 'b'}}, "IDAT"));
    }
    // Rows of five pixels and of one to four (read in a loop of their own), in colour and with alpha; one filter
    // type throughout, then all of them mixed.
    std::vector<PngHeader> headers{PngHeader{5, 4, 8, 2, 0}};
    for (std::uint32_t width = 1; width <= 4; ++width)
        for (const std::uint8_t colourType : {std::uint8_t{2}, std::uint8_t{6}})
            headers.push_back(PngHeader{width, 9, 8, colourType, 0});
    for (const PngHeader header : headers) {
        const std::uint32_t rowBytes = header.Width * (header.ColourType == 6 ? 4 : 3);
        for (const int filter : {0, 1, 2, 3, 4, 5, 255, -1}) {
            SCOPED_TRACE(std::to_string(header.Width) + " wide, colour type " + std::to_string(header.ColourType) +
                         ", filter " + std::to_string(filter));
            std::vector<std::uint8_t> rows;
            for (std::uint32_t y = 0; y < header.Height; ++y) {
                rows.push_back(static_cast<std::uint8_t>(filter >= 0 ? filter : y % 5));
                for (std::uint32_t i = 0; i < rowBytes; ++i)
                    rows.push_back(static_cast<std::uint8_t>(y * 71 + i * 13));
            }
            expectReadersAgree(MakePng(header, rows));
            expectReadersAgree(MakePngFromStream(header, DenseZlib(rows)));
            std::vector<std::uint8_t> longer = rows;
            longer.insert(longer.end(), {0, 1, 2, 3});
            expectReadersAgree(MakePng(header, longer));
            expectReadersAgree(MakePng(header, std::vector<std::uint8_t>(rows.begin(), rows.end() - 1)));
            // The stream in IDAT chunks of 10 bytes, so rows arrive cut and the loop resumes below a row.
            const std::vector<std::uint8_t> whole = MakePng(header, rows), stream = StoredZlib(rows);
            const std::vector<std::uint8_t> ihdr = ChunkBytes({"IHDR", IhdrData(header)});
            std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + 8);
            cut.insert(cut.end(), ihdr.begin(), ihdr.end());
            for (std::size_t from = 0; from < stream.size(); from += 10) {
                const auto to = static_cast<std::ptrdiff_t>(std::min(stream.size(), from + 10));
                const std::vector<std::uint8_t> chunk =
                    ChunkBytes({"IDAT", std::vector<std::uint8_t>(stream.begin() + static_cast<std::ptrdiff_t>(from),
                                                                  stream.begin() + to)});
                cut.insert(cut.end(), chunk.begin(), chunk.end());
            }
            const std::vector<std::uint8_t> end = ChunkBytes({"IEND", {}});
            cut.insert(cut.end(), end.begin(), end.end());
            expectReadersAgree(cut);
        }
    }
}

namespace {

// Where each IDAT chunk's data starts, and how long it is.
std::vector<std::pair<std::size_t, std::size_t>> dataChunks(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::pair<std::size_t, std::size_t>> chunks;
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        const std::size_t length = std::size_t{bytes[at]} << 24 | std::size_t{bytes[at + 1]} << 16 |
                                   std::size_t{bytes[at + 2]} << 8 | bytes[at + 3];
        if (std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + 8), "IDAT"))
            chunks.emplace_back(at + 8, length);
        at += 12 + length;
    }
    return chunks;
}

} // namespace

// Our writer's pieces, one IDAT chunk each, are inflated apart on other cores and taken where the stream before
// them ends on a byte boundary. Pieces that refer to the one before (a run or a repeat across the seam) must still
// come out right, and damage in a later chunk, with its check sum made to fit or not, is refused as libspng does.
TEST(PngCodec, ChunksInflatedApartAgreeWithTheWholeStream) {
    TBitmap repeating(700, 900, TPixelFormat::pf24bit);
    for (std::int32_t y = 0; y < repeating.Height(); ++y)
        for (std::size_t i = 0; i < repeating.Stride(); ++i)
            repeating.Row(y)[i] = static_cast<std::uint8_t>((i % 21) * 11 + y % 3);
    TBitmap flatColumn(1, 700000, TPixelFormat::pf24bit);
    for (std::int32_t y = 0; y < flatColumn.Height(); ++y)
        flatColumn.Row(y)[0] = flatColumn.Row(y)[1] = flatColumn.Row(y)[2] = 4;
    const TBitmap pictures[] = {RandomPicture(1, 700000, TPixelFormat::pf24bit, 5),
                                RandomPicture(1, 500000, TPixelFormat::pf32bit, 6),
                                RandomPicture(700, 900, TPixelFormat::pf24bit, 7), repeating, flatColumn};
    for (const TBitmap& picture : pictures) {
        SCOPED_TRACE(std::to_string(picture.Width()) + "x" + std::to_string(picture.Height()));
        const std::vector<std::uint8_t> good = EncodePng(picture);
        const auto chunks = dataChunks(good);
        ASSERT_GE(chunks.size(), 4u);
        EXPECT_TRUE(DecodePng(good).Picture.SamePixels(picture));
        expectReadersAgree(good);
        for (const bool crcFits : {false, true}) {
            SCOPED_TRACE(crcFits ? "check sum fits" : "check sum wrong");
            std::vector<std::uint8_t> damaged = good;
            const auto [data, length] = chunks[2];
            damaged[data + length / 2] ^= 0x5A;
            if (crcFits) {
                const auto crc = static_cast<std::uint32_t>(crc32_z(0, damaged.data() + data - 4, length + 4));
                for (std::size_t i = 0; i < 4; ++i)
                    damaged[data + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
            }
            expectReadersAgree(damaged);
        }
    }
}

// Another writer's stream of stored blocks, cut into IDAT chunks at the blocks' seams (where a chunk can be
// inflated apart), inside blocks (where none can), with the check sum in a chunk of its own, or wrong.
TEST(PngCodec, StoredBlocksCutIntoChunksAnywhereReadAsLibspngReadsThem) {
    const PngHeader header{100, 2000, 8, 2, 0};
    std::vector<std::uint8_t> rows;
    for (std::uint32_t y = 0; y < header.Height; ++y) {
        rows.push_back(static_cast<std::uint8_t>(y % 5));
        for (std::uint32_t i = 0; i < header.Width * 3; ++i)
            rows.push_back(static_cast<std::uint8_t>(y * 31 + i * 7));
    }
    const std::vector<std::uint8_t> stream = StoredZlib(rows);
    // The zlib header, then blocks of 5 bytes' head and 65535 bytes, then the check sum.
    std::vector<std::size_t> seams;
    for (std::size_t at = 2 + 5 + 65535; at < stream.size() - 4; at += 5 + 65535)
        seams.push_back(at);
    const auto fileOf = [&](std::vector<std::size_t> cuts) {
        std::vector<std::uint8_t> file{137, 'P', 'N', 'G', '\r', '\n', 26, '\n'};
        const auto append = [&](const PngChunk& chunk) {
            const std::vector<std::uint8_t> bytes = ChunkBytes(chunk);
            file.insert(file.end(), bytes.begin(), bytes.end());
        };
        append({"IHDR", IhdrData(header)});
        cuts.push_back(stream.size());
        std::size_t from = 0;
        for (const std::size_t cut : cuts) {
            append({"IDAT", std::vector<std::uint8_t>(stream.begin() + static_cast<std::ptrdiff_t>(from),
                                                      stream.begin() + static_cast<std::ptrdiff_t>(cut))});
            from = cut;
        }
        append({"IEND", {}});
        return file;
    };
    std::vector<std::size_t> everyFiftyThousand;
    for (std::size_t at = 50000; at < stream.size(); at += 50000)
        everyFiftyThousand.push_back(at);
    std::vector<std::size_t> seamsAndSum = seams;
    seamsAndSum.push_back(stream.size() - 4);
    const std::vector<std::uint8_t> atSeams = fileOf(seams);
    expectReadersAgree(atSeams);
    ASSERT_EQ(DecodePng(atSeams).Picture.SamePixels(
                  DecodePng(atSeams, PngConversion::Refuse, FourthByte::Keep, PngRowReader::Libspng).Picture),
              true);
    expectReadersAgree(fileOf(everyFiftyThousand));
    expectReadersAgree(fileOf(seamsAndSum));
    // A wrong check sum of the stream behind chunks that were inflated apart: libspng, which decides then, takes it.
    std::vector<std::uint8_t> wrongSum = fileOf(seamsAndSum);
    const std::size_t sumChunk = wrongSum.size() - 12 - 16;
    wrongSum[sumChunk + 8] ^= 1;
    const auto crc = static_cast<std::uint32_t>(crc32_z(0, wrongSum.data() + sumChunk + 4, 8));
    for (std::size_t i = 0; i < 4; ++i)
        wrongSum[sumChunk + 12 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    expectReadersAgree(wrongSum);
}

TEST(PngCodec, TheDensestDeflateStillFillsThePicture) {
    // The size check before allocating must not refuse a valid file that zlib packed as tightly as it can.
    for (const std::uint8_t colourType : {std::uint8_t{0}, std::uint8_t{6}}) {
        SCOPED_TRACE(static_cast<int>(colourType));
        const std::uint32_t side = colourType == 0 ? 4096 : 2048;
        const std::size_t rowBytes = colourType == 0 ? side : side * 4;
        const std::vector<std::uint8_t> rows(std::size_t{side} * (rowBytes + 1), 0);
        const auto bytes = MakePngFromStream({side, side, 8, colourType, 0}, DenseZlib(rows));
        ASSERT_GT(rows.size() / bytes.size(), 1000u);
        const PngPicture png = DecodePng(bytes, PngConversion::Convert);
        EXPECT_EQ(png.Picture.Width(), static_cast<std::int32_t>(side));
        EXPECT_EQ(png.Picture.Pixel(side - 1, side - 1), RGB(0, 0, 0));
    }
}

TEST(PngCodec, MissingFileAndFolderAreRefused) {
    const auto folder = tempPath("folder.png");
    fs::create_directories(folder);
    EXPECT_THROW(LoadPngFile(folder.string()), PixtarnError);
    EXPECT_THROW(LoadPngFile(tempPath("no-such-file.png").string()), PixtarnError);
}
