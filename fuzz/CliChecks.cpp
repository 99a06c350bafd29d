#include "fuzz/CliChecks.h"

#include "cli/CliCommands.h"
#include "fuzz/FuzzCheck.h"
#include "platform/Cp1252Reading.h"
#include "platform/PixtarnError.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class FuzzConsole : public CliConsole {
public:
    explicit FuzzConsole(std::string input) : FInput(std::move(input)) {}

    std::string ReadInput(std::uint64_t maxBytes, std::size_t headBytes, const HeadCheck& checkHead) override {
        if (checkHead)
            checkHead(std::string_view(FInput).substr(0, headBytes));
        if (FInput.size() > maxBytes)
            throw PixtarnError("Die Standardeingabe ist zu groß");
        return FInput;
    }
    void WriteOutput(std::string_view bytes) override { Output.append(bytes); }
    void WriteError(std::string_view text) override { Errors.append(text); }
    bool ErrorIsTerminal() const override { return false; }
    std::optional<std::string> AskSecret(std::string_view) override { return "Schlüssel"; }

    std::string Output;
    std::string Errors;

private:
    std::string FInput;
};

// The runs write where their arguments say, so they get a folder of their own as working folder and only
// plain names in it: as root, a fuzzed path could otherwise name any file of the system.
class WorkingFolder {
public:
    WorkingFolder() : FOld(fs::current_path()) {
        std::string pattern =
            (fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp") + std::string("/pixtarn-fuzz-cli-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr || ::chdir(pattern.c_str()) != 0)
            std::abort();
        FPath = pattern;
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;
    ~WorkingFolder() {
        std::error_code ignored;
        fs::current_path(FOld, ignored);
        fs::remove_all(FPath, ignored);
    }
    const fs::path& Path() const { return FPath; }

private:
    fs::path FOld;
    fs::path FPath;
};

const fs::path& scratchFolder() {
    static const WorkingFolder folder;
    return folder.Path();
}

bool safeArgument(std::string_view argument) {
    if (argument.empty() || argument == "." || argument == "..")
        return false;
    // Plain printable names only, and no number big enough to make a picture that takes long.
    const bool printable =
        std::all_of(argument.begin(), argument.end(), [](char c) { return c >= 0x20 && c < 0x7f && c != '/'; });
    const auto digits =
        std::search_n(argument.begin(), argument.end(), 4, 0, [](char c, int) { return c >= '0' && c <= '9'; });
    return printable && digits == argument.end();
}

// The least key derivation and limits as low: the program's own would take hundreds of MiB for each run of seal,
// unseal and stealth hiding.
SealSettings cheapSealing() {
    SealSettings settings;
    settings.OpsLimit = 1;
    settings.MemLimitKiB = 8;
    settings.MaxOpsLimit = 2;
    settings.MaxMemLimitKiB = 64;
    return settings;
}

std::map<std::string, std::string> folderContent() {
    std::map<std::string, std::string> content;
    for (const auto& entry : fs::directory_iterator(scratchFolder())) {
        std::string bytes;
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        content[entry.path().filename().string()] = bytes;
    }
    return content;
}

// Beside the data files and the key file: a link to a, a write-protected copy and a folder, for the checks of
// outputs that are inputs, that may not be written or cannot be files.
void resetFolder(const std::string& data) {
    for (const auto& entry : fs::directory_iterator(scratchFolder()))
        fs::remove_all(entry.path());
    for (const char* name : {"a", "t", "r"})
        std::ofstream(scratchFolder() / name, std::ios::binary) << data;
    std::ofstream(scratchFolder() / "k", std::ios::binary) << "Schlüssel\n";
    fs::permissions(scratchFolder() / "r", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_symlink("a", scratchFolder() / "l");
    fs::create_directory(scratchFolder() / "d");
}

} // namespace

void CheckCliRun(FuzzInput input) {
    const std::string_view bytes(reinterpret_cast<const char*>(input.data()), input.size());
    const std::size_t split = bytes.find("\n\n");
    if (split == std::string_view::npos)
        return;
    std::vector<std::string> args;
    for (std::size_t start = 0; start <= split;) {
        const std::size_t end = bytes.find('\n', start);
        args.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    if (!std::all_of(args.begin(), args.end(), safeArgument))
        return;
    const std::string data(bytes.substr(split + 2));

    resetFolder(data);
    const auto before = folderContent();
    FuzzConsole console(data);
    const int status = RunCli(args, console, cheapSealing());

    FUZZ_CHECK(status == kExitSuccess || status == kExitUsage || status == kExitRefused || status == kExitTextTooLong);
    FUZZ_CHECK(ReadUtf8AsCp1252(console.Errors).ValidUtf8);
    const auto after = folderContent();
    if (status != kExitSuccess) {
        FUZZ_CHECK(console.Errors.starts_with("pixtarn-cli: "));
        FUZZ_CHECK(after == before);
        return;
    }
    // Nothing is left behind but what the arguments name.
    for (const auto& [name, content] : after)
        FUZZ_CHECK(before.contains(name) || std::find(args.begin(), args.end(), name) != args.end());
}
