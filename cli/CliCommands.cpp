// pixtarn-cli's commands and their table: hiding, reading and checking pictures, and the one place every error ends.
#include "cli/CliCommands.h"

#include "analysis/PictureCheck.h"
#include "cipher/SecretBytes.h"
#include "cli/CheckInOrder.h"
#include "cli/CheckReport.h"
#include "cli/CipherCommands.h"
#include "cli/CliErrors.h"
#include "cli/CliHelp.h"
#include "cli/CommandRun.h"
#include "cli/PictureCommands.h"
#include "cli/ProgressLine.h"
#include "engine/UKManage.h"
#include "platform/BmpCodec.h"
#include "platform/ErrorMessage.h"
#include "platform/TBitmap.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <mutex>

namespace {

// Every message ends as a sentence, also where it closes with a parenthesis, a number in one or a system message.
std::string asSentence(std::string message) {
    if (!message.empty() && message.back() != '.' && message.back() != '!' && message.back() != '?')
        message += '.';
    return message;
}

bool wantsProgress(const CommandRun& run, std::int32_t width, std::int32_t height) {
    const auto pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    return pixels > kProgressMinimumPixels && run.Console.ErrorIsTerminal();
}

// Each engine report becomes one step; the reported value itself is ignored. The callback refers
// to progress, which therefore has to stay alive while the engine works.
void connectProgress(KManage& manage, ProgressLine& progress) {
    manage.SetShowProgress(progress.Active());
    manage.FOnProgress = [&progress](std::uint8_t) { progress.Step(); };
}

// Hiding reports after characters 9, 19, 29, ... that were written while more text follows.
std::uint64_t hidingReports(std::uint64_t length, std::uint64_t capacity) {
    // The last character that can be followed by a report: the text's final character does not
    // count, as nothing follows it, and a cut text ends at the capacity. An empty text is handled
    // apart because 0 - 1 would wrap to a huge number.
    const std::uint64_t last = std::min(capacity, length == 0 ? 0 : length - 1);
    // With 25 characters and ample capacity last is 24, giving (24 - 9) / 10 + 1 = 2 reports,
    // after 9 and 19. Below 9 the unsigned subtraction would wrap, hence the separate 0.
    return last < 9 ? 0 : (last - 9) / 10 + 1;
}

void checkFits(const CommandRun& run, std::uint64_t length, std::uint64_t capacity) {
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
std::string textToHide(const CommandRun& run, std::uint64_t capacity) {
    std::string text = run.Files.ReadText(run.Args.Arguments[1]);
    ApplyCrlfOption(run, text);
    checkFits(run, text.size(), capacity);
    // A byte 0 behind the text ends what reveal gives, as the window's text pane ends there.
    if (text.size() < capacity && !run.Args.Has("--no-end-mark"))
        text += '\0';
    return text;
}

// A BMP copied into a BMP needs no picture in memory: the rows go from the input through a small block into
// the output, a block at a time, and take their share of the text on the way.
void hideRowByRow(const CommandRun& run) {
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
                    [&](const RowPiece& piece, std::uint8_t* rows) {
                        input.ReadRows(piece, rows);
                        KManage::HideTextInRows(rows, stride, piece, height, format, text);
                        if (piece.X + piece.Columns < width)
                            return;
                        rowsDone += static_cast<std::uint64_t>(piece.Count);
                        for (const std::uint64_t due = reports * rowsDone / static_cast<std::uint64_t>(height);
                             reported < due; ++reported)
                            progress.Step();
                    });
    });
}

void hideText(const CommandRun& run) {
    if (run.Files.CopiesBmpRowByRow(run.Args.Arguments[0], run.Args.Arguments[2])) {
        hideRowByRow(run);
        return;
    }
    TBitmap picture = run.Files.ReadPictureFor(run.Args.Arguments[0], run.Args.Arguments[2], false);
    const std::uint64_t capacity = KManage::Capacity(&picture);
    std::string text = textToHide(run, capacity);
    KManage manage;
    ProgressLine progress(run.Console, "Text wird versteckt:", hidingReports(text.size(), capacity),
                          wantsProgress(run, picture.Width(), picture.Height()));
    connectProgress(manage, progress);
    WriteDeliveredPicture(manage, run.Files, run.Args.Arguments[2]);
    // The picture read is needed no more: the text goes into its own pixels.
    manage.TextToPicture(std::move(text), std::move(picture));
}

// Reading needs no picture of its own: the codec walks the file's rows where they lie.
void revealText(const CommandRun& run) {
    std::string text;
    run.Files.ReadPictureRows(run.Args.Arguments[0], [&run, &text](const PixelRows& rows) {
        ProgressLine progress(run.Console, "Text wird gelesen:", static_cast<std::uint64_t>(rows.Width),
                              wantsProgress(run, rows.Width, rows.Height));
        // A report per column costs a picture one row high more than its reading: none where nobody sees them.
        text = KManage::HiddenText(rows, progress.Active() ? std::function<void()>([&progress] { progress.Step(); })
                                                           : std::function<void()>());
    });
    if (!run.Args.Has("--all"))
        text.resize(std::min(text.find('\0'), text.size()));
    run.Files.WriteText(text, run.Args.Arguments.size() > 1 ? run.Args.Arguments[1] : std::string(kStandardStream));
}

void checkPictures(const CommandRun& run) {
    std::size_t refused = 0;
    const std::vector<std::string>& names = run.Args.Arguments;
    std::mutex streamReading;
    const auto check = [&](std::size_t index) {
        CheckResult result;
        if (!CliFiles::ReadsStream(names[index])) {
            run.Files.ReadPictureRows(names[index], [&result](const PixelRows& rows) { result = CheckPicture(rows); });
            return result;
        }
        TBitmap picture;
        {
            const std::lock_guard lock(streamReading);
            picture = run.Files.ReadPicture(names[index]);
        }
        return CheckPicture(picture);
    };
    CheckInOrder(names.size(), check, [&](std::size_t index, const PictureOutcome& outcome) {
        const std::string& name = names[index];
        if (outcome.Check) {
            run.Console.WriteOutput(run.Args.Has("--json") ? checkJsonLine(name, *outcome.Check)
                                                           : checkTextLine(name, *outcome.Check));
            return;
        }
        // Among many pictures each message must say which one it is about.
        const bool named = outcome.Refusal.find("„" + name + "“") != std::string::npos;
        run.Console.WriteError("pixtarn-cli: " + (named ? "" : name + ": ") + asSentence(outcome.Refusal) + "\n");
        ++refused;
    });
    if (refused > 0)
        throw PixtarnError(std::to_string(refused) + " von " + std::to_string(run.Args.Arguments.size()) +
                           (run.Args.Arguments.size() == 1 ? " Bild" : " Bildern") + " konnte" +
                           (refused == 1 ? "" : "n") + " nicht geprüft werden");
}

// ---- Stealth hiding ----

// Options of the plain layout mean nothing to a stealth text, which keeps its exact length and is never cut; a
// key file means nothing to the plain layout.
void checkStealthOptions(const CommandRun& run) {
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

void hideStealthText(const CommandRun& run) {
    const std::string& output = run.Args.Arguments[2];
    TBitmap picture = run.Files.ReadPicture(run.Args.Arguments[0]);
    std::string text = run.Files.ReadText(run.Args.Arguments[1]);
    const WipeOnExit textWiped(text);
    ApplyCrlfOption(run, text);
    // A text that cannot fit is refused before anyone is asked for a passphrase.
    try {
        KManage::CheckStealthFits(picture.Width(), picture.Height(), text.size());
    } catch (const PixtarnError& error) {
        throw TextTooLongError(error.what());
    }
    const SecretBytes passphrase = ReadPassphrase(SecretSourceFor(run), true);
    WarnOfWeakPassphrase(run, passphrase);
    ProgressLine progress(run.Console, "Text wird unauffällig versteckt:", 100,
                          wantsProgress(run, picture.Width(), picture.Height()));
    KManage::HideStealthText(picture, text, passphrase, run.Seal, stealthProgress(progress));
    run.Files.WritePicture(picture, output);
}

void revealStealthText(const CommandRun& run) {
    const std::string output = run.Args.Arguments.size() > 1 ? run.Args.Arguments[1] : std::string(kStandardStream);
    const TBitmap picture = run.Files.ReadPicture(run.Args.Arguments[0]);
    const SecretBytes passphrase = ReadPassphrase(SecretSourceFor(run), false);
    std::string text;
    {
        ProgressLine progress(run.Console, "Text wird unauffällig gelesen:", 100,
                              wantsProgress(run, picture.Width(), picture.Height()));
        text = KManage::RevealStealthText(picture, passphrase, run.Seal, stealthProgress(progress));
    }
    const WipeOnExit textWiped(text);
    run.Files.WriteText(text, output);
}

void hide(const CommandRun& run) {
    checkStealthOptions(run);
    (run.Args.Has("--stealth") ? hideStealthText : hideText)(run);
}

void reveal(const CommandRun& run) {
    checkStealthOptions(run);
    (run.Args.Has("--stealth") ? revealStealthText : revealText)(run);
}

void capacity(const CommandRun& run) {
    const BmpDimensions size = run.Files.ReadPictureDimensions(run.Args.Arguments[0]);
    const std::uint64_t characters = run.Args.Has("--stealth") ? KManage::StealthCapacity(size.Width, size.Height)
                                                               : KManage::Capacity(size.Width, size.Height);
    run.Console.WriteOutput(std::to_string(characters) + "\n");
}

struct Command {
    CommandShape Shape;
    void (*Action)(const CommandRun&);
    FileRoles Files;
};

const std::vector<Command>& commands() {
    static const char* const kPicture = "das Bild";
    static const char* const kInput = "die Eingabedatei";
    static const std::vector<Command> table{
        {{"hide",
          3,
          3,
          {"--stealth", "--allow-cut", "--crlf", "--no-end-mark", "--convert", "--force"},
          {"--key-file", "--format"}},
         hide,
         {{{0, kPicture}, {1, "die Textdatei"}}, false, 2, true}},
        {{"reveal", 1, 2, {"--stealth", "--all", "--convert", "--force"}, {"--key-file"}},
         reveal,
         {{{0, kPicture}}, false, 1}},
        {{"capacity", 1, 1, {"--stealth", "--convert"}, {}}, capacity, {{{0, kPicture}}, false, {}}},
        {{"check", 1, std::numeric_limits<std::size_t>::max(), {"--json", "--convert"}, {}},
         checkPictures,
         {{}, true, {}}},
        {{"encrypt", 2, 2, {"--crlf", "--allow-lossy", "--force"}, {"--key-file"}},
         EncryptCommand,
         {{{0, kInput}}, false, 1}},
        {{"decrypt", 2, 2, {"--force"}, {"--key-file"}}, DecryptCommand, {{{0, kInput}}, false, 1}},
        {{"seal", 2, 2, {"--force"}, {"--key-file"}}, SealCommand, {{{0, kInput}}, false, 1}},
        {{"unseal", 2, 2, {"--force"}, {"--key-file"}}, UnsealCommand, {{{0, kInput}}, false, 1}},
        {{"grey", 2, 2, {"--convert", "--force"}, {"--format"}}, GreyCommand, {{{0, kPicture}}, false, 1, true}},
        {{"random", 3, 3, {"--force"}, {"--seed", "--format"}}, RandomCommand, {{}, false, 2, true}},
        {{"gradient", 5, 5, {"--force"}, {"--format"}}, GradientCommand, {{}, false, 4, true}},
        {{"convert", 2, 2, {"--convert", "--force"}, {"--format"}}, ConvertCommand, {{{0, kPicture}}, false, 1, true}},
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
    const CommandRun run{args, console, files, seal};
    for (const Command& command : commands())
        if (command.Shape.Name == args.Command) {
            CheckFilesBeforeWork(command.Files, args);
            command.Action(run);
        }
}

// Copies the shapes without the actions, so the parser and the shell completion work from the same
// table that runs the commands.
std::vector<CommandShape> commandShapes() {
    std::vector<CommandShape> shapes;
    for (const Command& command : commands())
        shapes.push_back(command.Shape);
    return shapes;
}

int fail(CliConsole& console, const std::string& message, int status) {
    console.WriteError("pixtarn-cli: " + asSentence(message) + "\n");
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
