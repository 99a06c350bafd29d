#include "cipher/StrongCipher.h"
#include "cli/CheckInOrder.h"
#include "cli/CliCommands.h"
#include "engine/HidingCodec.h"
#include "engine/UKManage.h"
#include "platform/AtomicFile.h"
#include "platform/BmpCodec.h"
#include "platform/BmpGate.h"
#include "platform/ColourNames.h"
#include "platform/PictureFile.h"
#include "platform/PixtarnError.h"
#include "platform/PngCodec.h"
#include "platform/RandomGenerator.h"
#include "platform/TextFile.h"
#include "tests/AllocationProbe.h"
#include "tests/Bmp32Bytes.h"
#include "tests/CheapSealing.h"
#include "tests/CliTestSupport.h"
#include "tests/GreyPicture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ios>
#include <optional>
#include <random>
#include <system_error>

namespace {

class FakeConsole : public CliConsole {
public:
    std::string Input;
    std::string Output;
    std::string Errors;
    bool Terminal = false;
    std::optional<std::string> Secret;
    std::string AskedPrompt;
    bool OutputFails = false;
    bool OutputFailsInTheLibrary = false;
    bool OutputFailsInTheSystem = false; // as std::thread fails where no thread can be started
    bool InputRead = false;

    std::string ReadInput(std::uint64_t maxBytes, std::size_t headBytes, const HeadCheck& checkHead) override {
        InputRead = true;
        if (checkHead)
            checkHead(std::string_view(Input).substr(0, headBytes));
        if (Input.size() > maxBytes)
            throw PixtarnError("zu groß");
        return Input;
    }
    void WriteOutput(std::string_view bytes) override {
        if (OutputFails)
            throw PixtarnError("Die Standardausgabe kann nicht geschrieben werden");
        if (OutputFailsInTheLibrary)
            throw std::ios_base::failure("write failed");
        if (OutputFailsInTheSystem)
            throw std::system_error(EAGAIN, std::generic_category());
        Output.append(bytes);
    }
    void WriteError(std::string_view text) override { Errors.append(text); }
    bool ErrorIsTerminal() const override { return Terminal; }
    std::optional<std::string> AskSecret(std::string_view prompt) override {
        AskedPrompt = prompt;
        AskedPrompts.emplace_back(prompt);
        if (!Answers.empty()) {
            std::string answer = Answers.front();
            Answers.erase(Answers.begin());
            return answer;
        }
        return Secret;
    }
    // Answers to successive prompts, before Secret answers every further one.
    std::vector<std::string> Answers;
    std::vector<std::string> AskedPrompts;
};

// The probe only watches freed blocks here; commands that take large texts must get their memory.
const bool largeRequestsAllowed = (AllocationProbe::AllowLargeRequests(), true);

class CliCommandsTest : public ::testing::Test {
protected:
    int run(const std::vector<std::string>& args) {
        console = FakeConsole{};
        return RunCli(args, console, sealing);
    }
    int runWithInput(const std::vector<std::string>& args, const std::string& input) {
        console = FakeConsole{};
        console.Input = input;
        return RunCli(args, console, sealing);
    }
    std::string path(const std::string& name) const { return folder.Path(name); }
    std::string savePicture(const std::string& name, const TBitmap& picture) {
        WriteBytes(path(name), BmpBytes(picture));
        return path(name);
    }
    TBitmap loadPicture(const std::string& name) const { return DecodeBytes(ReadBytes(path(name))); }
    // Every 32-bit layout the tests know and the 24-bit one at every size of kLayoutSizes, written into the
    // scratch folder.
    std::vector<std::string> writeBmpLayouts();
    // grey of each input, into a file and through the standard streams, against decoding, greying and encoding.
    void expectGreyAsTheTwoBufferPathWrote(const std::vector<std::string>& inputs);
    // hide from each BMP into a BMP file, half full and cut, against hiding into the decoded picture.
    void expectRowByRowHidingAsTheWholePicture(const std::vector<std::string>& inputs);

    ScratchFolder folder;
    FakeConsole console;
    // What seal and stealth hiding derive their keys with.
    SealSettings sealing = CheapSealSettings();
};

TBitmap engineHidden(const TBitmap& picture, const std::string& hidden) {
    return EnginePicture([&](KManage& m) { m.TextToPicture(hidden, &picture); });
}

struct HideCase {
    const char* name;
    std::string text;
    std::int32_t width, height;
    std::vector<std::string> flags;
    std::string hidden; // what the engine must have been given
    bool revealsText;   // reveal gives exactly the text, whatever else the picture spells
};

TEST_F(CliCommandsTest, HideWritesWhatTheEngineMakesAndRevealGivesTheTextBack) {
    const std::string crlfText = "Grüße\r\naus\r\nder Datei";
    const HideCase cases[] = {
        {"end mark behind a text that leaves room", crlfText, 20, 9, {}, crlfText + '\0', true},
        {"no end mark when the text fills the picture", "abc", 3, 3, {}, "abc", true},
        {"no end mark when asked", "abc", 20, 9, {"--no-end-mark"}, "abc", false},
        {"line breaks made uniform", "a\nb\rc\r\nd", 20, 9, {"--crlf"}, std::string("a\r\nb\r\nc\r\nd") + '\0', true},
        {"bytes kept as they are", "a\nb\rc", 20, 9, {}, std::string("a\nb\rc") + '\0', true},
        {"every byte value", std::string("\x01\x7f\x80\xff", 4), 4, 6, {}, std::string("\x01\x7f\x80\xff\0", 5), true},
        {"an empty text", "", 5, 5, {}, std::string(1, '\0'), true},
    };
    for (const HideCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const TPixelFormat format : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
            const TBitmap picture = PatternPicture(c.width, c.height, format);
            WriteBytes(path("text"), c.text);
            std::vector<std::string> args{"hide", savePicture("in.bmp", picture), path("text"), path("out.bmp")};
            args.insert(args.end(), c.flags.begin(), c.flags.end());
            ASSERT_EQ(run(args), kExitSuccess) << console.Errors;
            EXPECT_EQ(console.Errors, "");
            const TBitmap made = loadPicture("out.bmp");
            EXPECT_EQ(made.PixelFormat(), format);
            EXPECT_TRUE(made.SamePixels(engineHidden(picture, c.hidden)));

            ASSERT_EQ(run({"reveal", path("out.bmp"), path("back.txt")}), kExitSuccess) << console.Errors;
            const std::string whole = EngineText([&](KManage& m) { m.PictureToText(&made); });
            EXPECT_EQ(ReadBytes(path("back.txt")), whole.substr(0, whole.find('\0')));
            if (c.revealsText) {
                EXPECT_EQ(ReadBytes(path("back.txt")), c.hidden.substr(0, c.hidden.find('\0')));
            }
            ASSERT_EQ(run({"reveal", path("out.bmp"), "--all"}), kExitSuccess);
            EXPECT_EQ(console.Output, whole);
            EXPECT_EQ(console.Output.size(), HidingCodec::Capacity(picture));
        }
    }
}

TEST_F(CliCommandsTest, ATooLongTextIsRefusedUnlessCuttingIsAllowed) {
    const TBitmap picture = PatternPicture(10, 3); // holds 10 characters
    const std::string input = savePicture("in.bmp", picture);
    WriteBytes(path("long.txt"), "elf Zeichen");
    WriteBytes(path("out.bmp"), "old contents");

    EXPECT_EQ(run({"hide", input, path("long.txt"), path("out.bmp")}), kExitTextTooLong);
    EXPECT_NE(console.Errors.find("11 Zeichen"), std::string::npos) << console.Errors;
    EXPECT_NE(console.Errors.find("höchstens 10 Zeichen"), std::string::npos) << console.Errors;
    EXPECT_EQ(ReadBytes(path("out.bmp")), "old contents");

    EXPECT_EQ(run({"hide", input, path("long.txt"), path("out.bmp"), "--allow-cut"}), kExitSuccess);
    EXPECT_NE(console.Errors.find("10 der 11 Zeichen"), std::string::npos) << console.Errors;
    EXPECT_TRUE(loadPicture("out.bmp").SamePixels(engineHidden(picture, "elf Zeichen")));
    ASSERT_EQ(run({"reveal", path("out.bmp"), "--all"}), kExitSuccess);
    EXPECT_EQ(console.Output, "elf Zeiche");
}

TEST_F(CliCommandsTest, EveryMessageEndsAsASentence) {
    const std::string input = savePicture("in.bmp", PatternPicture(10, 3));
    WriteBytes(path("long.txt"), "elf Zeichen");
    std::string noWidth = BmpBytes(PatternPicture(1, 1));
    noWidth.replace(18, 4, std::string(4, '\0'));
    WriteBytes(path("nowidth.bmp"), noWidth);
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string ending; // the end of standard error
    } cases[] = {
        // The first ends with a parenthesis, behind which the window's general error display adds no full stop.
        {"too long", {"hide", input, path("long.txt"), path("out.bmp")}, kExitTextTooLong, "kürzt ihn).\n"},
        {"no width", {"capacity", path("nowidth.bmp")}, kExitRefused, "Breite von 0 Pixeln.\n"},
        {"no width among many", {"check", input, path("nowidth.bmp")}, kExitRefused, "Breite von 0 Pixeln.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.args), c.status);
        EXPECT_THAT(console.Errors, ::testing::HasSubstr(c.ending));
    }
}

// A refusal that names no file gets the picture's name in front, also where that name is a word of the message.
TEST_F(CliCommandsTest, CheckNamesEachPictureItCouldNotRead) {
    WriteBytes(path("e"), std::string(100, 'x'));
    WriteBytes(path("BM"), "BMxxxx");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path(""));
    EXPECT_EQ(run({"check", "e", "BM", "fehlt"}), kExitRefused);
    std::filesystem::current_path(previous);
    EXPECT_EQ(console.Errors, "pixtarn-cli: e: Die Datei ist keine BMP-Datei: Die Kennung „BM“ fehlt.\n"
                              "pixtarn-cli: BM: Die Datei ist mit 6 Byte zu kurz für eine BMP-Datei.\n"
                              "pixtarn-cli: Die Datei „fehlt“ kann nicht geöffnet werden: Datei oder Ordner nicht "
                              "gefunden.\n"
                              "pixtarn-cli: 3 von 3 Bildern konnten nicht geprüft werden.\n");
}

// One line per picture, whatever its name holds: control characters are escaped as --json escapes them, and so
// is a backslash, which would make an escape ambiguous; every other byte stays as it is.
TEST_F(CliCommandsTest, CheckTextLineShowsEachNameOnItsOneLine) {
    const struct {
        std::string name, shown;
    } rows[] = {
        {"zwei\nZeilen.bmp", "zwei\\u000aZeilen.bmp"},
        {"Wagen\rRücklauf\t.bmp", "Wagen\\u000dRücklauf\\u0009.bmp"},
        {"Farbe\x1b[31m.bmp", "Farbe\\u001b[31m.bmp"},
        {"Entf\x7f.bmp", "Entf\\u007f.bmp"},
        {"C1-\xC2\x85\xC2\x9B.bmp", "C1-\\u0085\\u009b.bmp"},
        {"Schräg\\u000a.bmp", "Schräg\\\\u000a.bmp"},
        {"Grüße \"x\" \xFF\xC2.bmp", "Grüße \"x\" \xFF\xC2.bmp"},
        {"Leerzeichen\xC2\xA0.bmp", "Leerzeichen\xC2\xA0.bmp"},
    };
    const std::string picture = BmpBytes(PatternPicture(10, 3));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shown);
        WriteBytes(path(row.name), picture);
        ASSERT_EQ(run({"check", path(row.name)}), kExitSuccess) << console.Errors;
        EXPECT_EQ(console.Output.rfind(path(row.shown) + ": ", 0), 0u) << console.Output;
        EXPECT_EQ(std::count(console.Output.begin(), console.Output.end(), '\n'), 1) << console.Output;
    }
}

TEST(CheckInOrderTest, APictureTooLargeForTheMemoryIsRefusedAndTheOthersAreChecked) {
    std::vector<PictureOutcome> outcomes(3);
    CheckInOrder(
        3,
        [](std::size_t index) {
            if (index == 1)
                throw std::bad_alloc();
            return CheckPicture(PatternPicture(8, 8));
        },
        [&](std::size_t index, const PictureOutcome& outcome) { outcomes[index] = outcome; });
    EXPECT_TRUE(outcomes[0].Check.has_value());
    EXPECT_EQ(outcomes[1].Refusal, "Für diesen Befehl reicht der Arbeitsspeicher nicht aus");
    EXPECT_TRUE(outcomes[2].Check.has_value());
}

TEST_F(CliCommandsTest, CapacityCountsOneCharacterPerThreePixels) {
    const struct {
        std::int32_t width, height;
        const char* expected;
    } cases[] = {{1, 1, "0\n"}, {2, 1, "0\n"}, {3, 1, "1\n"}, {7, 1, "2\n"}, {4, 3, "4\n"}, {100, 31, "1033\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ASSERT_EQ(run({"capacity", savePicture("p.bmp", PatternPicture(c.width, c.height))}), kExitSuccess);
        EXPECT_EQ(console.Output, c.expected);
    }
}

TEST_F(CliCommandsTest, EveryCorpusFileIsOpenedOrRefusedCleanly) {
    SKIP_WITHOUT_CORPUS("bmp");
    for (const CorpusFile& file : ReadCorpusCatalog()) {
        SCOPED_TRACE(file.Path);
        const int status = run({"capacity", file.Path});
        if (file.Expect == "open") {
            EXPECT_EQ(status, kExitSuccess) << console.Errors;
        } else if (file.Expect == "refuse-depth") {
            EXPECT_EQ(status, kExitRefused);
            EXPECT_EQ(console.Errors, std::string("pixtarn-cli: ") + kBitDepthTooLowMessage + "\n");
        } else if (file.Expect == "refuse-bad") {
            EXPECT_EQ(status, kExitRefused);
            EXPECT_EQ(console.Errors.rfind("pixtarn-cli: ", 0), 0u) << console.Errors;
        } else {
            EXPECT_TRUE(status == kExitSuccess || status == kExitRefused);
        }
    }
}

TEST_F(CliCommandsTest, StandardInputAndOutputStandForDash) {
    const TBitmap picture = PatternPicture(30, 20, TPixelFormat::pf32bit);
    WriteBytes(path("text"), "über stdin");

    ASSERT_EQ(runWithInput({"hide", "-", path("text"), "-"}, BmpBytes(picture)), kExitSuccess) << console.Errors;
    const std::string hiddenBmp = console.Output;
    EXPECT_TRUE(DecodeBytes(hiddenBmp).SamePixels(engineHidden(picture, std::string("über stdin") + '\0')));

    ASSERT_EQ(runWithInput({"reveal", "-"}, hiddenBmp), kExitSuccess);
    EXPECT_EQ(console.Output, "über stdin");
    ASSERT_EQ(runWithInput({"reveal", "-", "-"}, hiddenBmp), kExitSuccess);
    EXPECT_EQ(console.Output, "über stdin");

    ASSERT_EQ(runWithInput({"hide", savePicture("in.bmp", picture), "-", path("out.bmp")}, "Text von stdin"),
              kExitSuccess);
    EXPECT_TRUE(loadPicture("out.bmp").SamePixels(engineHidden(picture, std::string("Text von stdin") + '\0')));

    EXPECT_EQ(runWithInput({"hide", "-", "-", path("out.bmp")}, BmpBytes(picture)), kExitUsage);
    EXPECT_NE(console.Errors.find("nur einmal"), std::string::npos) << console.Errors;
}

TEST_F(CliCommandsTest, AFailedSaveLeavesTheOldFileWholeAndNoTemporaryFile) {
    const std::string input = savePicture("in.bmp", PatternPicture(64, 64));
    WriteBytes(path("text"), "Geheimnis");
    WriteBytes(path("out.bmp"), "old contents");
    AtomicFile::SimulateDiskFullAfter(100);
    const int status = run({"hide", input, path("text"), path("out.bmp")});
    AtomicFile::SimulateDiskFullAfter(std::nullopt);
    EXPECT_EQ(status, kExitRefused);
    EXPECT_NE(console.Errors.find("out.bmp"), std::string::npos) << console.Errors;
    EXPECT_EQ(ReadBytes(path("out.bmp")), "old contents");
    EXPECT_EQ(folder.Entries().size(), 3u);

    EXPECT_EQ(run({"hide", input, path("text"), path("kein/Ordner/out.bmp")}), kExitRefused);

    console = FakeConsole{};
    console.OutputFails = true;
    EXPECT_EQ(RunCli({"reveal", input}, console), kExitRefused);
    EXPECT_NE(console.Errors.find("Standardausgabe"), std::string::npos);
}

TEST_F(CliCommandsTest, AnErrorFromOutsideOurCodeEndsWithAGermanMessageInsteadOfEscaping) {
    const std::string input = savePicture("in.bmp", TBitmap(9, 3));
    console = FakeConsole{};
    console.OutputFailsInTheLibrary = true;
    EXPECT_EQ(RunCli({"reveal", input}, console), kExitRefused);
    EXPECT_EQ(console.Errors.rfind("pixtarn-cli: Unerwarteter Fehler: write failed", 0), 0u) << console.Errors;
    EXPECT_EQ(console.Output, "");

    // The standard library words an error number in English ("Resource temporarily unavailable").
    console = FakeConsole{};
    console.OutputFailsInTheSystem = true;
    EXPECT_EQ(RunCli({"reveal", input}, console), kExitRefused);
    EXPECT_EQ(console.Errors, "pixtarn-cli: Das System hat eine Anforderung des Programms abgelehnt: Vorübergehend "
                              "nicht verfügbar, bitte erneut versuchen.\n");
}

TEST_F(CliCommandsTest, KeyFilesLoseOneFinalLineBreakAndMustNotBeEmpty) {
    const std::string text = "Ein Text\r\nmit zwei Zeilen";
    WriteBytes(path("text"), text);
    const struct {
        const char* file;
        std::string key; // the key the engine must have been given; empty: refused
    } cases[] = {
        {"Schlüssel", "Schl\xFCssel"}, // UTF-8 from an editor becomes the typed key's code page 1252
        {"Schlüssel\n", "Schl\xFCssel"},
        {"Schl\xFCssel\r\n", "Schl\xFCssel"}, // not UTF-8: already code page 1252
        {"Schlüssel\n\n", "Schl\xFCssel\n"},
        {"\xE2\x82\xAC", "\x80"}, // the euro sign
        {"\n", ""},
        {"", ""},
        {"\r\n", ""},
        // A Windows editor's byte-order mark goes like the final line break.
        {"\xEF\xBB\xBFSchlüssel\r\n", "Schl\xFCssel"},
        {"\xEF\xBB\xBF", ""},
        {"\xEF\xBB\xBF\r\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.file)));
        WriteBytes(path("key"), c.file);
        const int status = run({"encrypt", "--key-file", path("key"), path("text"), path("out")});
        if (c.key.empty()) {
            EXPECT_EQ(status, kExitRefused);
            EXPECT_EQ(console.Errors, "pixtarn-cli: Der Schlüssel ist leer.\n");
            continue;
        }
        ASSERT_EQ(status, kExitSuccess) << console.Errors;
        std::string expected = text;
        KManage().EncryptText(expected, c.key);
        EXPECT_EQ(ReadBytes(path("out")), expected);
    }
}

TEST_F(CliCommandsTest, EdgesOfTheCommandLineAreRefusedOrHandled) {
    WriteBytes(path("text"), "Zeile eins\nZeile zwei");
    WriteBytes(path("key"), "Sommer");
    WriteBytes(path("e0"), "\xE0");
    WriteBytes(path("ff"), "\xFF");
    WriteBytes(path("omega"), "Gr\xC3\xBC\xC3\x9F \xCE\xA9");
    const std::string picture = savePicture("p.bmp", PatternPicture(30, 30));
    // Within the text limit as it is, twice as long once every LF has become CR LF.
    WriteBytes(path("breaks"), std::string(kMaxTextFileBytes / 2 + 1, '\n'));
    const std::string version = ReadBytes("/proc/version");
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string message; // part of standard error
        std::string input = {};
    } cases[] = {
        {"LF line breaks that do not decrypt back",
         {"encrypt", "--key-file", path("key"), path("text"), path("out")},
         kExitRefused,
         "1 Zeichen käme beim Entschlüsseln verändert zurück. Die Ursache sind Zeilenumbrüche ohne CR; --crlf"},
        {"a byte 0 in the encryption",
         {"encrypt", "--key-file", path("ff"), path("e0"), path("out")},
         kExitRefused,
         "Zeichen mit dem Code 0"},
        {"lossy allowed",
         {"encrypt", "--allow-lossy", "--key-file", path("ff"), path("e0"), path("out")},
         kExitSuccess,
         ""},
        {"uniform line breaks beyond the text limit",
         {"encrypt", "--crlf", "--key-file", path("key"), path("breaks"), path("long.out")},
         kExitRefused,
         "Mit einheitlichen Zeilenumbrüchen ist der Text 268435458 Byte lang; erlaubt sind höchstens 268435456"},
        {"help behind --", {"capacity", "--", "-h"}, kExitRefused, "„-h“"},
        {"help as an option's value", {"encrypt", "--key-file", "-h", path("text"), path("out")}, kExitRefused, "„-h“"},
        {"output over the key file",
         {"encrypt", "--key-file", path("key"), path("text"), path("key")},
         kExitUsage,
         "ist die Schlüsseldatei"},
        {"output over the text to hide",
         {"hide", picture, path("text"), path("text")},
         kExitUsage,
         "ist die Textdatei"},
        {"picture written back over itself", {"hide", picture, path("text"), picture}, kExitUsage, "ist das Bild"},
        {"a file the system reports as empty", {"hide", picture, "/proc/version", path("out.bmp")}, kExitSuccess, ""},
        {"negative size",
         {"random", "-1", "5", path("out.bmp")},
         kExitUsage,
         "„-1“ ist keine gültige Angabe für die Breite: Das muss eine Zahl von 1 bis 268435456 sein"},
        {"key character missing from code page 1252",
         {"encrypt", "--key-file", path("omega"), path("text"), path("out")},
         kExitRefused,
         "Zeichen, die es in Windows-1252 nicht gibt: Ω"},
        {"standard input that is no BMP",
         {"capacity", "-"},
         kExitRefused,
         "zu geringe Farbdichte",
         std::string(1 << 20, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runWithInput(c.args, c.input), c.status) << console.Errors;
        EXPECT_NE(console.Errors.find(c.message), std::string::npos) << console.Errors;
        EXPECT_EQ(console.Output, "");
    }
    EXPECT_EQ(ReadBytes(path("key")), "Sommer");
    EXPECT_EQ(ReadBytes(path("text")), "Zeile eins\nZeile zwei");
    EXPECT_FALSE(std::filesystem::exists(path("long.out")));
    ASSERT_EQ(run({"reveal", path("out.bmp")}), kExitSuccess);
    EXPECT_EQ(console.Output, version);
    EXPECT_FALSE(version.empty());
}

TEST_F(CliCommandsTest, EncryptThenDecryptGivesBackATextOfPrintableCharacters) {
    const std::string text = "Treffpunkt: Brücke, 22 Uhr!\r\nZweite Zeile ~ {} [] 0123456789";
    WriteBytes(path("text"), text);
    WriteBytes(path("key"), "Kennwort mit Leerzeichen\n");
    ASSERT_EQ(run({"encrypt", "--key-file=" + path("key"), path("text"), path("secret")}), kExitSuccess);
    EXPECT_NE(ReadBytes(path("secret")), text);
    ASSERT_EQ(run({"decrypt", path("secret"), "-", "--key-file", path("key")}), kExitSuccess) << console.Errors;
    EXPECT_EQ(console.Output, text);

    std::string expected = "a\r\nb";
    KManage().EncryptText(expected, "k");
    WriteBytes(path("lf"), "a\nb");
    WriteBytes(path("k"), "k");
    ASSERT_EQ(run({"encrypt", "--crlf", "--key-file", path("k"), path("lf"), "-"}), kExitSuccess);
    EXPECT_EQ(console.Output, expected);
}

TEST_F(CliCommandsTest, WithoutAKeyFileTheTerminalIsAskedAndItsUtf8BecomesTheWindowsCharacters) {
    WriteBytes(path("text"), "Hallo");
    const struct {
        std::optional<std::string> typed;
        int status;
        std::string key;
    } cases[] = {
        {"Schl\xC3\xBC\x73sel", kExitSuccess, "Schl\xFC\x73sel"}, // UTF-8 ü becomes byte 0xFC
        {"\xE2\x82\xAC", kExitSuccess, "\x80"},                   // the euro sign
        {"Schl\xFC\x73sel", kExitSuccess, "Schl\xFC\x73sel"},     // a terminal that already sends one byte
        {"", kExitRefused, ""},
        {std::nullopt, kExitUsage, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.typed));
        console = FakeConsole{};
        console.Secret = c.typed;
        EXPECT_EQ(RunCli({"encrypt", path("text"), path("out")}, console), c.status) << console.Errors;
        EXPECT_EQ(console.AskedPrompt, "Schlüssel: ");
        if (c.status != kExitSuccess)
            continue;
        std::string expected = "Hallo";
        KManage().EncryptText(expected, c.key);
        EXPECT_EQ(ReadBytes(path("out")), expected);
    }
}

std::string everyByteValue() {
    std::string text;
    for (int code = 0; code <= 255; ++code)
        text.push_back(static_cast<char>(code));
    return text + "\r\nEnde\r\n";
}

const std::string kSealBroken =
    "pixtarn-cli: Der Text konnte nicht entschlüsselt werden: falsche Passphrase oder veränderter Text.\n";

// The way a script would pass a sealed text on: seal to standard output, hide it, reveal it, unseal it.
TEST_F(CliCommandsTest, SealedTextsGoThroughAPictureAndUnsealToEveryByte) {
    sealing = SealSettings{}; // once with the program's own key derivation
    const std::string text = everyByteValue();
    WriteBytes(path("text"), text);
    WriteBytes(path("key"), "Kühle Brise über dem Hafen\n");
    const std::string picture = savePicture("carrier.bmp", PatternPicture(60, 40));
    ASSERT_EQ(run({"seal", "--key-file", path("key"), path("text"), "-"}), kExitSuccess) << console.Errors;
    const std::string sealed = console.Output;
    EXPECT_TRUE(sealed.starts_with("-----BEGIN PIXTARN-----\r\n"));
    // The key file's UTF-8 becomes code page 1252, as the window takes a typed passphrase.
    EXPECT_EQ(StrongCipher::Unseal(sealed, SecretBytes(std::string_view("K\xFChle Brise \xFC"
                                                                        "ber dem Hafen"))),
              text);
    ASSERT_EQ(runWithInput({"hide", picture, "-", path("hidden.bmp")}, sealed), kExitSuccess) << console.Errors;
    ASSERT_EQ(run({"reveal", path("hidden.bmp"), "-"}), kExitSuccess) << console.Errors;
    const std::string revealed = console.Output;
    EXPECT_EQ(revealed, sealed);
    ASSERT_EQ(runWithInput({"unseal", "--key-file", path("key"), "-", path("back")}, revealed), kExitSuccess)
        << console.Errors;
    EXPECT_EQ(ReadBytes(path("back")), text);
}

// Revealed in full, a sealed text carries the picture's leftover characters behind its END line.
TEST_F(CliCommandsTest, SealedTextsUnsealWithThePicturesLeftoverBytesBehindThem) {
    WriteBytes(path("text"), "Treffpunkt 7 Uhr");
    WriteBytes(path("key"), "richtig\r\n");
    const std::string picture = savePicture("carrier.bmp", PatternPicture(60, 40));
    ASSERT_EQ(run({"seal", "--key-file", path("key"), path("text"), path("sealed")}), kExitSuccess) << console.Errors;
    for (const std::vector<std::string>& hideOptions : {std::vector<std::string>{"--no-end-mark"}, {}}) {
        SCOPED_TRACE(hideOptions.empty() ? "with end mark" : "without end mark");
        std::vector<std::string> hide{"hide", picture, path("sealed"), path("hidden.bmp")};
        hide.insert(hide.end(), hideOptions.begin(), hideOptions.end());
        ASSERT_EQ(run(hide), kExitSuccess) << console.Errors;
        ASSERT_EQ(run({"reveal", path("hidden.bmp"), path("revealed"), "--all"}), kExitSuccess) << console.Errors;
        ASSERT_GT(ReadBytes(path("revealed")).size(), ReadBytes(path("sealed")).size());
        ASSERT_EQ(run({"unseal", "--key-file", path("key"), path("revealed"), path("back")}), kExitSuccess)
            << console.Errors;
        EXPECT_EQ(ReadBytes(path("back")), "Treffpunkt 7 Uhr");
    }
}

TEST_F(CliCommandsTest, UnsealRefusesWithStatusTwoAndWritesNothing) {
    const std::string sealed =
        StrongCipher::Seal("geheim", SecretBytes(std::string_view("richtig")), CheapSealSettings());
    std::string tampered = sealed;
    tampered[40] = tampered[40] == 'A' ? 'B' : 'A';
    const struct {
        const char* what;
        std::string input, key, errors;
    } cases[] = {
        {"wrong passphrase", sealed, "falsch", kSealBroken},
        {"altered text", tampered, "richtig", kSealBroken},
        {"END line missing", sealed.substr(0, sealed.rfind("-----END")), "richtig",
         "pixtarn-cli: Der verschlüsselte Block ist beschädigt oder unvollständig und kann nicht entschlüsselt "
         "werden.\n"},
        {"no sealed block", "ein gewöhnlicher Text", "richtig",
         "pixtarn-cli: Der Text enthält keinen sicher verschlüsselten Block (eine Zeile „-----BEGIN PIXTARN-----“ "
         "fehlt).\n"},
        {"empty passphrase", sealed, "\n", "pixtarn-cli: Die Passphrase ist leer.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(path("in"), c.input);
        WriteBytes(path("key"), c.key);
        WriteBytes(path("out"), "alter Inhalt");
        EXPECT_EQ(run({"unseal", "--key-file", path("key"), path("in"), path("out")}), kExitRefused);
        EXPECT_EQ(console.Errors, c.errors);
        EXPECT_EQ(ReadBytes(path("out")), "alter Inhalt");
        EXPECT_EQ(folder.Entries().size(), 3u);
    }
}

TEST_F(CliCommandsTest, WithoutAKeyFileSealAsksTwiceAndUnsealOnce) {
    WriteBytes(path("text"), "Hallo");
    console = FakeConsole{};
    console.Answers = {"Schl\xC3\xBCssel", "Schl\xC3\xBCsseX"};
    EXPECT_EQ(RunCli({"seal", path("text"), path("out")}, console, sealing), kExitRefused);
    EXPECT_EQ(console.Errors, "pixtarn-cli: Die beiden Eingaben der Passphrase stimmen nicht überein.\n");
    EXPECT_EQ(console.AskedPrompts, (std::vector<std::string>{"Passphrase: ", "Passphrase wiederholen: "}));
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"text"});

    console = FakeConsole{};
    console.Secret = "Schl\xC3\xBCssel";
    ASSERT_EQ(RunCli({"seal", path("text"), path("out")}, console, sealing), kExitSuccess) << console.Errors;
    EXPECT_EQ(console.AskedPrompts.size(), 2u);
    // The terminal's UTF-8 becomes code page 1252, as the window takes a typed passphrase.
    EXPECT_EQ(StrongCipher::Unseal(ReadBytes(path("out")), SecretBytes(std::string_view("Schl\xFCssel"))), "Hallo");
    EXPECT_EQ(console.Errors, "Hinweis: Eine Passphrase mit weniger als 10 Zeichen ist leicht zu erraten.\n");

    WriteBytes(path("cheap"),
               StrongCipher::Seal("Hallo", SecretBytes(std::string_view("Schl\xFCssel")), CheapSealSettings()));
    console = FakeConsole{};
    console.Secret = "Schl\xC3\xBCssel";
    ASSERT_EQ(RunCli({"unseal", path("cheap"), "-"}, console, sealing), kExitSuccess) << console.Errors;
    EXPECT_EQ(console.AskedPrompts, std::vector<std::string>{"Passphrase: "});
    EXPECT_EQ(console.Output, "Hallo");
}

// Stealth hiding through files: the text comes back byte for byte, from a PNG and a 32-bit BMP alike, and from a
// grey copy, which holds as much and stays grey.
TEST_F(CliCommandsTest, StealthTextsComeBackByteForByte) {
    const std::string text = everyByteValue();
    WriteBytes(path("text"), text);
    WriteBytes(path("key"), "Kühle Brise über dem Hafen\n");
    const std::string picture = savePicture("carrier.bmp", PatternPicture(200, 160, TPixelFormat::pf32bit));
    ASSERT_EQ(run({"grey", picture, path("grey.bmp")}), kExitSuccess) << console.Errors;
    for (const std::string& cover : {path("grey.bmp"), picture}) {
        const bool grey = cover != picture;
        ASSERT_EQ(run({"capacity", "--stealth", cover}), kExitSuccess) << console.Errors;
        EXPECT_EQ(console.Output, std::to_string(KManage::StealthCapacity(200, 160)) + "\n");
        for (const char* out : {"hidden.png", "hidden.bmp"}) {
            SCOPED_TRACE(cover + " into " + out);
            ASSERT_EQ(run({"hide", "--stealth", "--key-file", path("key"), cover, path("text"), path(out)}),
                      kExitSuccess)
                << console.Errors;
            EXPECT_EQ(console.Errors, "");
            EXPECT_EQ(IsGrey(LoadPictureFile(path(out)).Picture), grey);
            ASSERT_EQ(run({"reveal", "--stealth", "--key-file", path("key"), path(out)}), kExitSuccess)
                << console.Errors;
            EXPECT_EQ(console.Output, text);
        }
    }
    // The key file's UTF-8 becomes code page 1252, as the window takes a typed passphrase.
    const TBitmap hidden = loadPicture("hidden.bmp");
    EXPECT_EQ(hidden.PixelFormat(), TPixelFormat::pf32bit);
    EXPECT_EQ(KManage::RevealStealthText(hidden,
                                         SecretBytes(std::string_view("K\xFChle Brise \xFC"
                                                                      "ber dem Hafen")),
                                         sealing),
              text);
}

TEST_F(CliCommandsTest, StealthRefusalsWriteNothing) {
    const TBitmap cover = PatternPicture(100, 80);
    const std::string picture = savePicture("carrier.bmp", cover);
    WriteBytes(path("key"), "richtig");
    WriteBytes(path("text"), "Treffpunkt um acht");
    ASSERT_EQ(run({"hide", "--stealth", "--key-file", path("key"), picture, path("text"), path("hidden.bmp")}),
              kExitSuccess)
        << console.Errors;
    TBitmap changed = loadPicture("hidden.bmp");
    for (std::int32_t y = 0; y < changed.Height(); y += 2)
        changed.Row(y)[7] ^= 1u;
    savePicture("changed.bmp", changed);
    WriteBytes(path("wrong"), "falsch");
    const std::uint64_t capacity = KManage::StealthCapacity(100, 80);
    WriteBytes(path("long"), std::string(capacity + 1, 'x'));
    const std::string notFound = "pixtarn-cli: Das Bild enthält keinen unauffällig versteckten Text zu dieser "
                                 "Passphrase, oder es wurde verändert.\n";
    const struct {
        const char* What;
        std::vector<std::string> Args;
        int Status;
        std::string Errors;
    } cases[] = {
        {"wrong passphrase",
         {"reveal", "--stealth", "--key-file", path("wrong"), path("hidden.bmp"), path("out")},
         kExitRefused,
         notFound},
        {"changed picture",
         {"reveal", "--stealth", "--key-file", path("key"), path("changed.bmp"), path("out")},
         kExitRefused,
         notFound},
        {"picture without a text",
         {"reveal", "--stealth", "--key-file", path("key"), picture, path("out")},
         kExitRefused,
         notFound},
        {"text beyond the capacity",
         {"hide", "--stealth", "--key-file", path("key"), picture, path("long"), path("out")},
         kExitTextTooLong,
         "pixtarn-cli: Der Text ist zu lang für unauffälliges Verstecken: " + std::to_string(capacity + 1) +
             " Byte; das Bild fasst unauffällig höchstens " + std::to_string(capacity) +
             " Byte (0,1 Bit je Farbwert).\n"},
        {"never cut",
         {"hide", "--stealth", "--allow-cut", picture, path("long"), path("out")},
         kExitUsage,
         "pixtarn-cli: „--allow-cut“ gilt nicht mit „--stealth“.\nHilfe: pixtarn-cli --help\n"},
        {"key file without stealth",
         {"reveal", "--key-file", path("key"), picture, path("out")},
         kExitUsage,
         "pixtarn-cli: „--key-file“ gilt hier nur mit „--stealth“.\nHilfe: pixtarn-cli --help\n"},
        {"output over the key file",
         {"reveal", "--stealth", "--key-file", path("key"), path("hidden.bmp"), path("key")},
         kExitUsage,
         "pixtarn-cli: Die Ausgabedatei „" + path("key") +
             "“ ist die Schlüsseldatei; sie würde überschrieben.\nHilfe: pixtarn-cli --help\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(run(c.Args), c.Status);
        EXPECT_EQ(console.Errors, c.Errors);
        EXPECT_EQ(console.Output, "");
        EXPECT_FALSE(std::filesystem::exists(path("out")));
        EXPECT_EQ(ReadBytes(path("key")), "richtig");
    }
}

// Refusals that come before any passphrase is asked for: nothing is read from the terminal, nothing written.
TEST_F(CliCommandsTest, SealAndUnsealRefuseBeforeAskingForThePassphrase) {
    WriteBytes(path("text"), "ein gewöhnlicher Text");
    WriteBytes(path("sealed"),
               StrongCipher::Seal("geheim", SecretBytes(std::string_view("richtig")), CheapSealSettings()));
    WriteBytes(path("key"), "richtig");
    WriteBytes(path("out"), "alter Inhalt");
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string message; // part of standard error
    } cases[] = {
        {"seal onto its key file",
         {"seal", "--key-file", path("key"), path("text"), path("key")},
         kExitUsage,
         "ist die Schlüsseldatei"},
        {"unseal onto its key file",
         {"unseal", "--key-file", path("key"), path("sealed"), path("key")},
         kExitUsage,
         "ist die Schlüsseldatei"},
        {"unseal of a text without a sealed block",
         {"unseal", path("text"), path("out")},
         kExitRefused,
         "keinen sicher verschlüsselten Block"},
        {"unseal of a text without a sealed block, to standard output",
         {"unseal", path("text"), "-"},
         kExitRefused,
         "keinen sicher verschlüsselten Block"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        console = FakeConsole{};
        console.Secret = "richtig";
        EXPECT_EQ(RunCli(c.args, console, sealing), c.status);
        EXPECT_THAT(console.Errors, ::testing::HasSubstr(c.message));
        EXPECT_EQ(console.AskedPrompts, std::vector<std::string>{});
        EXPECT_EQ(console.Output, "");
        EXPECT_EQ(ReadBytes(path("key")), "richtig");
        EXPECT_EQ(ReadBytes(path("out")), "alter Inhalt");
        EXPECT_EQ(folder.Entries().size(), 4u);
    }
}

// The plain text and the passphrase of every command that encrypts or decrypts pass through buffers of the command
// line's own; none of them goes back to the heap unwiped.
TEST_F(CliCommandsTest, NoBufferLetGoOfStillHoldsThePlainTextOrThePassphrase) {
    const std::string text = "Klartext, der nach dem Befehl in keinem freigegebenen Speicher steht";
    const std::string passphrase = "Passphrase, die ebenso verschwindet";
    WriteBytes(path("text"), text);
    WriteBytes(path("key"), passphrase);
    WriteBytes(path("sealed"), StrongCipher::Seal(text, SecretBytes(std::string_view(passphrase)), sealing));
    std::string encrypted = text;
    KManage().EncryptText(encrypted, passphrase);
    WriteBytes(path("encrypted"), encrypted);
    const std::string picture = savePicture("carrier.bmp", PatternPicture(120, 110, TPixelFormat::pf24bit));
    ASSERT_EQ(run({"hide", "--stealth", "--key-file", path("key"), picture, path("text"), path("hidden.bmp")}),
              kExitSuccess)
        << console.Errors;
    const std::vector<std::string> commands[] = {
        {"seal", "--key-file", path("key"), path("text"), path("out")},
        {"unseal", "--key-file", path("key"), path("sealed"), path("out")},
        {"encrypt", "--key-file", path("key"), path("text"), path("out")},
        {"decrypt", "--key-file", path("key"), path("encrypted"), path("out")},
        {"hide", "--stealth", "--key-file", path("key"), picture, path("text"), path("out.bmp")},
        {"reveal", "--stealth", "--key-file", path("key"), path("hidden.bmp"), path("out")},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0] + (args[1] == "--stealth" ? " --stealth" : ""));
        console = FakeConsole{};
        AllocationProbe::WatchFreedBlocks(text, passphrase);
        const int status = RunCli(args, console, sealing);
        EXPECT_EQ(AllocationProbe::StopWatchingFreedBlocks(), 0);
        EXPECT_EQ(status, kExitSuccess) << console.Errors;
    }
}

// The hint counts characters as the passphrase is used, in code page 1252, not the bytes of its UTF-8.
TEST_F(CliCommandsTest, TheWeakPassphraseHintStopsAtTenCharacters) {
    const std::string hint = "Hinweis: Eine Passphrase mit weniger als 10 Zeichen ist leicht zu erraten.\n";
    const struct {
        const char* passphrase;
        bool hinted;
    } cases[] = {
        {"Sommerzeit", false}, {"Schl\xC3\xBCssel", true}, // nine characters in ten bytes
    };
    WriteBytes(path("text"), "Hallo");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.passphrase);
        WriteBytes(path("key"), c.passphrase);
        ASSERT_EQ(run({"seal", "--key-file", path("key"), path("text"), path("out")}), kExitSuccess) << console.Errors;
        EXPECT_EQ(console.Errors, c.hinted ? hint : "");
    }
}

// What grey wrote for a picture before it was read without its fourth byte: the whole picture read, then greyed
// by the engine into a new 24-bit picture, in the input's format with its colour chunks.
// Odd widths leave padding in the rows; 1001 x 300 spans several blocks of the reader; a row of 100001 pixels
// is larger than the writer's block and goes in pieces; 2 x 70000 puts many narrow rows into each block.
constexpr std::pair<std::int32_t, std::int32_t> kLayoutSizes[] = {{1, 1},      {5, 3},      {7, 2},
                                                                  {1001, 300}, {100001, 2}, {2, 70000}};

std::vector<std::string> CliCommandsTest::writeBmpLayouts() {
    std::vector<std::string> written;
    for (const auto& [width, height] : kLayoutSizes) {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        for (const Bmp32Layout& layout : Bmp32Layouts()) {
            const std::vector<std::uint8_t> bytes =
                Bmp32Bytes(PatternPicture(width, height, TPixelFormat::pf32bit), layout);
            written.push_back(path(layout.Name + " " + size + ".bmp"));
            WriteBytes(written.back(), std::string(bytes.begin(), bytes.end()));
        }
        written.push_back(savePicture(size + " 24.bmp", PatternPicture(width, height)));
    }
    return written;
}

std::string twoBufferGrey(const std::string& input) {
    const PictureFileContent content = LoadPictureFile(input, PngConversion::Convert);
    const TBitmap grey = EnginePicture([&](KManage& m) { m.GreyScale(&content.Picture); });
    const std::vector<std::uint8_t> bytes =
        content.Format == PictureFormat::Png ? EncodePng(grey, content.Chunks) : EncodeBmp(grey);
    return {bytes.begin(), bytes.end()};
}

void CliCommandsTest::expectGreyAsTheTwoBufferPathWrote(const std::vector<std::string>& inputs) {
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        std::string expected;
        try {
            expected = twoBufferGrey(input);
        } catch (const PixtarnError&) {
            EXPECT_EQ(run({"grey", input, path("grey"), "--convert"}), kExitRefused);
            continue;
        }
        ASSERT_EQ(run({"grey", input, path("grey"), "--convert"}), kExitSuccess) << console.Errors;
        EXPECT_TRUE(ReadBytes(path("grey")) == expected) << "written to a file";
        ASSERT_EQ(runWithInput({"grey", "-", "-", "--convert"}, ReadBytes(input)), kExitSuccess) << console.Errors;
        EXPECT_TRUE(console.Output == expected) << "from standard input to standard output";
    }
}

TEST_F(CliCommandsTest, GreyOfBmpPicturesIsByteForByteWhatTheTwoBufferPathWrote) {
    expectGreyAsTheTwoBufferPathWrote(writeBmpLayouts());
}

TEST_F(CliCommandsTest, GreyOfCorpusPicturesIsByteForByteWhatTheTwoBufferPathWrote) {
    SKIP_WITHOUT_CORPUS("bmp");
    SKIP_WITHOUT_CORPUS("png");
    std::vector<std::string> inputs;
    for (const CorpusFile& file : ReadCorpusCatalog())
        if (file.Expect == "open" && ReadDeclaredBitCount(file.Path) == 32)
            inputs.push_back(file.Path);
    for (const PngCorpusFile& file : ReadPngCorpusCatalog())
        if (file.Expect == "open" || file.Expect == "convert")
            inputs.push_back(file.Path);
    ASSERT_GT(inputs.size(), 200u);
    expectGreyAsTheTwoBufferPathWrote(inputs);
}

// A BMP hidden into a BMP goes a block of rows at a time from the input file; the file must be what hiding into
// the whole decoded picture and saving it writes, whatever the input's header, row order, depth and masks.
void CliCommandsTest::expectRowByRowHidingAsTheWholePicture(const std::vector<std::string>& inputs) {
    std::mt19937 rng(16);
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        const TBitmap picture = LoadPictureFile(input).Picture;
        const std::uint64_t capacity = KManage::Capacity(&picture);
        for (const std::uint64_t length : {capacity / 2, capacity + 7}) {
            std::string text(length, '\0');
            for (char& c : text)
                c = static_cast<char>(rng() % 255 + 1);
            WriteBytes(path("text"), text);
            if (length < capacity)
                text += '\0';
            const std::vector<std::uint8_t> expected = EncodeBmp(engineHidden(picture, text));
            ASSERT_EQ(run({"hide", input, path("text"), path("out.bmp"), "--allow-cut"}), kExitSuccess)
                << console.Errors;
            EXPECT_TRUE(ReadBytes(path("out.bmp")) == std::string(expected.begin(), expected.end())) << length;
        }
    }
}

TEST_F(CliCommandsTest, HidingRowByRowWritesWhatTheWholePictureGives) {
    expectRowByRowHidingAsTheWholePicture(writeBmpLayouts());
}

TEST_F(CliCommandsTest, HidingRowByRowIntoCorpusPicturesWritesWhatTheWholePictureGives) {
    SKIP_WITHOUT_CORPUS("bmp");
    std::vector<std::string> inputs;
    for (const CorpusFile& file : ReadCorpusCatalog())
        if (file.Expect == "open")
            inputs.push_back(file.Path);
    expectRowByRowHidingAsTheWholePicture(inputs);
}

TEST_F(CliCommandsTest, PictureToolsGiveWhatTheEngineGives) {
    const TBitmap source = PatternPicture(17, 9, TPixelFormat::pf32bit);
    ASSERT_EQ(run({"grey", savePicture("in.bmp", source), path("grey.bmp")}), kExitSuccess) << console.Errors;
    EXPECT_TRUE(loadPicture("grey.bmp").SamePixels(EnginePicture([&](KManage& m) { m.GreyScale(&source); })));

    ASSERT_EQ(run({"random", "23", "11", path("random.bmp"), "--seed", "4711"}), kExitSuccess) << console.Errors;
    RandomGenerator::Seed(4711);
    EXPECT_TRUE(loadPicture("random.bmp").SamePixels(EnginePicture([](KManage& m) { m.RandomPicture(23, 11); })));

    const struct {
        const char* from;
        const char* to;
        TColor fromValue, toValue;
    } gradients[] = {
        {"clRed", "clBlue", RGB(255, 0, 0), RGB(0, 0, 255)},
        {"#102030", "#FfEeDd", RGB(0x10, 0x20, 0x30), RGB(0xFF, 0xEE, 0xDD)},
        {"clBtnFace", "cl3DDkShadow", SystemColourReference(15), SystemColourReference(21)},
        {"clmoneygreen", "CLBLACK", RGB(192, 220, 192), RGB(0, 0, 0)},
    };
    // A BMP file is written a block of rows at a time: rows larger than a block in pieces, narrow ones many to one.
    for (const auto& [width, height] : {std::pair{40, 3}, {100001, 2}, {1, 5000}})
        for (const auto& g : gradients) {
            SCOPED_TRACE(std::string(g.from) + " " + g.to + " at " + std::to_string(width) + " x " +
                         std::to_string(height));
            ASSERT_EQ(run({"gradient", std::to_string(width), std::to_string(height), g.from, g.to, path("g.bmp")}),
                      kExitSuccess)
                << console.Errors;
            EXPECT_TRUE(loadPicture("g.bmp").SamePixels(EnginePicture([&](KManage& m) {
                m.ColourGradient(g.fromValue, g.toValue, TRect{0, 0, width, height});
            })));
        }
}

TEST_F(CliCommandsTest, WrongUseIsRefusedWithStatusOneAndAHint) {
    const std::string picture = savePicture("p.bmp", PatternPicture(4, 4));
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{}, "kein Befehl"},
        {{"verstecken"}, "Unbekannter Befehl „verstecken“"},
        {{"hide", picture, "t"}, "fehlen Angaben"},
        {{"capacity", picture, "zwei"}, "Zu viele Angaben"},
        {{"reveal", picture, "--alle"}, "„--alle“ gibt es für „reveal“ nicht"},
        {{"capacity", picture, "--all"}, "„--all“ gibt es für „capacity“ nicht"},
        {{"reveal", picture, "--all=ja"}, "nimmt keinen Wert"},
        {{"encrypt", "a", "b", "--key-file"}, "Hinter „--key-file“ fehlt der Wert"},
        {{"encrypt", "--key-file", "k", "--key-file", "k", "a", "b"}, "doppelt"},
        {{"reveal", picture, "--all", "--all"}, "Die Option „--all“ ist doppelt angegeben"},
        {{"hide", "--force", picture, "t", "o.bmp", "--force"}, "Die Option „--force“ ist doppelt angegeben"},
        {{"check", "--json", picture, "--convert", "--json"}, "Die Option „--json“ ist doppelt angegeben"},
        {{"random", "0", "5", "o.bmp"}, "„0“ ist keine gültige Angabe für die Breite"},
        {{"random", "5", "x", "o.bmp"}, "„x“ ist keine gültige Angabe für die Höhe"},
        {{"random", "5", "99999999999", "o.bmp"}, "für die Höhe"},
        {{"random", "268435457", "1", "o.bmp"}, "für die Breite"},
        {{"random", "99999999", "99999999", "o.bmp"}, "zu groß"},
        {{"random", "65536", "4097", "o.bmp"}, "zu groß"},
        {{"gradient", "99999999", "99999999", "clRed", "clBlue", "o.bmp"}, "zu groß"},
        {{"random", "5", "5", "o.bmp", "--seed", "-1"}, "für --seed"},
        {{"gradient", "0", "5", "clRed", "clBlue", "o.bmp"}, "für die Breite"},
        {{"gradient", "5", "5", "clRosa", "clBlue", "o.bmp"}, "Die Farbe „clRosa“ ist unbekannt"},
        {{"gradient", "5", "5", "clRed", "#12345", "o.bmp"}, "Die Farbe „#12345“ ist unbekannt"},
        {{"gradient", "5", "5", "clRed", "#12345G", "o.bmp"}, "unbekannt"},
        {{"--version", "hide"}, "allein"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(run(c.args), kExitUsage);
        EXPECT_EQ(console.Errors.rfind("pixtarn-cli: ", 0), 0u);
        EXPECT_NE(console.Errors.find(c.message), std::string::npos) << console.Errors;
        EXPECT_NE(console.Errors.find("pixtarn-cli --help"), std::string::npos);
        EXPECT_EQ(console.Output, "");
    }
}

// Help asked for anywhere an option may stand is given, whatever else the line holds, for every command alike.
TEST_F(CliCommandsTest, HelpAndVersionGoToStandardOutput) {
    std::vector<std::vector<std::string>> asked{{"--help"}, {"-h"}, {"--help", "hide", "x"}, {"verstecken", "-h"}};
    for (const CommandShape& shape : CliCommandShapes()) {
        const std::string name(shape.Name);
        asked.push_back({name, "--help"});
        asked.push_back({name, "eins", "zwei", "drei", "vier", "fünf", "sechs", "--gibts-nicht", "-h", "--json"});
    }
    for (const std::vector<std::string>& args : asked) {
        SCOPED_TRACE(::testing::PrintToString(args));
        ASSERT_EQ(run(args), kExitSuccess);
        EXPECT_EQ(console.Errors, "");
        EXPECT_NE(console.Output.find("pixtarn-cli hide BILD TEXTDATEI AUSBILD"), std::string::npos);
        for (const NamedColour& colour : ColourNames())
            EXPECT_NE(console.Output.find(" " + std::string(colour.Name)), std::string::npos) << colour.Name;
    }
    ASSERT_EQ(run({"--version"}), kExitSuccess);
    EXPECT_EQ(console.Output, "pixtarn-cli " + std::string(PIXTARN_VERSION) + "\n");
}

TEST_F(CliCommandsTest, LongRunsShowProgressOnlyOnATerminal) {
    const TBitmap large = PatternPicture(5001, 2000); // just over the threshold
    const TBitmap atThreshold = PatternPicture(5000, 2000);
    ASSERT_GT(std::uint64_t{5001} * 2000, kProgressMinimumPixels);
    ASSERT_EQ(std::uint64_t{5000} * 2000, kProgressMinimumPixels);
    const struct {
        const TBitmap* picture;
        bool terminal;
        bool shows;
    } cases[] = {{&large, true, true}, {&large, false, false}, {&atThreshold, true, false}};
    WriteBytes(path("text"), std::string(100'000, 'x'));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.picture->Width()) + (c.terminal ? " terminal" : " pipe"));
        const std::string bytes = BmpBytes(*c.picture);
        WriteBytes(path("in.bmp"), bytes);
        for (const std::vector<std::string>& args : {std::vector<std::string>{"reveal", "-"},
                                                     {"hide", "-", path("text"), "-"},
                                                     {"hide", path("in.bmp"), path("text"), path("out.bmp")}}) {
            console = FakeConsole{};
            console.Input = bytes;
            console.Terminal = c.terminal;
            ASSERT_EQ(RunCli(args, console), kExitSuccess) << console.Errors;
            if (!c.shows) {
                EXPECT_EQ(console.Errors, "");
                continue;
            }
            EXPECT_NE(console.Errors.find(" 0 %"), std::string::npos);
            EXPECT_NE(console.Errors.find(" 50 %"), std::string::npos);
            EXPECT_NE(console.Errors.find(" 100 %"), std::string::npos);
            EXPECT_EQ(console.Errors.find('\n'), std::string::npos);
            EXPECT_EQ(console.Errors.back(), '\r'); // the line is cleared at the end
        }
    }
}

} // namespace

using ::testing::HasSubstr;

TEST_F(CliCommandsTest, PngPicturesAreReadAndWrittenLikeBmpOnes) {
    const std::string text = "Grüße";
    for (const TPixelFormat format : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
        SCOPED_TRACE(static_cast<int>(format));
        TBitmap picture = PatternPicture(20, 9, format);
        picture.SetHasAlpha(format == TPixelFormat::pf32bit); // an RGBA PNG
        PngColourChunks chunks;
        chunks.Gamma = 45455;
        const std::vector<std::uint8_t> png = EncodePng(picture, chunks);
        WriteBytes(path("in.png"), std::string(png.begin(), png.end()));
        WriteBytes(path("text"), text);
        ASSERT_EQ(run({"hide", path("in.png"), path("text"), path("out.png")}), kExitSuccess) << console.Errors;
        const PngPicture made = LoadPngFile(path("out.png"));
        EXPECT_EQ(made.Chunks, chunks) << "colour chunks carried over";
        EXPECT_TRUE(made.Picture.SamePixels(engineHidden(picture, text + '\0')));
        ASSERT_EQ(run({"reveal", path("out.png")}), kExitSuccess) << console.Errors;
        EXPECT_EQ(console.Output, text);

        ASSERT_EQ(run({"convert", path("out.png"), path("back.bmp")}), kExitSuccess) << console.Errors;
        EXPECT_TRUE(loadPicture("back.bmp").SamePixels(made.Picture));
        ASSERT_EQ(run({"convert", path("back.bmp"), path("again.png")}), kExitSuccess) << console.Errors;
        EXPECT_TRUE(LoadPngFile(path("again.png")).Picture.SamePixels(made.Picture));

        ASSERT_EQ(run({"grey", path("out.png"), "-"}), kExitSuccess);
        EXPECT_TRUE(console.Output.starts_with("\x89PNG")) << "standard output keeps the input's format";
        ASSERT_EQ(run({"grey", path("out.png"), "-", "--format", "bmp"}), kExitSuccess);
        EXPECT_TRUE(console.Output.starts_with("BM"));
        ASSERT_EQ(runWithInput({"capacity", "-"}, ReadBytes(path("out.png"))), kExitSuccess);
        EXPECT_EQ(console.Output, std::to_string(HidingCodec::Capacity(picture)) + "\n");
    }
    for (const char* lossy : {"out.jpg", "out.JPEG", "out.webp", "out.gif"}) {
        SCOPED_TRACE(lossy);
        EXPECT_EQ(run({"convert", path("in.png"), path(lossy)}), kExitRefused);
        EXPECT_THAT(console.Errors, HasSubstr("zerstören so den versteckten Text"));
        EXPECT_FALSE(std::filesystem::exists(path(lossy)));
    }
}

// A plain 32-bit BMP: its fourth bytes are 0 and no alpha. As a PNG it must not turn invisible.
TEST_F(CliCommandsTest, APlain32BitBmpBecomesAnRgbPngWithTheSameColoursAndText) {
    TBitmap picture = PatternPicture(30, 20, TPixelFormat::pf32bit);
    for (std::int32_t y = 0; y < picture.Height(); ++y)
        for (std::int32_t x = 0; x < picture.Width(); ++x)
            picture.Row(y)[4 * x + 3] = 0;
    TBitmap colours = picture;
    colours.ConvertTo24Bit();
    const std::string bmp = savePicture("plain32.bmp", picture);
    WriteBytes(path("text"), "versteckt");
    const auto expectRgbPng = [&](const std::string& name, const TBitmap& expected) {
        const std::string bytes = ReadBytes(path(name));
        ASSERT_TRUE(bytes.starts_with("\x89PNG")) << name;
        EXPECT_EQ(bytes[25], 2) << name << ": colour type RGB";
        const PngPicture png = LoadPngFile(path(name));
        EXPECT_TRUE(png.Picture.SamePixels(expected)) << name;
    };
    ASSERT_EQ(run({"convert", bmp, path("converted.png")}), kExitSuccess) << console.Errors;
    expectRgbPng("converted.png", colours);
    ASSERT_EQ(run({"grey", bmp, path("grey.png")}), kExitSuccess) << console.Errors;
    expectRgbPng("grey.png", EnginePicture([&](KManage& m) { m.GreyScale(&colours); }));

    // The text survives both ways: hidden into a PNG, and hidden into a BMP that is then converted.
    ASSERT_EQ(run({"hide", bmp, path("text"), path("hidden.png")}), kExitSuccess) << console.Errors;
    TBitmap hiddenColours = engineHidden(picture, "versteckt" + std::string(1, '\0'));
    hiddenColours.ConvertTo24Bit();
    expectRgbPng("hidden.png", hiddenColours);
    ASSERT_EQ(run({"reveal", path("hidden.png")}), kExitSuccess) << console.Errors;
    EXPECT_EQ(console.Output, "versteckt");
    ASSERT_EQ(run({"hide", bmp, path("text"), path("hidden.bmp")}), kExitSuccess) << console.Errors;
    ASSERT_EQ(run({"convert", path("hidden.bmp"), path("hidden-converted.png")}), kExitSuccess) << console.Errors;
    expectRgbPng("hidden-converted.png", hiddenColours);
    ASSERT_EQ(run({"reveal", path("hidden-converted.png")}), kExitSuccess) << console.Errors;
    EXPECT_EQ(console.Output, "versteckt");
    ASSERT_EQ(run({"convert", path("hidden-converted.png"), path("back.bmp")}), kExitSuccess) << console.Errors;
    ASSERT_EQ(run({"reveal", path("back.bmp")}), kExitSuccess) << console.Errors;
    EXPECT_EQ(console.Output, "versteckt");

    // A picture with alpha keeps it through a BMP: the BMP declares it.
    TBitmap withAlpha = PatternPicture(30, 20, TPixelFormat::pf32bit);
    withAlpha.SetHasAlpha(true);
    const std::vector<std::uint8_t> rgba = EncodePng(withAlpha);
    WriteBytes(path("alpha.png"), std::string(rgba.begin(), rgba.end()));
    ASSERT_EQ(run({"convert", path("alpha.png"), path("alpha.bmp")}), kExitSuccess) << console.Errors;
    ASSERT_EQ(run({"convert", path("alpha.bmp"), path("alpha-again.png")}), kExitSuccess) << console.Errors;
    const PngPicture again = LoadPngFile(path("alpha-again.png"));
    EXPECT_TRUE(again.Picture.HasAlpha());
    EXPECT_TRUE(again.Picture.SamePixels(withAlpha));
}

// An output that is one of the inputs would destroy it; links and hard links lead to the same file.
TEST_F(CliCommandsTest, EveryCommandRefusesAnOutputThatIsOneOfItsInputs) {
    const std::string picture = savePicture("p.bmp", PatternPicture(30, 20));
    const std::string pictureBytes = ReadBytes(picture);
    WriteBytes(path("text"), "Text");
    WriteBytes(path("key"), "Schlüssel");
    std::filesystem::create_symlink(picture, path("link.bmp"));
    std::filesystem::create_hard_link(picture, path("hard.bmp"));
    std::filesystem::create_symlink(path("text"), path("textlink"));
    const struct {
        std::vector<std::string> args;
        const char* what;
    } cases[] = {
        {{"reveal", picture, picture}, "ist das Bild"},
        {{"reveal", picture, path("link.bmp"), "--all"}, "ist das Bild"},
        {{"reveal", path("link.bmp"), path("hard.bmp")}, "ist das Bild"},
        {{"hide", picture, path("text"), picture}, "ist das Bild"},
        {{"hide", picture, path("text"), path("textlink")}, "ist die Textdatei"},
        {{"hide", "--stealth", "--key-file", path("key"), picture, path("text"), path("key")},
         "ist die Schlüsseldatei"},
        {{"grey", picture, path("hard.bmp")}, "ist das Bild"},
        {{"convert", picture, path("link.bmp")}, "ist das Bild"},
        {{"encrypt", "--key-file", path("key"), path("text"), path("textlink")}, "ist die Eingabedatei"},
        {{"decrypt", "--key-file", path("key"), path("text"), path("text")}, "ist die Eingabedatei"},
        {{"seal", "--key-file", path("key"), path("text"), path("text")}, "ist die Eingabedatei"},
        {{"unseal", "--key-file", path("key"), path("text"), path("key")}, "ist die Schlüsseldatei"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(run(c.args), kExitUsage);
        EXPECT_THAT(console.Errors, HasSubstr(c.what));
        EXPECT_THAT(console.Errors, HasSubstr("sie würde überschrieben"));
        EXPECT_TRUE(console.AskedPrompts.empty()) << "refused before anything was asked";
        EXPECT_EQ(ReadBytes(picture), pictureBytes);
        EXPECT_EQ(ReadBytes(path("text")), "Text");
        EXPECT_EQ(ReadBytes(path("key")), "Schlüssel");
    }
}

// Found before the work, with the cause: nothing is read, asked or written first.
TEST_F(CliCommandsTest, OutputsThatCannotBeWrittenAreRefusedBeforeAnyWork) {
    const std::string picture = savePicture("p.bmp", PatternPicture(30, 20));
    WriteBytes(path("text"), "Text");
    WriteBytes(path("datei"), "keine Ordner");
    std::filesystem::create_directory(path("ordner"));
    const std::string longName = path(std::string(300, 'x') + ".bmp");
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"convert", picture, ""}, kExitUsage, "Der Name der Ausgabedatei ist leer"},
        {{"seal", path("text"), ""}, kExitUsage, "Der Name der Ausgabedatei ist leer"},
        {{"reveal", picture, ""}, kExitUsage, "Der Name der Ausgabedatei ist leer"},
        {{"random", "5", "5", longName},
         kExitRefused,
         "ist zu lang für das Dateisystem; erlaubt sind höchstens 255 Byte je Namensteil"},
        {{"seal", path("text"), path("fehlt/out")},
         kExitRefused,
         "Der Ordner „" + path("fehlt") + "“ ist nicht zugänglich"},
        {{"encrypt", path("text"), path("datei/out")}, kExitRefused, "„" + path("datei") + "“ ist kein Ordner"},
        {{"grey", picture, path("ordner")}, kExitRefused, "„" + path("ordner") + "“ ist ein Ordner"},
        {{"encrypt", "--key-file", "-", "-", path("out")},
         kExitUsage,
         "Die Standardeingabe („-“) kann nur einmal gelesen werden, soll hier aber die Schlüsseldatei und die "
         "Eingabedatei liefern"},
        {{"hide", "-", "-", path("out.bmp")}, kExitUsage, "soll hier aber das Bild und die Textdatei liefern"},
        {{"unseal", "--key-file", "-", "-", "-"}, kExitUsage, "kann nur einmal gelesen werden"},
        {{"hide", "-", "", path("out.bmp")}, kExitUsage, "Der Name für die Textdatei ist leer"},
        {{"seal", "--key-file=", "-", path("out")}, kExitUsage, "Der Name für die Schlüsseldatei ist leer"},
        {{"check", "-", ""}, kExitUsage, "Der Name für ein Bild ist leer"},
        {{"hide", "--stealth", "-", path("text"), path("out.gif")}, kExitRefused, "JPEG, WebP oder GIF"},
        {{"convert", "-", path("out.JPG")}, kExitRefused, "JPEG, WebP oder GIF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(runWithInput(c.args, BmpBytes(PatternPicture(4, 4))), c.status);
        EXPECT_THAT(console.Errors, HasSubstr(c.message));
        EXPECT_TRUE(console.AskedPrompts.empty());
        EXPECT_EQ(console.InputRead, false) << "standard input was not read";
        EXPECT_EQ(console.Output, "");
    }
    std::vector<std::string> entries = folder.Entries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"datei", "ordner", "p.bmp", "text"}));
}

// Replacing a file needs only its folder; a file its owner protected is kept unless --force is given.
TEST_F(CliCommandsTest, AWriteProtectedOutputIsReplacedOnlyWithForce) {
    const std::string picture = savePicture("p.bmp", PatternPicture(30, 20));
    WriteBytes(path("text"), "Text");
    WriteBytes(path("key"), "Schlüssel");
    const struct {
        std::vector<std::string> args;
        std::string output;
    } cases[] = {
        {{"convert", picture, path("out.png")}, path("out.png")},
        {{"reveal", picture, path("out.txt")}, path("out.txt")},
        {{"encrypt", "--key-file", path("key"), path("text"), path("out.txt")}, path("out.txt")},
        {{"random", "4", "4", path("out.bmp")}, path("out.bmp")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        WriteBytes(c.output, "alt");
        std::filesystem::permissions(c.output, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
        EXPECT_EQ(run(c.args), kExitRefused);
        EXPECT_THAT(console.Errors, HasSubstr("ist schreibgeschützt und wird nicht ersetzt; mit --force"));
        EXPECT_EQ(ReadBytes(c.output), "alt");
        std::vector<std::string> forced = c.args;
        forced.push_back("--force");
        EXPECT_EQ(run(forced), kExitSuccess) << console.Errors;
        EXPECT_NE(ReadBytes(c.output), "alt");
        EXPECT_EQ(std::filesystem::status(c.output).permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::group_read)
            << "the replaced file keeps its mode";
        std::filesystem::remove(c.output);
    }
}

// convert writes the other format than the one read wherever nothing else decides it.
TEST_F(CliCommandsTest, ConvertWritesTheOtherFormatUnlessTheNameOrFormatSaysOtherwise) {
    const std::string bmp = savePicture("p.bmp", PatternPicture(9, 5));
    const std::vector<std::uint8_t> pngBytes = EncodePng(PatternPicture(9, 5));
    WriteBytes(path("p.png"), std::string(pngBytes.begin(), pngBytes.end()));
    const struct {
        std::vector<std::string> args;
        const char* start;  // of what was written
        std::string output; // empty: standard output
    } cases[] = {
        {{"convert", bmp, path("ohne-endung")}, "\x89PNG", path("ohne-endung")},
        {{"convert", bmp, "-"}, "\x89PNG", ""},
        {{"convert", path("p.png"), path("ohne-endung2")}, "BM", path("ohne-endung2")},
        {{"convert", path("p.png"), "-"}, "BM", ""},
        {{"convert", bmp, path("name.tif")}, "\x89PNG", path("name.tif")},
        {{"convert", bmp, path("gleich.bmp")}, "BM", path("gleich.bmp")},
        {{"convert", bmp, "-", "--format", "bmp"}, "BM", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        ASSERT_EQ(run(c.args), kExitSuccess) << console.Errors;
        const std::string written = c.output.empty() ? console.Output : ReadBytes(c.output);
        EXPECT_TRUE(written.starts_with(c.start)) << written.substr(0, 4);
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(written.data()),
                                                  written.size());
        EXPECT_TRUE(
            (HasPngSignature(bytes) ? DecodePng(bytes).Picture : DecodeBmp(bytes)).SamePixels(PatternPicture(9, 5)));
    }
}

TEST_F(CliCommandsTest, PngsOfOtherKindsAreConvertedOnlyWhenAsked) {
    const std::string palette = std::string(PIXTARN_TEST_DATA) + "/png/pngsuite/basn3p08.png";
    EXPECT_EQ(run({"capacity", palette}), kExitRefused);
    EXPECT_THAT(console.Errors, HasSubstr("Palettenbild"));
    EXPECT_THAT(console.Errors, HasSubstr("--convert"));
    ASSERT_EQ(run({"capacity", palette, "--convert"}), kExitSuccess) << console.Errors;
    EXPECT_EQ(console.Output, std::to_string(32 * 32 / 3) + "\n");
    EXPECT_EQ(run({"convert", palette, path("x.png"), "--format", "gif"}), kExitUsage);
}
