#include "cli/CliFiles.h"

#include "cli/CliErrors.h"
#include "platform/BmpCodec.h"
#include "platform/BmpGate.h"
#include "platform/InputFile.h"
#include "platform/TextFile.h"

#include <span>
#include <string.h>

namespace {

// The largest picture file worth reading: every pixel of the largest picture in four bytes, plus headers.
constexpr std::uint64_t kMaxPictureInputBytes = 4 * kMaxPicturePixels + (std::uint64_t{1} << 16);

std::span<const std::uint8_t> asBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void passGate(std::uint16_t bitCount) {
    if (!PassesBitDepthGate(bitCount))
        throw PixtarnError(kBitDepthTooLowMessage);
}

} // namespace

std::string CliFiles::readInput(std::uint64_t maxBytes, std::size_t headBytes, const CliConsole::HeadCheck& checkHead) {
    if (FInputTaken)
        throw UsageError("Die Standardeingabe („-“) kann nur einmal gelesen werden");
    FInputTaken = true;
    return FConsole.ReadInput(maxBytes, headBytes, checkHead);
}

TBitmap CliFiles::ReadPicture(const std::string& name) {
    if (name != kStandardStream) {
        passGate(ReadDeclaredBitCount(name));
        return LoadBmpFile(name);
    }
    // Standard input is judged by its first bytes, so an endless or huge stream of something else is not read first.
    const std::string bytes = readInput(kMaxPictureInputBytes, kGateMinimumFileSize, [](std::string_view head) {
        passGate(DeclaredBitCount(asBytes(head)));
        if (!head.starts_with("BM"))
            throw PixtarnError("Die Standardeingabe ist keine BMP-Datei: Die Kennung „BM“ fehlt");
    });
    return DecodeBmp(asBytes(bytes));
}

std::string CliFiles::ReadText(const std::string& name) {
    if (name == kStandardStream)
        return readInput(kMaxTextFileBytes);
    return LoadTextFile(name);
}

std::string CliFiles::ReadSecret(const std::string& name) {
    if (name == kStandardStream)
        return readInput(kMaxTextFileBytes);
    std::vector<std::uint8_t> bytes = ReadWholeFile(name, kMaxTextFileBytes);
    std::string secret(bytes.begin(), bytes.end());
    ::explicit_bzero(bytes.data(), bytes.size());
    return secret;
}

void CliFiles::WritePicture(const TBitmap& picture, const std::string& name) {
    if (name != kStandardStream) {
        SaveBmpFile(picture, name);
        return;
    }
    const std::vector<std::uint8_t> bytes = EncodeBmp(picture);
    FConsole.WriteOutput(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void CliFiles::WriteText(std::string_view text, const std::string& name) {
    if (name == kStandardStream)
        FConsole.WriteOutput(text);
    else
        SaveTextFile(name, text);
}
