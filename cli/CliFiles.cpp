#include "cli/CliFiles.h"

#include "cipher/SecretBytes.h"
#include "cli/CliErrors.h"
#include "cli/StreamInput.h"
#include "platform/BmpCodec.h"
#include "platform/BmpGate.h"
#include "platform/InputFile.h"
#include "platform/MappedFile.h"
#include "platform/PictureFile.h"
#include "platform/TextFile.h"

#include <functional>
#include <optional>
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

// A reading that may meet a PNG needing conversion, with the option that allows it named in the refusal.
template <typename Read> auto readPng(const Read& read) -> decltype(read()) {
    try {
        return read();
    } catch (const EPngNeedsConversion& refused) {
        throw PixtarnError(std::string(refused.what()) + "; mit --convert wird es in ein 24-Bit-Bild umgewandelt");
    }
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

bool CliFiles::readsStream(const std::string& name) {
    return name == kStandardStream || IsNamedStream(name);
}

std::string CliFiles::readStream(const std::string& name, std::uint64_t maxBytes, std::size_t headBytes,
                                 const CliConsole::HeadCheck& checkHead) {
    if (name == kStandardStream)
        return readInput(maxBytes, headBytes, checkHead);
    return ReadNamedStream(name, maxBytes, headBytes, checkHead);
}

std::string CliFiles::readPictureStream(const std::string& name) {
    const std::string subject = name == kStandardStream ? "Die Standardeingabe" : "Die Datei „" + name + "“";
    return readStream(name, kMaxPictureInputBytes, kGateMinimumFileSize, [&subject](std::string_view head) {
        if (HasPngSignature(asBytes(head)))
            return;
        passGate(DeclaredBitCount(asBytes(head)));
        if (!head.starts_with("BM"))
            throw PixtarnError(subject + " ist keine BMP- oder PNG-Datei");
    });
}

TBitmap CliFiles::keepPng(PngPicture png) {
    FReadPng = true;
    FReadChunks = std::move(png.Chunks);
    return std::move(png.Picture);
}

TBitmap CliFiles::keep(PictureFileContent content) {
    if (content.Format != PictureFormat::Png)
        return std::move(content.Picture);
    return keepPng({std::move(content.Picture), std::move(content.Chunks)});
}

TBitmap CliFiles::ReadPictureFileAlone(const std::string& name) const {
    return readPng([&] { return LoadPictureFile(name, FConversion); }).Picture;
}

TBitmap CliFiles::ReadPicture(const std::string& name, FourthByte fourth) {
    if (!readsStream(name))
        return keep(readPng([&] { return LoadPictureFile(name, FConversion, fourth); }));
    const std::string bytes = readPictureStream(name);
    if (!HasPngSignature(asBytes(bytes)))
        return DecodeBmp(asBytes(bytes), fourth);
    return keepPng(readPng([&] { return DecodePng(asBytes(bytes), FConversion, fourth); }));
}

TBitmap CliFiles::ReadPictureFor(const std::string& input, const std::string& output, bool converting) {
    const bool inputIsBmp = !readsStream(input) && !IsPngFile(input);
    const bool outputIsPng = writesPng(output, converting && inputIsBmp);
    return ReadPicture(input, outputIsPng ? FourthByte::KeepAlpha : FourthByte::Keep);
}

void CliFiles::ReadPictureRows(const std::string& name, const RowsWork& work) {
    if (!readsStream(name)) {
        readFileRows(name, work);
        return;
    }
    const std::string bytes = readPictureStream(name);
    if (HasPngSignature(asBytes(bytes))) {
        work(PixelRows::Of(keepPng(readPng([&] { return DecodePng(asBytes(bytes), FConversion); }))));
        return;
    }
    // The stream's head has passed the bit-depth gate.
    if (const auto rows = BmpRowsInPlace(asBytes(bytes)))
        work(*rows);
    else
        work(PixelRows::Of(DecodeBmp(asBytes(bytes))));
}

void CliFiles::readFileRows(const std::string& name, const RowsWork& work) const {
    std::optional<MappedFile> file;
    std::optional<PixelRows> rows;
    if (!IsPngFile(name)) {
        try {
            file.emplace(name);
            if (PassesBitDepthGate(DeclaredBitCount(file->Bytes())))
                rows = BmpRowsInPlace(file->Bytes());
        } catch (const PixtarnError&) {
            // Refused below as the whole picture's reading refuses it.
            rows.reset();
        }
    }
    if (!rows) {
        const TBitmap picture = ReadPictureFileAlone(name);
        work(PixelRows::Of(picture));
        return;
    }
    work(*rows);
    file->CheckUnchanged();
}

void CliFiles::ReadBmpRows(const std::string& name, const std::function<void(const BmpFileRows& rows)>& work) {
    passGate(ReadDeclaredBitCount(name));
    work(BmpFileRows(name));
}

bool CliFiles::CopiesBmpRowByRow(const std::string& input, const std::string& output) const {
    return !readsStream(input) && output != kStandardStream && !IsPngFile(input) && !FReadPng && !writesPng(output);
}

BmpDimensions CliFiles::ReadPictureDimensions(const std::string& name) {
    const auto dimensionsOf = [](const TBitmap& picture) { return BmpDimensions{picture.Width(), picture.Height()}; };
    if (readsStream(name)) {
        const std::string bytes = readPictureStream(name);
        if (HasPngSignature(asBytes(bytes)))
            return dimensionsOf(keepPng(readPng([&] { return DecodePng(asBytes(bytes), FConversion); })));
        return BmpDimensionsOf(asBytes(bytes));
    }
    if (IsPngFile(name))
        return dimensionsOf(ReadPicture(name));
    passGate(ReadDeclaredBitCount(name));
    return ReadBmpDimensions(name);
}

std::string CliFiles::ReadText(const std::string& name) {
    if (readsStream(name))
        return readStream(name, kMaxTextFileBytes);
    return LoadTextFile(name);
}

std::string CliFiles::ReadSecret(const std::string& name) {
    if (readsStream(name))
        return readStream(name, kMaxTextFileBytes);
    std::vector<std::uint8_t> bytes = ReadWholeFile(name, kMaxTextFileBytes);
    std::string secret(bytes.begin(), bytes.end());
    WipeBytes(bytes.data(), bytes.size());
    return secret;
}

bool CliFiles::writesPng(const std::string& name, bool otherwisePng) const {
    if (!FFormat.empty())
        return FFormat == "png";
    const std::optional<PictureFormat> named = name == kStandardStream ? std::nullopt : SavingFormatOfName(name);
    if (named)
        return *named == PictureFormat::Png;
    return otherwisePng;
}

void CliFiles::WritePicture(const TBitmap& picture, const std::string& name) {
    writePicture(picture, name, writesPng(name));
}

void CliFiles::WritePictureConverted(const TBitmap& picture, const std::string& name) {
    writePicture(picture, name, writesPng(name, !FReadPng));
}

void CliFiles::writePicture(const TBitmap& picture, const std::string& name, bool png) {
    const PngColourChunks chunks = FReadPng ? FReadChunks : PngColourChunks{};
    if (name != kStandardStream) {
        SavePictureFile(picture, name, png ? PictureFormat::Png : PictureFormat::Bmp, chunks);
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
