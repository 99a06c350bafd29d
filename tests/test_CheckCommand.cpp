#include "engine/HidingCodec.h"
#include "platform/PngCodec.h"
#include "tests/Bmp32Bytes.h"
#include "tests/CliTestSupport.h"
#include "tests/PhotoFile.h"
#include "tests/ProcessRunner.h"
#include "tests/SampleText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace {

ProcessResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), PIXTARN_CLI_EXECUTABLE);
    return RunProcess(args, {});
}

// Every value's low bit replaced by a random one.
TBitmap fullyReplaced(TBitmap picture) {
    std::mt19937 random(4);
    for (std::int32_t y = 0; y < picture.Height(); ++y)
        for (std::size_t i = 0; i < static_cast<std::size_t>(picture.Width()) * 3; ++i)
            picture.Row(y)[i] = static_cast<std::uint8_t>((picture.Row(y)[i] & 0xFE) | (random() & 1));
    return picture;
}

class CheckCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBitmap withText = FixturePhoto("coffee-160x160.png");
        HidingCodec::HideText(withText, GermanText(1240, " ") + '\0', [] {});
        WriteBytes(path("text.bmp"), BmpBytes(withText));
        WriteBytes(path("clean.bmp"), BmpBytes(FixturePhoto("chelsea-160x160.png")));
        WriteBytes(path("full.bmp"), BmpBytes(fullyReplaced(FixturePhoto("astronaut-160x160.png"))));
        WriteBytes(path("broken.bmp"), "BM kaputt");
    }
    std::string path(const std::string& name) const { return folder.Path(name); }
    ScratchFolder folder;
};

TEST_F(CheckCommandTest, JsonLinePerPictureAndUnreadableFilesReportedAfterTheOthers) {
    const ProcessResult result = cli({"check", "--json", path("text.bmp"), path("missing.bmp"), path("clean.bmp"),
                                      path("broken.bmp"), path("full.bmp")});
    EXPECT_EQ(result.ExitStatus, 2);
    const std::string lines[] = {
        "{\"file\":\"" + path("text.bmp") + "\",\"layout_text\":true,\"layout_chars\":1240,\"layout_end_mark\":true,",
        "{\"file\":\"" + path("clean.bmp") + "\",\"layout_text\":false,\"layout_chars\":0,\"layout_end_mark\":false,",
        "{\"file\":\"" + path("full.bmp") + "\",\"layout_text\":false,\"layout_chars\":0,\"layout_end_mark\":false,",
    };
    std::size_t at = 0;
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        at = result.Output.find(line, at);
        ASSERT_NE(at, std::string::npos) << result.Output;
        const std::size_t end = result.Output.find('\n', at);
        const std::string object = result.Output.substr(at, end - at);
        for (const char* key : {"\"rate\":", "\"rate_spa\":[", "\"rate_rs\":[", "\"chi_square_end\":", "\"verdict\":\"",
                                "\"judgeable\":true,\"not_judgeable_reason\":null", "\"rate_grey\":null}"})
            EXPECT_NE(object.find(key), std::string::npos) << key;
        EXPECT_EQ(object.back(), '}');
    }
    EXPECT_NE(result.Output.find("\"chi_square_end\":25600,\"verdict\":\"replaced_bits\""), std::string::npos)
        << result.Output;
    EXPECT_NE(result.Output.find("\"verdict\":\"layout_text\",\"layout_kind\":\"prose\""), std::string::npos)
        << result.Output;
    EXPECT_NE(result.Output.find("\"chi_square_end\":null,\"verdict\":\"no_sign\""), std::string::npos)
        << result.Output;
    EXPECT_NE(result.Errors.find("missing.bmp"), std::string::npos);
    EXPECT_NE(result.Errors.find("pixtarn-cli: " + path("broken.bmp") + ": Die Datei ist mit 9 Byte zu kurz"),
              std::string::npos)
        << result.Errors;
    EXPECT_NE(result.Errors.find("2 von 5 Bildern konnten nicht geprüft werden."), std::string::npos) << result.Errors;
}

// Many pictures are checked side by side on all cores; the lines are those of one run per picture, in order.
TEST_F(CheckCommandTest, ManyPicturesGiveTheLinesOfSingleRunsInTheOrderGiven) {
    std::vector<std::string> names;
    const char* kinds[] = {"text.bmp", "clean.bmp", "full.bmp", "broken.bmp"};
    for (int copy = 0; copy < 24; ++copy) {
        const std::string name = path("copy" + std::to_string(copy) + "-" + kinds[copy * 7 % 4]);
        std::filesystem::copy_file(path(kinds[copy * 7 % 4]), name);
        names.push_back(name);
    }
    for (const char* option : {"--json", "--convert"}) {
        SCOPED_TRACE(option);
        std::string output, errors;
        for (const std::string& name : names) {
            const ProcessResult single = cli({"check", option, name});
            output += single.Output;
            errors += single.Errors.substr(0, single.Errors.find("pixtarn-cli: 1 von 1"));
        }
        std::vector<std::string> args{"check", option};
        args.insert(args.end(), names.begin(), names.end());
        const ProcessResult many = cli(args);
        EXPECT_EQ(many.ExitStatus, 2);
        EXPECT_EQ(many.Output, output);
        EXPECT_EQ(many.Errors, errors + "pixtarn-cli: 6 von 24 Bildern konnten nicht geprüft werden.\n");
    }
}

// A BMP is checked where its rows lie in the file, bottom-up or top-down, 24 or 32 bits; one whose masks put the
// channels in another order is read into a picture first, as are a PNG and standard input: the same line each.
TEST_F(CheckCommandTest, EveryWayOfReadingThePictureGivesTheSameLine) {
    TBitmap picture = FixturePhoto("coffee-160x160.png");
    HidingCodec::HideText(picture, GermanText(300, " "), [] {});
    const auto lineOf = [](const ProcessResult& result, const std::string& name) {
        EXPECT_EQ(result.ExitStatus, 0) << result.Errors;
        const std::string start = "{\"file\":\"" + name + "\"";
        EXPECT_EQ(result.Output.rfind(start, 0), 0u) << result.Output;
        return result.Output.substr(std::min(start.size(), result.Output.size()));
    };
    WriteBytes(path("24.bmp"), BmpBytes(picture));
    const std::string expected = lineOf(cli({"check", "--json", path("24.bmp")}), path("24.bmp"));
    EXPECT_NE(expected.find("\"layout_chars\":300,"), std::string::npos) << expected;
    const std::vector<std::uint8_t> png = EncodePng(picture);
    WriteBytes(path("p.png"), std::string(png.begin(), png.end()));
    EXPECT_EQ(lineOf(cli({"check", "--json", path("p.png")}), path("p.png")), expected);
    const std::string bmp = BmpBytes(picture);
    EXPECT_EQ(lineOf(RunProcess({PIXTARN_CLI_EXECUTABLE, "check", "--json", "-"}, bmp), "-"), expected);
    TBitmap picture32(picture.Width(), picture.Height(), TPixelFormat::pf32bit);
    for (std::int32_t y = 0; y < picture.Height(); ++y)
        for (std::int32_t x = 0; x < picture.Width(); ++x) {
            for (int c = 0; c < 3; ++c)
                picture32.Row(y)[x * 4 + c] = picture.Row(y)[x * 3 + c];
            picture32.Row(y)[x * 4 + 3] = static_cast<std::uint8_t>(x);
        }
    for (const Bmp32Layout& layout : Bmp32Layouts()) {
        SCOPED_TRACE(layout.Name);
        const std::vector<std::uint8_t> bytes = Bmp32Bytes(picture32, layout);
        WriteBytes(path("32.bmp"), std::string(bytes.begin(), bytes.end()));
        EXPECT_EQ(lineOf(cli({"check", "--json", path("32.bmp")}), path("32.bmp")), expected);
    }
}

TEST_F(CheckCommandTest, TextLineSaysTheVerdictAndTheRates) {
    // A JPEG-decoded dark sky reads a rate of 0.087 clean, which its estimators' disagreement marks as its own.
    WriteBytes(path("sky.bmp"), BmpBytes(FixturePhoto("hubble_deep_field-sky-128x128.png")));
    const ProcessResult result = cli({"check", path("text.bmp"), path("clean.bmp"), path("full.bmp"), path("sky.bmp")});
    ASSERT_EQ(result.ExitStatus, 0) << result.Errors;
    EXPECT_NE(result.Output.find(path("text.bmp") +
                                 ": Dieses Bild trägt wahrscheinlich einen versteckten Text von etwa 1.240 Zeichen. | "
                                 "Zeichen: 1240 | Rate: "),
              std::string::npos)
        << result.Output;
    EXPECT_NE(result.Output.find(path("clean.bmp") +
                                 ": Keine Anzeichen für ersetzte niedrigste Bits gefunden. | Zeichen: 0 | Rate: 0.0"),
              std::string::npos)
        << result.Output;
    EXPECT_NE(result.Output.find(path("full.bmp") + ": Kein Text in Pixtarns Anordnung, aber in etwa"),
              std::string::npos)
        << result.Output;
    EXPECT_NE(result.Output.find(path("sky.bmp") +
                                 ": Keine Anzeichen für ersetzte niedrigste Bits gefunden. | Zeichen: 0 | Rate: 0.087"),
              std::string::npos)
        << result.Output;
}

// A strict JSON reader wants UTF-8 and no negative zero; a flat picture's rates round to zero from below.
TEST_F(CheckCommandTest, JsonIsValidUtf8WithoutNegativeZeroWhateverTheFileName) {
    TBitmap flat(64, 48);
    flat.FillRect(TRect{0, 0, 64, 48}, RGB(128, 128, 128));
    const struct {
        std::string name, quoted;
    } rows[] = {
        {"flach-\xFF\xC3(-\xED\xA0\x80.bmp", "flach-\\ufffd\\ufffd(-\\ufffd\\ufffd\\ufffd.bmp"},
        {"Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC \xF0\x9F\x98\x80.bmp",
         "Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC \xF0\x9F\x98\x80.bmp"},
        {"Zitat \"x\" \\ \t.bmp", "Zitat \\\"x\\\" \\\\ \\u0009.bmp"},
        {"latin1-\xFC.bmp", "latin1-\\ufffd.bmp"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.quoted);
        WriteBytes(path(row.name), BmpBytes(flat));
        const ProcessResult result = cli({"check", "--json", path(row.name)});
        ASSERT_EQ(result.ExitStatus, 0) << result.Errors;
        EXPECT_NE(result.Output.find("{\"file\":\"" + path(row.quoted) + "\","), std::string::npos) << result.Output;
        // Behind the name: the scratch folder's random name may hold "-0" itself.
        EXPECT_EQ(result.Output.find("-0", result.Output.find("\"layout_text\"")), std::string::npos) << result.Output;
        EXPECT_NE(result.Output.find("\"rate\":0.0000,"), std::string::npos) << result.Output;
    }
}

TEST_F(CheckCommandTest, NoPictureIsAUsageError) {
    const ProcessResult result = cli({"check", "--json"});
    EXPECT_EQ(result.ExitStatus, 1);
    EXPECT_EQ(result.Output, "");
}

} // namespace
