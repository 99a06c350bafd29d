#include "platform/PictureFile.h"

#include "platform/BmpCodec.h"
#include "platform/BmpGate.h"
#include "platform/PixtarnError.h"
#include "tests/Bmp32Bytes.h"
#include "tests/CliTestSupport.h"
#include "tests/CorpusCatalog.h"
#include "tests/RandomPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

const std::string kBmpFixtures = std::string(PIXTARN_TEST_DATA) + "/bmp/";
const std::string kPngFixtures = std::string(PIXTARN_TEST_DATA) + "/png/";

TEST(PictureFile, SavingFormatFollowsTheExtensionAndRefusesLossyOnes) {
    const struct {
        const char* name;
        std::optional<PictureFormat> format;
        bool lossy;
    } names[] = {
        {"bild.bmp", PictureFormat::Bmp, false},
        {"BILD.BMP", PictureFormat::Bmp, false},
        {"a/b/bild.png", PictureFormat::Png, false},
        {"bild.PnG", PictureFormat::Png, false},
        {"bild", std::nullopt, false},
        {"bild.dat", std::nullopt, false},
        {"bild.tiff", std::nullopt, false},
        {"ordner.png/bild", std::nullopt, false},
        {"bild.png.bmp", PictureFormat::Bmp, false},
        {"bild.jpg", std::nullopt, true},
        {"bild.JPEG", std::nullopt, true},
        {"bild.webp", std::nullopt, true},
        {"bild.Gif", std::nullopt, true},
        {"ordner.jpg/bild.png", PictureFormat::Png, false},
    };
    for (const auto& entry : names) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(IsLossyName(entry.name), entry.lossy);
        if (entry.lossy) {
            try {
                SavingFormatOfName(entry.name);
                ADD_FAILURE() << "not refused";
            } catch (const RefusedInput& refused) {
                EXPECT_STREQ(refused.what(), kLossyFormatMessage);
            }
        } else {
            EXPECT_EQ(SavingFormatOfName(entry.name), entry.format);
        }
    }
}

TEST(PictureFile, FilesAreReadByTheirContentWhateverTheirName) {
    const ScratchFolder scratch;
    const std::filesystem::path folder = scratch.Path("picture_file_content");
    std::filesystem::create_directories(folder);
    const std::string pngAsBmp = (folder / "png.bmp").string();
    std::filesystem::copy_file(kPngFixtures + "pngsuite/basn6a08.png", pngAsBmp,
                               std::filesystem::copy_options::overwrite_existing);
    const struct {
        std::string path;
        PictureFormat format;
        TPixelFormat depth;
    } files[] = {
        {kBmpFixtures + "bmpsuite/g/rgb24.bmp", PictureFormat::Bmp, TPixelFormat::pf24bit},
        {kBmpFixtures + "bmpsuite/g/rgb32.bmp", PictureFormat::Bmp, TPixelFormat::pf32bit},
        {kPngFixtures + "pngsuite/basn2c08.png", PictureFormat::Png, TPixelFormat::pf24bit},
        {pngAsBmp, PictureFormat::Png, TPixelFormat::pf32bit},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.path);
        const PictureFileContent content = LoadPictureFile(file.path);
        EXPECT_EQ(content.Format, file.format);
        EXPECT_EQ(content.Picture.PixelFormat(), file.depth);
        EXPECT_FALSE(content.Picture.Empty());
    }
}

TEST(PictureFile, RefusedFilesSayWhy) {
    try {
        LoadPictureFile(kBmpFixtures + "bmpsuite/g/pal8.bmp");
        ADD_FAILURE() << "an 8-bit BMP opened";
    } catch (const RefusedInput& refused) {
        EXPECT_STREQ(refused.what(), kBitDepthTooLowMessage);
    }
    EXPECT_THROW(LoadPictureFile(kPngFixtures + "pngsuite/basn3p08.png"), EPngNeedsConversion);
    EXPECT_EQ(LoadPictureFile(kPngFixtures + "pngsuite/basn3p08.png", PngConversion::Convert).Picture.Width(), 32);
    EXPECT_THROW(LoadPictureFile(kPngFixtures + "fehlt.png"), PixtarnError);
}

TEST(PictureFile, SavedPicturesComeBackInTheirFormatWithEveryByte) {
    const ScratchFolder scratch;
    const std::filesystem::path folder = scratch.Path("picture_file_saved");
    std::filesystem::create_directories(folder);
    const PngPicture source = LoadPngFile(kPngFixtures + "testpngs/rgb-alpha-8-sRGB.png");
    for (const PictureFormat format : {PictureFormat::Bmp, PictureFormat::Png}) {
        for (const bool opaque : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << (format == PictureFormat::Png ? "PNG" : "BMP") << (opaque ? " 24 bits" : " 32 bits"));
            TBitmap picture = source.Picture;
            if (opaque)
                picture.ConvertTo24Bit();
            const std::string path = (folder / "bild.dat").string();
            SavePictureFile(picture, path, format, source.Chunks);
            const PictureFileContent back = LoadPictureFile(path);
            EXPECT_EQ(back.Format, format);
            EXPECT_TRUE(back.Picture.SamePixels(picture));
            EXPECT_EQ(back.Picture.PixelFormat(), picture.PixelFormat());
            EXPECT_EQ(back.Chunks, format == PictureFormat::Png ? source.Chunks : PngColourChunks{});
        }
    }
}

std::string refusal(const std::function<void()>& read) {
    try {
        read();
    } catch (const PixtarnError& error) {
        return error.what();
    }
    return "(read)";
}

// Without its fourth byte a picture must be exactly its full reading made 24-bit, from a file and from bytes alike;
// one that was 32-bit gets its row padding zeroed. A file refused in full is refused alike.
void expectColoursAlone(const std::string& path, const std::vector<std::uint8_t>& bytes, bool png) {
    const auto read = [&](FourthByte fourth, bool fromFile) {
        if (fromFile)
            return LoadPictureFile(path, PngConversion::Convert, fourth).Picture;
        return png ? DecodePng(bytes, PngConversion::Convert, fourth).Picture : DecodeBmp(bytes, fourth);
    };
    const std::string fullRefusal = refusal([&] { read(FourthByte::Keep, true); });
    if (fullRefusal != "(read)") {
        EXPECT_EQ(refusal([&] { read(FourthByte::Drop, true); }), fullRefusal);
        EXPECT_EQ(refusal([&] { read(FourthByte::Drop, false); }), fullRefusal);
        return;
    }
    TBitmap full = read(FourthByte::Keep, true);
    const bool was32Bit = full.PixelFormat() == TPixelFormat::pf32bit;
    full.ConvertTo24Bit();
    for (const bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "from the file" : "from bytes");
        const TBitmap colours = read(FourthByte::Drop, fromFile);
        EXPECT_EQ(colours.PixelFormat(), TPixelFormat::pf24bit);
        EXPECT_TRUE(colours.SamePixels(full));
        const std::size_t rowBytes = static_cast<std::size_t>(colours.Width()) * 3;
        for (std::int32_t y = 0; was32Bit && y < colours.Height(); ++y)
            ASSERT_TRUE(std::all_of(colours.Row(y) + rowBytes, colours.Row(y) + colours.Stride(),
                                    [](std::uint8_t padding) { return padding == 0; }))
                << "padding of row " << y;
    }
}

std::vector<std::uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PictureFile, WithoutTheFourthByteAPictureKeepsItsColoursInEveryLayout) {
    const ScratchFolder scratch;
    const std::filesystem::path folder = scratch.Path("picture_file_colours");
    std::filesystem::create_directories(folder);
    const std::string made = (folder / "bild.bmp").string();
    // Odd widths leave padding in 24-bit rows; 1001 x 300 spans several blocks of the reader.
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{1, 1}, {1, 5}, {3, 4}, {5, 3}, {7, 2}, {1001, 300}};
    for (const Bmp32Layout& layout : Bmp32Layouts())
        for (const auto& [width, height] : sizes) {
            SCOPED_TRACE(layout.Name + " " + std::to_string(width) + " x " + std::to_string(height));
            const std::vector<std::uint8_t> bytes = Bmp32Bytes(
                RandomPicture(width, height, TPixelFormat::pf32bit, static_cast<unsigned>(width * height)), layout);
            std::ofstream(made, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            expectColoursAlone(made, bytes, false);
        }
}

TEST(PictureFile, CorpusPicturesWithoutTheFourthByteKeepTheirColours) {
    SKIP_WITHOUT_CORPUS("bmp");
    SKIP_WITHOUT_CORPUS("png");
    for (const CorpusFile& file : ReadCorpusCatalog())
        if (file.Expect == "open") {
            SCOPED_TRACE(file.Relative);
            expectColoursAlone(file.Path, fileBytes(file.Path), false);
        }
    for (const PngCorpusFile& file : ReadPngCorpusCatalog())
        if (file.Expect == "open" || file.Expect == "convert") {
            SCOPED_TRACE(file.Relative);
            expectColoursAlone(file.Path, fileBytes(file.Path), true);
        }
}

} // namespace
