#include "cli/CommandRun.h"

#include "cipher/PassphraseStrength.h"
#include "cipher/SecretBytes.h"
#include "cli/CliErrors.h"
#include "platform/AtomicFile.h"
#include "platform/PictureFile.h"
#include "platform/TextFile.h"

#include <map>
#include <optional>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

bool sameFile(const std::string& first, const std::string& second) {
    if (first == kStandardStream || second == kStandardStream)
        return false;
    struct stat a {
    }, b{};
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

struct NamedInput {
    std::string Name;
    std::string What;
};

std::vector<NamedInput> inputsOf(const FileRoles& roles, const CliArguments& args) {
    std::vector<NamedInput> inputs;
    if (const auto keyFile = args.Option("--key-file"))
        inputs.push_back({*keyFile, "die Schlüsseldatei"});
    for (const auto& [index, what] : roles.Inputs)
        if (index < args.Arguments.size())
            inputs.push_back({args.Arguments[index], what});
    if (roles.EveryArgumentIsAPicture)
        for (const std::string& name : args.Arguments)
            inputs.push_back({name, "ein Bild"});
    return inputs;
}

// Standard input and each pipe or FIFO, told apart by device and inode; nothing for a plain file. Standard input
// that is a pipe is that pipe, so /dev/stdin or /dev/fd/0 beside "-" is the same stream.
std::optional<std::pair<dev_t, ino_t>> streamOf(const std::string& name) {
    struct stat info {};
    if (name == kStandardStream) {
        if (::fstat(STDIN_FILENO, &info) == 0 && S_ISFIFO(info.st_mode))
            return std::pair{info.st_dev, info.st_ino};
        return std::pair<dev_t, ino_t>{0, 0};
    }
    if (::stat(name.c_str(), &info) != 0 || !S_ISFIFO(info.st_mode))
        return std::nullopt;
    return std::pair{info.st_dev, info.st_ino};
}

// A stream gives its bytes once: read for two inputs, the second would get nothing. One look at each input, so
// a check of thousands of pictures costs no more than reading their names.
void refuseStreamReadTwice(const std::vector<NamedInput>& inputs) {
    std::map<std::pair<dev_t, ino_t>, const NamedInput*> seen;
    for (const NamedInput& input : inputs) {
        const auto stream = streamOf(input.Name);
        if (!stream)
            continue;
        const auto [earlier, first] = seen.emplace(*stream, &input);
        if (first)
            continue;
        const std::string& earlierName = earlier->second->Name;
        std::string named = input.Name == kStandardStream ? "Die Standardeingabe („-“)" : "„" + input.Name + "“";
        if (earlierName != input.Name)
            named = "„" + earlierName + "“ und „" + input.Name + "“ sind derselbe Datenstrom; er";
        // Only check names one kind of input many times: its pictures.
        const std::string wanted = earlier->second->What == input.What ? std::string("zwei Bilder")
                                                                       : earlier->second->What + " und " + input.What;
        throw UsageError(named + " kann nur einmal gelesen werden, soll hier aber " + wanted + " liefern");
    }
}

void checkOutput(const std::string& output, const std::vector<NamedInput>& inputs, bool force, bool picture) {
    if (output.empty())
        throw UsageError("Der Name der Ausgabedatei ist leer");
    if (output == kStandardStream)
        return;
    // Writing over the file an input comes from would destroy it, also where the output is made from it.
    for (const NamedInput& input : inputs)
        if (sameFile(output, input.Name))
            throw UsageError("Die Ausgabedatei „" + output + "“ ist " + input.What + "; sie würde überschrieben");
    // A name such as x.jpg is refused when the picture is written; that is after the passphrase was asked for
    // and the work done. --format names the format outright, and then the name does not count.
    if (picture)
        SavingFormatOfName(output);
    CheckSaveTarget(output);
    if (!force && IsWriteProtected(output))
        throw PixtarnError("Die Datei „" + output +
                           "“ ist schreibgeschützt und wird nicht ersetzt; mit --force wird sie trotzdem ersetzt");
}

} // namespace

void CheckFilesBeforeWork(const FileRoles& roles, const CliArguments& args) {
    const std::vector<NamedInput> inputs = inputsOf(roles, args);
    for (const NamedInput& input : inputs)
        if (input.Name.empty())
            throw UsageError("Der Name für " + input.What + " ist leer");
    refuseStreamReadTwice(inputs);
    if (roles.Output && *roles.Output < args.Arguments.size())
        checkOutput(args.Arguments[*roles.Output], inputs, args.Has("--force"),
                    roles.OutputIsAPicture && !args.Option("--format"));
}

void WriteDeliveredPicture(KManage& manage, CliFiles& files, const std::string& name) {
    manage.FOnResult = [&files, name](const TBitmap* bitmap, const std::string&, bool) {
        files.WritePicture(*bitmap, name);
    };
}

SecretSource SecretSourceFor(const CommandRun& run) {
    ::prctl(PR_SET_DUMPABLE, 0);
    return SecretSource{run.Args.Option("--key-file"), run.Console, run.Files};
}

void WarnOfWeakPassphrase(const CommandRun& run, const SecretBytes& passphrase) {
    if (passphrase.size() < kWeakPassphraseBelow)
        run.Console.WriteError("Hinweis: Eine Passphrase mit weniger als " + std::to_string(kWeakPassphraseBelow) +
                               " Zeichen ist leicht zu erraten.\n");
}

void ApplyCrlfOption(const CommandRun& run, std::string& text) {
    if (!run.Args.Has("--crlf"))
        return;
    std::string uniform = NormaliseLineBreaks(text);
    WipeString(text);
    text = std::move(uniform);
}
