#include "cli/CliFiles.h"

#include "cli/CliErrors.h"
#include "platform/BmpCodec.h"
#include "platform/BmpGate.h"
#include "platform/TextFile.h"

#include <span>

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

std::string CliFiles::readInput(std::uint64_t maxBytes) {
    if (FInputTaken)
        throw UsageError("Die Standardeingabe („-“) kann nur einmal gelesen werden");
    FInputTaken = true;
    return FConsole.ReadInput(maxBytes);
}

TBitmap CliFiles::ReadPicture(const std::string& name) {
    if (name != kStandardStream) {
        passGate(ReadDeclaredBitCount(name));
        return LoadBmpFile(name);
    }
    const std::string bytes = readInput(kMaxPictureInputBytes);
    passGate(DeclaredBitCount(asBytes(bytes)));
    return DecodeBmp(asBytes(bytes));
}

std::string CliFiles::ReadText(const std::string& name) {
    if (name == kStandardStream)
        return readInput(kMaxTextFileBytes);
    return LoadTextFile(name);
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
