#include "platform/PictureFile.h"

#include "platform/BmpCodec.h"
#include "platform/BmpGate.h"
#include "platform/InputFile.h"
#include "platform/PixtarnError.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <span>

std::string LowerExtension(const std::string& name) {
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos)
        return {};
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

bool IsLossyName(const std::string& name) {
    const std::string extension = LowerExtension(name);
    return extension == "jpg" || extension == "jpeg" || extension == "webp" || extension == "gif";
}

std::optional<PictureFormat> SavingFormatOfName(const std::string& name) {
    if (IsLossyName(name))
        throw RefusedInput(kLossyFormatMessage);
    const std::string extension = LowerExtension(name);
    if (extension == "bmp")
        return PictureFormat::Bmp;
    if (extension == "png")
        return PictureFormat::Png;
    return std::nullopt;
}

bool IsPngFile(const std::string& path) {
    std::array<std::uint8_t, 8> head{};
    const std::size_t got = InputFile(path).ReadAt(0, head.data(), head.size());
    return HasPngSignature(std::span(head.data(), got));
}

PictureFileContent LoadPictureFile(const std::string& path, PngConversion conversion, FourthByte fourth,
                                   const FileProgress& progress) {
    if (IsPngFile(path)) {
        PngPicture png = LoadPngFile(path, conversion, fourth, progress);
        return {std::move(png.Picture), PictureFormat::Png, std::move(png.Chunks)};
    }
    if (!PassesBitDepthGate(ReadDeclaredBitCount(path)))
        throw RefusedInput(kBitDepthTooLowMessage);
    return {LoadBmpFile(path, fourth), PictureFormat::Bmp, {}};
}

void SavePictureFile(const TBitmap& picture, const std::string& path, PictureFormat format,
                     const PngColourChunks& chunks, const FileProgress& progress) {
    if (format == PictureFormat::Png)
        SavePngFile(picture, path, chunks, progress);
    else
        SaveBmpFile(picture, path);
}
