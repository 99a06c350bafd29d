#include "cli/CliFiles.h"

#include "cli/CliErrors.h"
#include "platform/BmpCodec.h"
#include "platform/BmpGate.h"
#include "platform/InputFile.h"
#include "platform/MappedFile.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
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

std::string lowerExtension(const std::string& name) {
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos)
        return {};
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

PngPicture readPng(const std::function<PngPicture()>& read) {
    try {
        return read();
    } catch (const EPngNeedsConversion& refused) {
        throw PixtarnError(std::string(refused.what()) + "; mit --convert wird es in ein 24-Bit-Bild umgewandelt");
    }
}

bool startsAsPng(const std::string& name) {
    std::array<std::uint8_t, 8> head{};
    const std::size_t got = InputFile(name).ReadAt(0, head.data(), head.size());
    return HasPngSignature(std::span(head.data(), got));
}

} // namespace

void CliFiles::UsePictureOptions(bool convert, const std::string& format) {
    FConversion = convert ? PngConversion::Convert : PngConversion::Refuse;
    if (!format.empty() && format != "bmp" && format != "png")
        throw UsageError("Das Bildformat „" + format + "“ gibt es nicht; erlaubt sind bmp und png");
    FFormat = format;
}

std::string CliFiles::readInput(std::uint64_t maxBytes, std::size_t headBytes, const CliConsole::HeadCheck& checkHead) {
    if (FInputTaken)
        throw UsageError("Die Standardeingabe („-“) kann nur einmal gelesen werden");
    FInputTaken = true;
    return FConsole.ReadInput(maxBytes, headBytes, checkHead);
}

std::string CliFiles::readPictureInput() {
    return readInput(kMaxPictureInputBytes, kGateMinimumFileSize, [](std::string_view head) {
        if (HasPngSignature(asBytes(head)))
            return;
        passGate(DeclaredBitCount(asBytes(head)));
        if (!head.starts_with("BM"))
            throw PixtarnError("Die Standardeingabe ist keine BMP- oder PNG-Datei");
    });
}

TBitmap CliFiles::keepPng(PngPicture png) {
    FReadPng = true;
    FReadChunks = std::move(png.Chunks);
    return std::move(png.Picture);
}

TBitmap CliFiles::ReadPicture(const std::string& name) {
    if (name != kStandardStream) {
        if (!startsAsPng(name)) {
            passGate(ReadDeclaredBitCount(name));
            return LoadBmpFile(name);
        }
        return keepPng(readPng([&] { return LoadPngFile(name, FConversion); }));
    }
    const std::string bytes = readPictureInput();
    if (!HasPngSignature(asBytes(bytes)))
        return DecodeBmp(asBytes(bytes));
    return keepPng(readPng([&] { return DecodePng(asBytes(bytes), FConversion); }));
}

void CliFiles::ReadPictureRows(const std::string& name, const std::function<void(const PixelRows&)>& work) {
    const auto readInPlace = [&](std::span<const std::uint8_t> bytes) {
        if (HasPngSignature(bytes)) {
            work(PixelRows::Of(keepPng(readPng([&] { return DecodePng(bytes, FConversion); }))));
            return;
        }
        passGate(DeclaredBitCount(bytes));
        if (const auto rows = BmpRowsInPlace(bytes))
            work(*rows);
        else
            work(PixelRows::Of(DecodeBmp(bytes)));
    };
    if (name == kStandardStream) {
        readInPlace(asBytes(readPictureInput()));
        return;
    }
    const MappedFile file(name);
    readInPlace(file.Bytes());
    file.CheckUnchanged();
}

BmpDimensions CliFiles::ReadPictureDimensions(const std::string& name) {
    const auto dimensionsOf = [](const TBitmap& picture) { return BmpDimensions{picture.Width(), picture.Height()}; };
    if (name == kStandardStream) {
        const std::string bytes = readPictureInput();
        if (HasPngSignature(asBytes(bytes)))
            return dimensionsOf(keepPng(readPng([&] { return DecodePng(asBytes(bytes), FConversion); })));
        return BmpDimensionsOf(asBytes(bytes));
    }
    if (startsAsPng(name))
        return dimensionsOf(ReadPicture(name));
    passGate(ReadDeclaredBitCount(name));
    return ReadBmpDimensions(name);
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

bool CliFiles::writesPng(const std::string& name) const {
    if (!FFormat.empty())
        return FFormat == "png";
    const std::string extension = name == kStandardStream ? std::string() : lowerExtension(name);
    if (extension == "jpg" || extension == "jpeg" || extension == "webp" || extension == "gif")
        throw PixtarnError("Bilder im Format JPEG, WebP oder GIF verändern beim Speichern die Farben und zerstören so "
                           "den versteckten Text; speichern Sie als BMP oder PNG");
    if (extension == "png" || extension == "bmp")
        return extension == "png";
    return FReadPng;
}

void CliFiles::WritePicture(const TBitmap& picture, const std::string& name) {
    const bool png = writesPng(name);
    const PngColourChunks chunks = FReadPng ? FReadChunks : PngColourChunks{};
    if (name != kStandardStream) {
        png ? SavePngFile(picture, name, chunks) : SaveBmpFile(picture, name);
        return;
    }
    const std::vector<std::uint8_t> bytes = png ? EncodePng(picture, chunks) : EncodeBmp(picture);
    FConsole.WriteOutput(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void CliFiles::WriteText(std::string_view text, const std::string& name) {
    if (name == kStandardStream)
        FConsole.WriteOutput(text);
    else
        SaveTextFile(name, text);
}
