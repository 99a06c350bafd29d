#include "cli/CliCommands.h"

#include "analysis/PictureCheck.h"
#include "cipher/PassphraseStrength.h"
#include "cipher/RoundTripCheck.h"
#include "cipher/SecretBytes.h"
#include "cli/CheckReport.h"
#include "cli/CliArguments.h"
#include "cli/CliErrors.h"
#include "cli/CliFiles.h"
#include "cli/CliHelp.h"
#include "cli/ProgressLine.h"
#include "cli/SecretReading.h"
#include "engine/UKManage.h"
#include "platform/BmpCodec.h"
#include "platform/ColourNames.h"
#include "platform/ErrorMessage.h"
#include "platform/RandomGenerator.h"
#include "platform/TBitmap.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <functional>
#include <limits>
#include <sys/prctl.h>
#include <sys/stat.h>

namespace {

template <typename Number>
Number parseNumber(const std::string& text, Number lowest, Number highest, const std::string& what) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < lowest || value > highest)
        throw UsageError("„" + text + "“ ist keine gültige Angabe für " + what + ": Das muss eine Zahl von " +
                         std::to_string(lowest) + " bis " + std::to_string(highest) + " sein");
    return value;
}

// A side can be as long as the pixel limit allows with the other side 1; the area is checked when both are known.
std::int32_t parseSide(const std::string& text, const std::string& what) {
    return parseNumber<std::int32_t>(text, 1, static_cast<std::int32_t>(kMaxPicturePixels), what);
}

// Width and height from the command line; an area beyond the limit is wrong use like any number out of range.
std::pair<std::int32_t, std::int32_t> parseSize(const std::string& width, const std::string& height) {
    const std::int32_t w = parseSide(width, "die Breite");
    const std::int32_t h = parseSide(height, "die Höhe");
    try {
        TBitmap::CheckSize(w, h);
    } catch (const PixtarnError& error) {
        throw UsageError(error.what());
    }
    return {w, h};
}

TColor parseColour(const std::string& text) {
    if (const auto named = FindColourName(text))
        return *named;
    const bool hexForm = text.size() == 7 && text.front() == '#' &&
                         std::all_of(text.begin() + 1, text.end(),
                                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
    if (!hexForm)
        throw UsageError("Die Farbe „" + text + "“ ist unbekannt; erlaubt sind #RRGGBB und die Namen aus --help");
    const unsigned value = static_cast<unsigned>(std::stoul(text.substr(1), nullptr, 16));
    return RGB(static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
               static_cast<std::uint8_t>(value));
}

struct Run {
    const CliArguments& Args;
    CliConsole& Console;
    CliFiles& Files;
    const SealSettings& Seal;
};

bool sameFile(const std::string& first, const std::string& second) {
    if (first == kStandardStream || second == kStandardStream)
        return false;
    struct stat a {
    }, b{};
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// Writing over the file another input comes from would destroy it; the input rewritten in place is fine.
void refuseOutputOver(const std::string& output, const std::string& input, const std::string& what) {
    if (sameFile(output, input))
        throw UsageError("Die Ausgabedatei „" + output + "“ ist " + what + "; sie würde überschrieben");
}

// The engine hands its picture over only during the callback, so it is written out right there.
void writeDeliveredPicture(KManage& manage, CliFiles& files, const std::string& name) {
    manage.FOnResult = [&files, name](const TBitmap* bitmap, const std::string&, bool) {
        files.WritePicture(*bitmap, name);
    };
}

bool wantsProgress(const Run& run, std::int32_t width, std::int32_t height) {
    const auto pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    return pixels > kProgressMinimumPixels && run.Console.ErrorIsTerminal();
}

void connectProgress(KManage& manage, ProgressLine& progress) {
    manage.SetShowProgress(progress.Active());
    manage.FOnProgress = [&progress](std::uint8_t) { progress.Step(); };
}

// Hiding reports after characters 9, 19, 29, ... that were written while more text follows.
std::uint64_t hidingReports(std::uint64_t length, std::uint64_t capacity) {
    const std::uint64_t last = std::min(capacity, length == 0 ? 0 : length - 1);
    return last < 9 ? 0 : (last - 9) / 10 + 1;
}

void checkFits(const Run& run, std::uint64_t length, std::uint64_t capacity) {
    if (length <= capacity)
        return;
    if (!run.Args.Has("--allow-cut"))
        throw TextTooLongError("Der Text ist mit " + std::to_string(length) +
                               " Zeichen zu lang für das Bild; es passen höchstens " + std::to_string(capacity) +
                               " Zeichen hinein (--allow-cut kürzt ihn)");
    run.Console.WriteError("Hinweis: Das Bild nimmt nur " + std::to_string(capacity) + " der " +
                           std::to_string(length) + " Zeichen auf; der Rest fehlt.\n");
}

// The text as it goes into a picture of this capacity, after the checks that may refuse it.
std::string textToHide(const Run& run, std::uint64_t capacity) {
    std::string text = run.Files.ReadText(run.Args.Arguments[1]);
    if (run.Args.Has("--crlf"))
        text = NormaliseLineBreaks(text);
    checkFits(run, text.size(), capacity);
    // A byte 0 behind the text ends what reveal gives, as the window's text pane ends there.
    if (text.size() < capacity && !run.Args.Has("--no-end-mark"))
        text += '\0';
    return text;
}

// A BMP copied into a BMP needs no picture in memory: the rows go from the input through a small block into
// the output, a block at a time, and take their share of the text on the way.
void hideRowByRow(const Run& run) {
    run.Files.ReadBmpRows(run.Args.Arguments[0], [&run](const BmpFileRows& input) {
        const std::int32_t width = input.Width();
        const std::int32_t height = input.Height();
        const TPixelFormat format = input.Format();
        const std::uint64_t capacity = KManage::Capacity(width, height);
        const std::string text = textToHide(run, capacity);
        const std::uint64_t reports = hidingReports(text.size(), capacity);
        ProgressLine progress(run.Console, "Text wird versteckt:", reports, wantsProgress(run, width, height));
        const std::size_t stride = TBitmap::StrideFor(width, format);
        std::uint64_t rowsDone = 0;
        std::uint64_t reported = 0;
        SaveBmpRows(run.Args.Arguments[2], width, height, format, input.HasAlpha(),
                    [&](std::int32_t y, std::int32_t count, std::uint8_t* rows) {
                        input.ReadRows(y, count, rows);
                        for (std::int32_t i = 0; i < count; ++i, rows += stride)
                            KManage::HideTextInRow(rows, y - i, width, height, format, text);
                        rowsDone += static_cast<std::uint64_t>(count);
                        for (const std::uint64_t due = reports * rowsDone / static_cast<std::uint64_t>(height);
                             reported < due; ++reported)
                            progress.Step();
                    });
    });
}

void hideText(const Run& run) {
    refuseOutputOver(run.Args.Arguments[2], run.Args.Arguments[1], "die Textdatei");
    if (run.Files.CopiesBmpRowByRow(run.Args.Arguments[0], run.Args.Arguments[2])) {
        hideRowByRow(run);
        return;
    }
    TBitmap picture = run.Files.ReadPicture(run.Args.Arguments[0]);
    const std::uint64_t capacity = KManage::Capacity(&picture);
    std::string text = textToHide(run, capacity);
    KManage manage;
    ProgressLine progress(run.Console, "Text wird versteckt:", hidingReports(text.size(), capacity),
                          wantsProgress(run, picture.Width(), picture.Height()));
    connectProgress(manage, progress);
    writeDeliveredPicture(manage, run.Files, run.Args.Arguments[2]);
    // The picture read is needed no more: the text goes into its own pixels.
    manage.TextToPicture(std::move(text), std::move(picture));
}

// Reading needs no picture of its own: the codec walks the file's rows where they lie.
void revealText(const Run& run) {
    std::string text;
    run.Files.ReadPictureRows(run.Args.Arguments[0], [&run, &text](const PixelRows& rows) {
        ProgressLine progress(run.Console, "Text wird gelesen:", static_cast<std::uint64_t>(rows.Width),
                              wantsProgress(run, rows.Width, rows.Height));
        text = KManage::HiddenText(rows, [&progress] { progress.Step(); });
    });
    if (!run.Args.Has("--all"))
        text.resize(std::min(text.find('\0'), text.size()));
    run.Files.WriteText(text, run.Args.Arguments.size() > 1 ? run.Args.Arguments[1] : std::string(kStandardStream));
}

void printCapacity(const Run& run) {
    const BmpDimensions size = run.Files.ReadPictureDimensions(run.Args.Arguments[0]);
    run.Console.WriteOutput(std::to_string(KManage::Capacity(size.Width, size.Height)) + "\n");
}

void checkPictures(const Run& run) {
    std::size_t refused = 0;
    for (const std::string& name : run.Args.Arguments) {
        try {
            const CheckResult check = CheckPicture(run.Files.ReadPicture(name));
            run.Console.WriteOutput(run.Args.Has("--json") ? checkJsonLine(name, check) : checkTextLine(name, check));
        } catch (const UsageError&) {
            throw;
        } catch (const PixtarnError& error) {
            // Among many pictures each message must say which one it is about.
            const std::string message = error.what();
            const bool named = message.find(name) != std::string::npos;
            run.Console.WriteError("pixtarn-cli: " + (named ? "" : name + ": ") + WithFullStop(message) + "\n");
            ++refused;
        }
    }
    if (refused > 0)
        throw PixtarnError(std::to_string(refused) + " von " + std::to_string(run.Args.Arguments.size()) +
                           (run.Args.Arguments.size() == 1 ? " Bild" : " Bildern") + " konnte" +
                           (refused == 1 ? "" : "n") + " nicht geprüft werden");
}

// The window's warning, as a refusal: the command line cannot ask back.
void refuseLossyEncryption(const Run& run, const std::string& text, const std::string& key) {
    if (run.Args.Has("--allow-lossy"))
        return;
    const RoundTripCheck check = KManage::CheckRoundTrip(text, key);
    if (check.Exact())
        return;
    std::string problem;
    for (const std::string& reason : LossyEncryptionReasons(check, CipherSetting::CommandLine))
        problem += (problem.empty() ? "" : " ") + reason;
    const std::string uniform = NormaliseLineBreaks(text);
    if (uniform != text && KManage::CheckRoundTrip(uniform, key).ChangedCharacters == 0)
        problem += " Die Ursache sind Zeilenumbrüche ohne CR; --crlf macht sie einheitlich und vermeidet das.";
    throw PixtarnError(problem + " Mit --allow-lossy wird trotzdem verschlüsselt");
}

// Where the key or passphrase comes from. The output may not overwrite the key file, and nothing of the secret
// may end up in a core dump.
SecretSource secretSource(const Run& run, const std::string& output) {
    std::optional<std::string> keyFile = run.Args.Option("--key-file");
    refuseOutputOver(output, keyFile.value_or(std::string(kStandardStream)), "die Schlüsseldatei");
    ::prctl(PR_SET_DUMPABLE, 0);
    return SecretSource{std::move(keyFile), run.Console, run.Files};
}

SecretSource secretSource(const Run& run) {
    return secretSource(run, run.Args.Arguments[1]);
}

void warnOfWeakPassphrase(const Run& run, const SecretBytes& passphrase) {
    if (passphrase.size() < kWeakPassphraseBelow)
        run.Console.WriteError("Hinweis: Eine Passphrase mit weniger als " + std::to_string(kWeakPassphraseBelow) +
                               " Zeichen ist leicht zu erraten.\n");
}

void sealText(const Run& run) {
    const std::string text = run.Files.ReadText(run.Args.Arguments[0]);
    const SecretBytes passphrase = ReadPassphrase(secretSource(run), true);
    warnOfWeakPassphrase(run, passphrase);
    run.Files.WriteText(KManage::SealText(text, passphrase, run.Seal), run.Args.Arguments[1]);
}

void unsealText(const Run& run) {
    const std::string text = run.Files.ReadText(run.Args.Arguments[0]);
    // A text without a sealed block is refused before anyone is asked for a passphrase.
    KManage::CheckSealedText(text);
    const SecretBytes passphrase = ReadPassphrase(secretSource(run), false);
    run.Files.WriteText(KManage::UnsealText(text, passphrase, run.Seal), run.Args.Arguments[1]);
}

void cipher(const Run& run, bool encrypting) {
    const SecretSource keySource = secretSource(run);
    std::string text = run.Files.ReadText(run.Args.Arguments[0]);
    if (run.Args.Has("--crlf")) {
        text = NormaliseLineBreaks(text);
        if (text.size() > kMaxTextFileBytes)
            throw PixtarnError("Mit einheitlichen Zeilenumbrüchen ist der Text " + std::to_string(text.size()) +
                               " Byte lang; erlaubt sind höchstens " + std::to_string(kMaxTextFileBytes) + " Byte");
    }
    std::string key = ReadKey(keySource);
    const WipeOnExit keyWiped(key);
    KManage manage;
    if (encrypting) {
        refuseLossyEncryption(run, text, key);
        manage.EncryptText(text, key);
    } else {
        manage.DecryptText(text, key);
    }
    run.Files.WriteText(text, run.Args.Arguments[1]);
}

void encryptText(const Run& run) {
    cipher(run, true);
}
void decryptText(const Run& run) {
    cipher(run, false);
}

void makeGrey(const Run& run) {
    KManage manage;
    writeDeliveredPicture(manage, run.Files, run.Args.Arguments[1]);
    // Grey levels come from blue, green and red alone, so the picture is read without its fourth byte and
    // greyed in its own pixels: one buffer the size of the output.
    manage.GreyScale(run.Files.ReadPicture(run.Args.Arguments[0], FourthByte::Drop));
}

void makeRandom(const Run& run) {
    const auto [width, height] = parseSize(run.Args.Arguments[0], run.Args.Arguments[1]);
    if (const auto seed = run.Args.Option("--seed"))
        RandomGenerator::Seed(
            parseNumber<std::uint64_t>(*seed, 0, std::numeric_limits<std::uint64_t>::max(), "--seed"));
    else
        RandomGenerator::Randomize();
    KManage manage;
    writeDeliveredPicture(manage, run.Files, run.Args.Arguments[2]);
    manage.RandomPicture(width, height);
}

void makeGradient(const Run& run) {
    const auto [width, height] = parseSize(run.Args.Arguments[0], run.Args.Arguments[1]);
    const TColor from = parseColour(run.Args.Arguments[2]);
    const TColor to = parseColour(run.Args.Arguments[3]);
    KManage manage;
    writeDeliveredPicture(manage, run.Files, run.Args.Arguments[4]);
    manage.ColourGradient(from, to, TRect{0, 0, width, height});
}

void convertPicture(const Run& run) {
    run.Files.WritePicture(run.Files.ReadPicture(run.Args.Arguments[0]), run.Args.Arguments[1]);
}

// ---- Stealth hiding ----

// Options of the plain layout mean nothing to a stealth text, which keeps its exact length and is never cut; a
// key file means nothing to the plain layout.
void checkStealthOptions(const Run& run) {
    const bool stealth = run.Args.Has("--stealth");
    if (!stealth && run.Args.Option("--key-file"))
        throw UsageError("„--key-file“ gilt hier nur mit „--stealth“");
    if (stealth)
        for (const char* layoutOnly : {"--allow-cut", "--no-end-mark", "--all"})
            if (run.Args.Has(layoutOnly))
                throw UsageError("„" + std::string(layoutOnly) + "“ gilt nicht mit „--stealth“");
}

// The engine's percentages as steps of the progress line.
KManage::StealthProgress stealthProgress(ProgressLine& line) {
    return [&line, shown = 0](int percent) mutable {
        for (; shown < percent; ++shown)
            line.Step();
    };
}

void hideStealthText(const Run& run) {
    const std::string& output = run.Args.Arguments[2];
    refuseOutputOver(output, run.Args.Arguments[1], "die Textdatei");
    TBitmap picture = run.Files.ReadPicture(run.Args.Arguments[0]);
    std::string text = run.Files.ReadText(run.Args.Arguments[1]);
    if (run.Args.Has("--crlf"))
        text = NormaliseLineBreaks(text);
    // A text that cannot fit is refused before anyone is asked for a passphrase.
    try {
        KManage::CheckStealthFits(picture.Width(), picture.Height(), text.size());
    } catch (const PixtarnError& error) {
        throw TextTooLongError(error.what());
    }
    const SecretBytes passphrase = ReadPassphrase(secretSource(run, output), true);
    warnOfWeakPassphrase(run, passphrase);
    ProgressLine progress(run.Console, "Text wird unauffällig versteckt:", 100,
                          wantsProgress(run, picture.Width(), picture.Height()));
    KManage::HideStealthText(picture, text, passphrase, run.Seal, stealthProgress(progress));
    run.Files.WritePicture(picture, output);
}

void revealStealthText(const Run& run) {
    const std::string output = run.Args.Arguments.size() > 1 ? run.Args.Arguments[1] : std::string(kStandardStream);
    const TBitmap picture = run.Files.ReadPicture(run.Args.Arguments[0]);
    const SecretBytes passphrase = ReadPassphrase(secretSource(run, output), false);
    std::string text;
    {
        ProgressLine progress(run.Console, "Text wird unauffällig gelesen:", 100,
                              wantsProgress(run, picture.Width(), picture.Height()));
        text = KManage::RevealStealthText(picture, passphrase, run.Seal, stealthProgress(progress));
    }
    const WipeOnExit textWiped(text);
    run.Files.WriteText(text, output);
}

void hide(const Run& run) {
    checkStealthOptions(run);
    (run.Args.Has("--stealth") ? hideStealthText : hideText)(run);
}

void reveal(const Run& run) {
    checkStealthOptions(run);
    (run.Args.Has("--stealth") ? revealStealthText : revealText)(run);
}

void capacity(const Run& run) {
    if (!run.Args.Has("--stealth")) {
        printCapacity(run);
        return;
    }
    const BmpDimensions size = run.Files.ReadPictureDimensions(run.Args.Arguments[0]);
    run.Console.WriteOutput(std::to_string(KManage::StealthCapacity(size.Width, size.Height)) + "\n");
}

struct Command {
    CommandShape Shape;
    void (*Action)(const Run&);
};

const std::vector<Command>& commands() {
    static const std::vector<Command> table{
        {{"hide",
          3,
          3,
          {"--stealth", "--allow-cut", "--crlf", "--no-end-mark", "--convert"},
          {"--key-file", "--format"}},
         hide},
        {{"reveal", 1, 2, {"--stealth", "--all", "--convert"}, {"--key-file"}}, reveal},
        {{"capacity", 1, 1, {"--stealth", "--convert"}, {}}, capacity},
        {{"check", 1, std::numeric_limits<std::size_t>::max(), {"--json", "--convert"}, {}}, checkPictures},
        {{"encrypt", 2, 2, {"--crlf", "--allow-lossy"}, {"--key-file"}}, encryptText},
        {{"decrypt", 2, 2, {}, {"--key-file"}}, decryptText},
        {{"seal", 2, 2, {}, {"--key-file"}}, sealText},
        {{"unseal", 2, 2, {}, {"--key-file"}}, unsealText},
        {{"grey", 2, 2, {"--convert"}, {"--format"}}, makeGrey},
        {{"random", 3, 3, {}, {"--seed", "--format"}}, makeRandom},
        {{"gradient", 5, 5, {}, {"--format"}}, makeGradient},
        {{"convert", 2, 2, {"--convert"}, {"--format"}}, convertPicture},
    };
    return table;
}

void runCommand(const CliArguments& args, CliConsole& console, const SealSettings& seal) {
    if (args.Command == "help") {
        console.WriteOutput(CliHelpText());
        return;
    }
    if (args.Command == "version") {
        console.WriteOutput("pixtarn-cli " PIXTARN_VERSION "\n");
        return;
    }
    CliFiles files(console);
    files.UsePictureOptions(args.Has("--convert"), args.Option("--format").value_or(""));
    const Run run{args, console, files, seal};
    for (const Command& command : commands())
        if (command.Shape.Name == args.Command)
            command.Action(run);
}

std::vector<CommandShape> commandShapes() {
    std::vector<CommandShape> shapes;
    for (const Command& command : commands())
        shapes.push_back(command.Shape);
    return shapes;
}

int fail(CliConsole& console, const std::string& message, int status) {
    console.WriteError("pixtarn-cli: " + WithFullStop(message) + "\n");
    if (status == kExitUsage)
        console.WriteError("Hilfe: pixtarn-cli --help\n");
    return status;
}

} // namespace

std::vector<CommandShape> CliCommandShapes() {
    return commandShapes();
}

int RunCli(const std::vector<std::string>& args, CliConsole& console, const SealSettings& seal) {
    try {
        runCommand(ParseArguments(args, commandShapes()), console, seal);
        return kExitSuccess;
    } catch (const UsageError& error) {
        return fail(console, error.what(), kExitUsage);
    } catch (const TextTooLongError& error) {
        return fail(console, error.what(), kExitTextTooLong);
    } catch (...) {
        const CaughtError error = CurrentError();
        // A library's text may be English, so the German line says what happened.
        return fail(console, error.Kind == ErrorKind::Foreign ? "Unerwarteter Fehler: " + error.Message : error.Message,
                    kExitRefused);
    }
}
