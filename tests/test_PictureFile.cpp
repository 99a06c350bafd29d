#include "platform/PictureFile.h"

#include "platform/BmpGate.h"
#include "platform/PixtarnError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

const std::string kBmpCorpus = std::string(PIXTARN_TESTDATA_BMP) + "/";
const std::string kPngCorpus = std::string(PIXTARN_TESTDATA_PNG) + "/";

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
    const auto folder = std::filesystem::path(testing::TempDir()) / "picture_file_content";
    std::filesystem::create_directories(folder);
    const std::string pngAsBmp = (folder / "png.bmp").string();
    std::filesystem::copy_file(kPngCorpus + "pngsuite/basn6a08.png", pngAsBmp,
                               std::filesystem::copy_options::overwrite_existing);
    const struct {
        std::string path;
        PictureFormat format;
        TPixelFormat depth;
    } files[] = {
        {kBmpCorpus + "bmpsuite/g/rgb24.bmp", PictureFormat::Bmp, TPixelFormat::pf24bit},
        {kBmpCorpus + "bmpsuite/g/rgb32.bmp", PictureFormat::Bmp, TPixelFormat::pf32bit},
        {kPngCorpus + "pngsuite/basn2c08.png", PictureFormat::Png, TPixelFormat::pf24bit},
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
        LoadPictureFile(kBmpCorpus + "bmpsuite/g/pal8.bmp");
        ADD_FAILURE() << "an 8-bit BMP opened";
    } catch (const RefusedInput& refused) {
        EXPECT_STREQ(refused.what(), kBitDepthTooLowMessage);
    }
    EXPECT_THROW(LoadPictureFile(kPngCorpus + "pngsuite/basn3p08.png"), EPngNeedsConversion);
    EXPECT_EQ(LoadPictureFile(kPngCorpus + "pngsuite/basn3p08.png", PngConversion::Convert).Picture.Width(), 32);
    EXPECT_THROW(LoadPictureFile(kPngCorpus + "fehlt.png"), PixtarnError);
}

TEST(PictureFile, SavedPicturesComeBackInTheirFormatWithEveryByte) {
    const auto folder = std::filesystem::path(testing::TempDir()) / "picture_file_saved";
    std::filesystem::create_directories(folder);
    const PngPicture source = LoadPngFile(kPngCorpus + "testpngs/rgb-alpha-8-sRGB.png");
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

} // namespace
