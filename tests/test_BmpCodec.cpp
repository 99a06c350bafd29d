#include "platform/BmpCodec.h"
#include "platform/BmpGate.h"
#include "platform/InputFile.h"
#include "platform/PixtarnError.h"
#include "tests/Bmp32Bytes.h"
#include "tests/CliTestSupport.h"
#include "tests/CorpusCatalog.h"
#include "tests/Md5.h"
#include "tests/RandomPicture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using ::testing::HasSubstr;

namespace {

// In a folder of this process's own, removed at its end: test cases run side by side as processes of their own.
std::filesystem::path tempPath(const std::string& name) {
    static const ScratchFolder folder;
    return folder.Path(name);
}

} // namespace

TEST(BmpCorpus, EveryCataloguedFileOpensOrIsRefusedAsCatalogued) {
    SKIP_WITHOUT_CORPUS("bmp");
    const auto rows = ReadCorpusCatalog();
    ASSERT_GT(rows.size(), 300u);
    int opened = 0, refusedByGate = 0, refusedByReader = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Relative + " expect " + row.Expect);
        const std::string& path = row.Path;
        if (row.Expect == "refuse-depth") {
            ASSERT_FALSE(PassesBitDepthGate(ReadDeclaredBitCount(path)));
            ++refusedByGate;
            continue;
        }
        if (!std::filesystem::exists(path) && row.Relative.find("directory.bmp") != std::string::npos)
            continue; // a folder in the original suite; version control keeps no empty folders
        if (row.Expect == "refuse-bad") {
            // The reader refuses these on its own, whether or not the depth gate would have stopped them first.
            EXPECT_THROW(LoadBmpFile(path), PixtarnError);
            ++refusedByReader;
            continue;
        }
        if (row.Expect == "either") {
            try {
                LoadBmpFile(path);
            } catch (const PixtarnError&) {
            }
            continue;
        }
        ASSERT_EQ(row.Expect, "open");
        ASSERT_TRUE(PassesBitDepthGate(ReadDeclaredBitCount(path)));
        const TBitmap picture = LoadBmpFile(path);
        ++opened;
        EXPECT_EQ(std::to_string(picture.Width()), row.Width);
        EXPECT_EQ(picture.Height(), std::abs(std::stoi(row.Height)));
        if (row.RgbMd5.find(':') != std::string::npos) {
            const std::string expected = row.RgbMd5.substr(row.RgbMd5.find(':') + 1);
            EXPECT_EQ(RgbMd5Hex(picture), expected);
        }
    }
    EXPECT_EQ(opened, 64);
    EXPECT_EQ(refusedByGate, 240);
    EXPECT_EQ(refusedByReader, 49);
}

TEST(BmpCodec, DirectoryNamedLikeAPictureIsRefused) {
    const auto folder = tempPath("folder.bmp");
    std::filesystem::create_directories(folder);
    EXPECT_THROW(ReadDeclaredBitCount(folder.string()), PixtarnError);
    EXPECT_THROW(LoadBmpFile(folder.string()), PixtarnError);
}

TEST(BmpCodec, RoundTripKeepsEveryByteAtBothDepths) {
    for (const auto format : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
        // 100001 pixels are a row larger than the writer's block, which goes in pieces.
        for (const std::int32_t width : {1, 2, 3, 4, 5, 17, 100001}) {
            for (const std::int32_t height : {1, 2, 7}) {
                SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " at " +
                             std::to_string(static_cast<int>(format)));
                const TBitmap original = RandomPicture(width, height, format, static_cast<unsigned>(width * height));
                const TBitmap decoded = DecodeBmp(EncodeBmp(original));
                EXPECT_TRUE(decoded.SamePixels(original));

                const auto file = tempPath("roundtrip.bmp");
                SaveBmpFile(original, file.string());
                const TBitmap loaded = LoadBmpFile(file.string());
                EXPECT_TRUE(loaded.SamePixels(original));
                std::ifstream saved(file, std::ios::binary);
                const std::vector<std::uint8_t> savedBytes{std::istreambuf_iterator<char>(saved), {}};
                EXPECT_EQ(savedBytes, EncodeBmp(original)) << "saved and encoded files are the same bytes";
                EXPECT_EQ(ReadDeclaredBitCount(file.string()), static_cast<int>(format));

                const auto copy = tempPath("roundtrip copy.bmp");
                const BmpFileRows rows(file.string());
                SaveBmpRows(copy.string(), width, height, format, original.HasAlpha(),
                            [&](const RowPiece& piece, std::uint8_t* into) { rows.ReadRows(piece, into); });
                std::ifstream copied(copy, std::ios::binary);
                EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(copied), {}), savedBytes)
                    << "copied a block of rows at a time";
            }
        }
    }
}

namespace {

// The n low bytes of v at at, least significant first, as every BMP field is stored.
void put(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The file with its info header grown or shrunk to infoSize bytes (fields beyond the old end zero), the
// file size and pixel offset moved along.
std::vector<std::uint8_t> withInfoSize(std::vector<std::uint8_t> bytes, std::uint32_t infoSize) {
    const std::uint32_t old = bytes[14] | bytes[15] << 8;
    if (infoSize > old)
        bytes.insert(bytes.begin() + 14 + old, infoSize - old, 0);
    else
        bytes.erase(bytes.begin() + 14 + infoSize, bytes.begin() + 14 + old);
    put(bytes, 2, static_cast<std::uint32_t>(bytes.size()), 4);
    put(bytes, 10, 14 + infoSize, 4);
    put(bytes, 14, infoSize, 4);
    return bytes;
}

} // namespace

// A plain 32-bit file's fourth byte is unused and nearly always 0: as alpha it would hide every pixel.
TEST(BmpCodec, TheFourthByteIsAlphaOnlyWhereTheFileDeclaresIt) {
    TBitmap withAlpha = RandomPicture(5, 3, TPixelFormat::pf32bit, 7);
    ASSERT_TRUE(withAlpha.HasAlpha());
    TBitmap plain = withAlpha;
    plain.SetHasAlpha(false);
    const std::vector<std::uint8_t> v4 = EncodeBmp(withAlpha);
    std::vector<std::uint8_t> v4WithoutAlphaMask = v4;
    put(v4WithoutAlphaMask, 66, 0, 4);
    std::vector<std::uint8_t> v4Uncompressed = v4;
    put(v4Uncompressed, 30, 0, 4);
    std::vector<std::uint8_t> v4PartOfAByte = v4;
    put(v4PartOfAByte, 66, 0x0F000000, 4);
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool alpha;
    } rows[] = {
        {"40-byte header, as our writer always made", EncodeBmp(plain), false},
        {"40-byte header with three colour masks", Bmp32Bytes(plain, Bmp32Layouts()[2]), false},
        {"V4 header with an alpha mask, as our writer makes for alpha", v4, true},
        {"V4 header without an alpha mask", v4WithoutAlphaMask, false},
        {"V4 header with an alpha mask, uncompressed", v4Uncompressed, true},
        {"V4 header whose alpha mask is part of the byte", v4PartOfAByte, false},
        {"V3 header with an alpha mask", withInfoSize(v4, 56), true},
        {"V5 header with an alpha mask", withInfoSize(v4, 124), true},
        {"V2 header, colour masks only", withInfoSize(v4, 52), false},
    };
    ASSERT_TRUE(Bmp32Layouts()[2].Masks);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const TBitmap decoded = DecodeBmp(row.bytes);
        EXPECT_EQ(decoded.HasAlpha(), row.alpha);
        EXPECT_TRUE(decoded.SamePixels(plain));
        // Work that leaves an unused fourth byte out does not read it.
        const TBitmap alphaOnly = DecodeBmp(row.bytes, FourthByte::KeepAlpha);
        TBitmap expected = plain;
        if (!row.alpha)
            expected.ConvertTo24Bit();
        EXPECT_TRUE(alphaOnly.SamePixels(expected));
        EXPECT_EQ(alphaOnly.HasAlpha(), row.alpha);
    }
    ASSERT_EQ(v4.size(), 14u + 108 + 3 * 20);
    EXPECT_EQ(v4[10], 14 + 108) << "the pixels follow the V4 header";
    EXPECT_EQ(EncodeBmp(plain).size(), 54u + 3 * 20) << "without alpha the header is the short one, as always";
}

TEST(BmpCodec, WriterProducesTheStandardLayout) {
    TBitmap picture(3, 2);
    picture.SetPixel(0, 1, RGB(1, 2, 3)); // bottom-left pixel comes first in the file
    const auto bytes = EncodeBmp(picture);
    ASSERT_EQ(bytes.size(), 54u + 2 * 12);
    const auto field = [&](std::size_t at, int size) {
        std::uint32_t value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
        return value;
    };
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(field(2, 4), 54u + 2 * 12) << "the file's size, headers included";
    EXPECT_EQ(field(10, 4), 54u);
    EXPECT_EQ(field(14, 4), 40u);
    EXPECT_EQ(field(18, 4), 3u);
    EXPECT_EQ(field(22, 4), 2u);
    EXPECT_EQ(field(26, 2), 1u) << "planes";
    EXPECT_EQ(field(28, 2), 24u);
    EXPECT_EQ(field(30, 4), 0u);
    EXPECT_EQ(field(34, 4), 2u * 12) << "the pixel rows' size";
    EXPECT_EQ(field(38, 4), 3780u) << "96 dots per inch";
    EXPECT_EQ(field(42, 4), 3780u);
    EXPECT_EQ(bytes[54], 3); // blue, green, red
    EXPECT_EQ(bytes[55], 2);
    EXPECT_EQ(bytes[56], 1);
    EXPECT_EQ(bytes[54 + 9], 0); // padding to four bytes
}

// Another program cuts the source short while its rows are copied: the copy is refused and the target stays.
TEST(BmpCodec, ACopyFromAFileCutShortLeavesTheOldTargetAndNoTemporaryFile) {
    const TBitmap picture = RandomPicture(1001, 300, TPixelFormat::pf24bit, 3);
    const std::size_t rowsBytes = picture.ByteCount();
    const struct {
        const char* name;
        std::uintmax_t cutTo;
    } cases[] = {{"to the headers", 54}, {"in the last rows", 54 + rowsBytes - 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto folder = tempPath("cut source");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const auto source = folder / "source.bmp";
        const auto target = folder / "kept.bmp";
        SaveBmpFile(picture, source.string());
        std::ofstream(target) << "alt";
        const BmpFileRows rows(source.string());
        int blocks = 0;
        EXPECT_THROW(SaveBmpRows(target.string(), rows.Width(), rows.Height(), rows.Format(), rows.HasAlpha(),
                                 [&](const RowPiece& piece, std::uint8_t* into) {
                                     if (blocks++ == 1)
                                         std::filesystem::resize_file(source, c.cutTo);
                                     rows.ReadRows(piece, into);
                                 }),
                     PixtarnError);
        EXPECT_GE(blocks, 2) << "the cut came after the first block was written";
        std::ifstream kept(target);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "alt");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2);
        std::filesystem::remove_all(folder);
    }
}

TEST(BmpCodec, EmptyPictureIsNotWritten) {
    const auto file = tempPath("empty.bmp");
    std::filesystem::remove(file);
    EXPECT_THROW(SaveBmpFile(TBitmap(), file.string()), PixtarnError);
    EXPECT_FALSE(std::filesystem::exists(file));
}

namespace {

std::vector<std::uint8_t> header(std::int32_t width, std::int32_t height, std::uint16_t bits,
                                 std::uint32_t compression = 0, std::uint32_t infoSize = 40) {
    std::vector<std::uint8_t> bytes(14 + infoSize + 12, 0);
    const auto put = [&](std::size_t at, std::uint32_t v, int n) { ::put(bytes, at, v, n); };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(10, 14 + infoSize + (compression == 3 && infoSize == 40 ? 12 : 0), 4);
    put(14, infoSize, 4);
    put(18, static_cast<std::uint32_t>(width), 4);
    put(22, static_cast<std::uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, bits, 2);
    put(30, compression, 4);
    return bytes;
}

// A 2 x 2 picture with bit fields: the masks after the short header, then every pixel row, so that
// only the point under test can refuse it.
std::vector<std::uint8_t> withMasks(std::uint16_t bits, std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    auto bytes = header(2, 2, bits, 3);
    put(bytes, 54, red, 4);
    put(bytes, 58, green, 4);
    put(bytes, 62, blue, 4);
    bytes.resize(66 + 2 * 8);
    return bytes;
}

std::string refusal(const std::vector<std::uint8_t>& bytes) {
    try {
        DecodeBmp(bytes);
    } catch (const PixtarnError& error) {
        return error.what();
    }
    return "(accepted)";
}

} // namespace

TEST(BmpCodec, HostileHeadersAreRefusedBeforeAnyAllocation) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* refusal;
    };
    ASSERT_NO_THROW(DecodeBmp(withMasks(32, 0xFF0000, 0xFF00, 0xFF))) << "the bit-field rows' base is sound";
    const std::vector<Case> cases{
        {"claims 100000 x 100000 in 100 bytes",
         [] {
             auto b = header(100000, 100000, 24);
             b.resize(100);
             return b;
         }(),
         "Die Bilddaten fehlen ganz oder zum Teil"},
        {"claims the largest width and height", header(INT32_MAX, INT32_MAX, 32),
         "Die Bilddaten fehlen ganz oder zum Teil"},
        {"height of the smallest int", header(4, INT32_MIN, 24),
         "Die BMP-Datei ist beschädigt: Sie nennt eine Höhe von -2147483648 Pixeln"},
        {"zero width", header(0, 4, 24), "Die BMP-Datei ist beschädigt: Sie nennt eine Breite von 0 Pixeln"},
        {"negative width", header(-4, 4, 24), "Die BMP-Datei ist beschädigt: Sie nennt eine Breite von -4 Pixeln"},
        {"zero height", header(4, 0, 24), "Die BMP-Datei ist beschädigt: Sie nennt eine Höhe von 0 Pixeln"},
        {"16 bits", header(4, 4, 16), "BMP-Dateien mit 16 Bit pro Pixel werden nicht unterstützt"},
        {"64 bits", header(4, 4, 64), "BMP-Dateien mit 64 Bit pro Pixel werden nicht unterstützt"},
        {"run-length compressed", header(4, 4, 24, 1), "Komprimierte BMP-Dateien werden nicht unterstützt"},
        {"bit fields at 24 bits", withMasks(24, 0xFF0000, 0xFF00, 0xFF),
         "Komprimierte BMP-Dateien werden nicht unterstützt"},
        {"partial-byte masks", withMasks(32, 0xF00000, 0xFF00, 0xFF), "Die Farbmasken dieser BMP-Datei"},
        {"green and blue share a mask", withMasks(32, 0xFF0000, 0xFF, 0xFF), "Die Farbmasken dieser BMP-Datei"},
        {"pixels start inside the masks",
         [] {
             auto b = withMasks(32, 0xFF0000, 0xFF00, 0xFF);
             b[10] = 54;
             return b;
         }(),
         "Die Bilddaten beginnen im Dateikopf"},
        {"core header", header(4, 4, 24, 0, 12), "Infokopf von 12 Byte"},
        {"unknown header size", header(4, 4, 24, 0, 64), "Infokopf von 64 Byte"},
        {"not BM",
         [] {
             auto b = header(1, 1, 24);
             b[0] = 'X';
             return b;
         }(),
         "Die Kennung „BM“ fehlt"},
        {"too short", std::vector<std::uint8_t>{'B', 'M', 0, 0}, "zu kurz für eine BMP-Datei"},
        {"pixel data cut",
         [] {
             auto b = header(8, 8, 24);
             b.resize(54 + 24 * 7 + 10);
             return b;
         }(),
         "Die Bilddaten fehlen ganz oder zum Teil"},
        {"pixel offset inside the header",
         [] {
             auto b = header(1, 1, 24);
             b[10] = 20;
             b.resize(64);
             return b;
         }(),
         "Die Bilddaten beginnen im Dateikopf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(refusal(c.bytes), HasSubstr(c.refusal));
    }
}

TEST(BmpCodec, PicturesBeyondTheLimitAreRefusedEvenWhenTheFileHoldsThem) {
    // 16385 x 16385 passes the file-size check only if the data is there; the pixel limit must still hold.
    auto bytes = header(1 << 15, (1 << 13) + 1, 24);
    EXPECT_THROW(DecodeBmp(bytes), PixtarnError);
}

TEST(BmpGate, ReadsTheBitCountAtOffset28) {
    std::vector<std::uint8_t> head(30, 0);
    head[28] = 0x18;
    EXPECT_EQ(DeclaredBitCount(head), 24);
    head[29] = 0x01;
    EXPECT_EQ(DeclaredBitCount(head), 0x118);
    head.resize(29);
    EXPECT_THROW(DeclaredBitCount(head), PixtarnError);
    EXPECT_FALSE(PassesBitDepthGate(16));
    EXPECT_TRUE(PassesBitDepthGate(24));
    EXPECT_TRUE(PassesBitDepthGate(32));
}

namespace {

// The same picture as a top-down file: negative height, rows in the order they are shown.
std::vector<std::uint8_t> topDownBytes(const TBitmap& picture) {
    std::vector<std::uint8_t> bytes = EncodeBmp(picture);
    const auto negative = static_cast<std::uint32_t>(-picture.Height());
    for (int i = 0; i < 4; ++i)
        bytes[22 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(negative >> (8 * i));
    for (std::int32_t y = 0; y < picture.Height(); ++y)
        std::memcpy(bytes.data() + 54 + static_cast<std::size_t>(y) * picture.Stride(), picture.Row(y),
                    picture.Stride());
    return bytes;
}

} // namespace

TEST(BmpCodec, TallPicturesLoadInFewReadsWithTheirRowsInOrder) {
    struct Case {
        std::int32_t width;
        std::int32_t height;
        TPixelFormat format;
        bool topDown;
    };
    const Case cases[] = {
        {1, 4'000'000, TPixelFormat::pf24bit, false}, {1, 4'000'000, TPixelFormat::pf24bit, true},
        {3, 1'500'000, TPixelFormat::pf32bit, false}, {2000, 2000, TPixelFormat::pf24bit, false},
        {1001, 1500, TPixelFormat::pf24bit, true},
    };
    const auto file = tempPath("tall.bmp");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + (c.topDown ? " top-down" : ""));
        const TBitmap original = RandomPicture(c.width, c.height, c.format, static_cast<unsigned>(c.width));
        const std::vector<std::uint8_t> bytes = c.topDown ? topDownBytes(original) : EncodeBmp(original);
        std::FILE* out = std::fopen(file.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);

        const std::uint64_t readsBefore = InputFile::SystemReads();
        const TBitmap loaded = LoadBmpFile(file.string());
        const std::uint64_t reads = InputFile::SystemReads() - readsBefore;
        EXPECT_TRUE(loaded.SamePixels(original));
        EXPECT_TRUE(DecodeBmp(bytes).SamePixels(original));
        // One read per megabyte is plenty; one per row would be millions.
        EXPECT_LE(reads, 4 + bytes.size() / 1'000'000) << reads << " reads";
    }
    std::filesystem::remove(file);
}
