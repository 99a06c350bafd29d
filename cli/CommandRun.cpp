#include "cli/CommandRun.h"

#include "cipher/PassphraseStrength.h"
#include "cli/CliErrors.h"

#include <optional>
#include <sys/prctl.h>
#include <sys/stat.h>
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

} // namespace

void RefuseOutputOver(const std::string& output, const std::string& input, const std::string& what) {
    if (sameFile(output, input))
        throw UsageError("Die Ausgabedatei „" + output + "“ ist " + what + "; sie würde überschrieben");
}

void WriteDeliveredPicture(KManage& manage, CliFiles& files, const std::string& name) {
    manage.FOnResult = [&files, name](const TBitmap* bitmap, const std::string&, bool) {
        files.WritePicture(*bitmap, name);
    };
}

SecretSource SecretSourceFor(const CommandRun& run, const std::string& output) {
    std::optional<std::string> keyFile = run.Args.Option("--key-file");
    RefuseOutputOver(output, keyFile.value_or(std::string(kStandardStream)), "die Schlüsseldatei");
    ::prctl(PR_SET_DUMPABLE, 0);
    return SecretSource{std::move(keyFile), run.Console, run.Files};
}

void WarnOfWeakPassphrase(const CommandRun& run, const SecretBytes& passphrase) {
    if (passphrase.size() < kWeakPassphraseBelow)
        run.Console.WriteError("Hinweis: Eine Passphrase mit weniger als " + std::to_string(kWeakPassphraseBelow) +
                               " Zeichen ist leicht zu erraten.\n");
}
