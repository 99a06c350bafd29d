// Picture files as both programs take them: PNG or BMP recognised by their first bytes, written by name or choice.
#pragma once

#include "platform/PngCodec.h"
#include "platform/TBitmap.h"

#include <optional>
#include <string>

enum class PictureFormat { Bmp, Png };

inline constexpr const char* kLossyFormatMessage =
    "Bilder im Format JPEG, WebP oder GIF verändern beim Speichern die Farben und zerstören so den versteckten Text; "
    "speichern Sie als BMP oder PNG";

// The lower-case extension of a file name, empty when its last part has none.
std::string LowerExtension(const std::string& name);

// Names ending in .jpg, .jpeg, .webp or .gif: saved in such a format, a picture would lose its hidden text.
bool IsLossyName(const std::string& name);

// BMP for ".bmp", PNG for ".png", nothing for any other extension or none. A lossy name throws RefusedInput
// with kLossyFormatMessage.
std::optional<PictureFormat> SavingFormatOfName(const std::string& name);

struct PictureFileContent {
    TBitmap Picture;
    PictureFormat Format = PictureFormat::Bmp;
    PngColourChunks Chunks; // of a PNG, for a copy saved as PNG
};

// True when the file starts with the PNG signature; throws PixtarnError when it cannot be read.
bool IsPngFile(const std::string& path);

// A PNG by its signature (EPngNeedsConversion for kinds that need converting, unless asked to), anything else
// as BMP behind the bit-depth gate, which refuses with RefusedInput and its message. Throws PixtarnError.
// FourthByte::Drop opens a 32-bit picture as a 24-bit one of its colours. A PNG's reading reports its progress.
PictureFileContent LoadPictureFile(const std::string& path, PngConversion conversion = PngConversion::Refuse,
                                   FourthByte fourth = FourthByte::Keep, const FileProgress& progress = {});

// Replaces the file only once the whole picture is written; chunks go into a PNG only, as does the progress:
// a BMP is written as fast as the disk takes it.
void SavePictureFile(const TBitmap& picture, const std::string& path, PictureFormat format,
                     const PngColourChunks& chunks = {}, const FileProgress& progress = {});
