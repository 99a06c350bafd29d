#include "platform/BmpCodec.h"
#include "platform/BmpGate.h"
#include "platform/InputFile.h"
#include "platform/PixtarnError.h"
#include "tests/CorpusCatalog.h"
#include "tests/Md5.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// R, G, B bytes row by row from the top, as the catalogue's checksums are taken.
std::vector<std::uint8_t> rgbBytes(const TBitmap& picture) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(picture.Width()) * picture.Height() * 3);
    for (std::int32_t y = 0; y < picture.Height(); ++y)
        for (std::int32_t x = 0; x < picture.Width(); ++x) {
            const TColor c = picture.Pixel(x, y);
            bytes.insert(bytes.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
        }
    return bytes;
}

TBitmap randomPicture(std::int32_t width, std::int32_t height, TPixelFormat format, unsigned seed) {
    TBitmap picture(width, height, format);
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width * picture.BytesPerPixel(); ++x) {
            state = state * 1664525u + 1013904223u;
            picture.Row(y)[x] = static_cast<std::uint8_t>(state >> 24);
        }
    return picture;
}

std::filesystem::path tempPath(const std::string& name) {
    const auto folder = std::filesystem::temp_directory_path() / "pixtarn-bmp-test";
    std::filesystem::create_directories(folder);
    return folder / name;
}

} // namespace

TEST(BmpCorpus, EveryCataloguedFileOpensOrIsRefusedAsCatalogued) {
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
            bool gatePassed = false;
            try {
                gatePassed = PassesBitDepthGate(ReadDeclaredBitCount(path));
            } catch (const PixtarnError&) {
            }
            if (gatePassed) {
                EXPECT_THROW(LoadBmpFile(path), PixtarnError);
            }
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
            EXPECT_EQ(Md5Hex(rgbBytes(picture)), expected);
        }
    }
    EXPECT_EQ(opened, 64);
    EXPECT_EQ(refusedByGate, 240);
}

TEST(BmpCorpus, DirectoryNamedLikeAPictureIsRefused) {
    const auto folder = tempPath("folder.bmp");
    std::filesystem::create_directories(folder);
    EXPECT_THROW(ReadDeclaredBitCount(folder.string()), PixtarnError);
    EXPECT_THROW(LoadBmpFile(folder.string()), PixtarnError);
}

TEST(BmpCodec, RoundTripKeepsEveryByteAtBothDepths) {
    for (const auto format : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
        for (const std::int32_t width : {1, 2, 3, 4, 5, 17}) {
            for (const std::int32_t height : {1, 2, 7}) {
                SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " at " +
                             std::to_string(static_cast<int>(format)));
                const TBitmap original = randomPicture(width, height, format, static_cast<unsigned>(width * height));
                const TBitmap decoded = DecodeBmp(EncodeBmp(original));
                EXPECT_TRUE(decoded.SamePixels(original));

                const auto file = tempPath("roundtrip.bmp");
                SaveBmpFile(original, file.string());
                const TBitmap loaded = LoadBmpFile(file.string());
                EXPECT_TRUE(loaded.SamePixels(original));
                EXPECT_EQ(ReadDeclaredBitCount(file.string()), static_cast<int>(format));
            }
        }
    }
}

TEST(BmpCodec, WriterProducesTheStandardLayout) {
    TBitmap picture(3, 2);
    picture.SetPixel(0, 1, RGB(1, 2, 3)); // bottom-left pixel comes first in the file
    const auto bytes = EncodeBmp(picture);
    ASSERT_EQ(bytes.size(), 54u + 2 * 12);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(bytes[14], 40);
    EXPECT_EQ(bytes[28], 24);
    EXPECT_EQ(bytes[30], 0);
    EXPECT_EQ(bytes[54], 3); // blue, green, red
    EXPECT_EQ(bytes[55], 2);
    EXPECT_EQ(bytes[56], 1);
    EXPECT_EQ(bytes[54 + 9], 0); // padding to four bytes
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
    auto put = [&](std::size_t at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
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

} // namespace

TEST(BmpCodec, HostileHeadersAreRefusedBeforeAnyAllocation) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    auto bitfields = header(2, 2, 32, 3);
    bitfields[54] = 0xF0; // red mask not a whole byte
    const std::vector<Case> cases{
        {"claims 100000 x 100000 in 100 bytes",
         [] {
             auto b = header(100000, 100000, 24);
             b.resize(100);
             return b;
         }()},
        {"claims the largest width and height", header(INT32_MAX, INT32_MAX, 32)},
        {"height of the smallest int", header(4, INT32_MIN, 24)},
        {"zero width", header(0, 4, 24)},
        {"negative width", header(-4, 4, 24)},
        {"zero height", header(4, 0, 24)},
        {"16 bits", header(4, 4, 16)},
        {"64 bits", header(4, 4, 64)},
        {"run-length compressed", header(4, 4, 24, 1)},
        {"bit fields at 24 bits", header(4, 4, 24, 3)},
        {"partial-byte masks", bitfields},
        {"core header", header(4, 4, 24, 0, 12)},
        {"unknown header size", header(4, 4, 24, 0, 64)},
        {"not BM",
         [] {
             auto b = header(1, 1, 24);
             b[0] = 'X';
             return b;
         }()},
        {"too short", std::vector<std::uint8_t>{'B', 'M', 0, 0}},
        {"pixel data cut",
         [] {
             auto b = header(8, 8, 24);
             b.resize(54 + 24 * 7 + 10);
             return b;
         }()},
        {"pixel offset inside the header",
         [] {
             auto b = header(1, 1, 24);
             b[10] = 20;
             b.resize(64);
             return b;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(DecodeBmp(c.bytes), PixtarnError);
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
