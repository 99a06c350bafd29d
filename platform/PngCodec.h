// Reads and writes PNG pictures: 8-bit colour with or without alpha as they are, other kinds converted on request.
#pragma once

#include "platform/FileProgress.h"
#include "platform/PixtarnError.h"
#include "platform/TBitmap.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

inline constexpr const char* kPngConversionQuestion =
    "Das Bild ist kein 24- oder 32-Bit-Farbbild. Soll es in ein 24-Bit-Bild umgewandelt werden?";

// Palette, grey, grey with alpha and 16-bit PNGs cannot carry the hidden text as they are.
enum class PngConversion { Refuse, Convert };

struct PngPhysicalSize {
    std::uint32_t PixelsPerUnitX = 0;
    std::uint32_t PixelsPerUnitY = 0;
    std::uint8_t Unit = 0; // 1: metre; 0: only the aspect ratio is known
    bool operator==(const PngPhysicalSize&) const = default;
};

// The chunks that decide how the colours look and how large the picture prints; a saved copy keeps them.
// Values are kept as the file stores them, so they go back out unchanged.
struct PngColourChunks {
    std::string IccProfileName; // with IccProfile: the iCCP chunk
    std::vector<std::uint8_t> IccProfile;
    std::optional<std::uint8_t> SrgbIntent;
    std::optional<std::uint32_t> Gamma;                         // gAMA: gamma times 100000
    std::optional<std::array<std::uint32_t, 8>> Chromaticities; // cHRM: white, red, green, blue x and y, times 100000
    std::optional<PngPhysicalSize> Physical;                    // pHYs
    bool operator==(const PngColourChunks&) const = default;
};

struct PngPicture {
    TBitmap Picture;
    PngColourChunks Chunks;
    bool Converted = false; // the file was of another kind and its pixels were turned into 8-bit colour
};

// A valid PNG of a kind that must be converted first; the message names the kind.
class EPngNeedsConversion : public PixtarnError {
public:
    using PixtarnError::PixtarnError;
};

// The German sentence naming the cause of a libspng error code (SPNG_IO_ERROR to SPNG_ENOTFINAL).
std::string PngErrorMessage(int spngError);

// True when the bytes start with the PNG signature.
bool HasPngSignature(std::span<const std::uint8_t> fileHead);

// 8-bit RGB opens as a 24-bit picture, RGBA as a 32-bit one whose fourth byte is the alpha (HasAlpha); RGB with a
// transparent colour (tRNS) opens as 32 bits with that colour's alpha 0. Other kinds throw EPngNeedsConversion
// unless conversion is asked for: 16-bit samples keep their high byte, palette and grey become colour, and
// alpha (or tRNS) is kept as the fourth byte. Sizes are checked before memory is requested. Throws PixtarnError.
// With FourthByte::Drop every kind opens as a 24-bit picture of its colours: alpha is not decoded. KeepAlpha
// reads as Keep: a PNG's fourth byte is always alpha.
PngPicture DecodePng(std::span<const std::uint8_t> bytes, PngConversion conversion = PngConversion::Refuse,
                     FourthByte fourth = FourthByte::Keep);
// Which reader fills the rows: the fastest that takes the file, or libspng alone, for tests that compare them.
enum class PngRowReader { Fastest, Libspng };
PngPicture DecodePng(std::span<const std::uint8_t> bytes, PngConversion conversion, FourthByte fourth,
                     PngRowReader reader);
PngPicture LoadPngFile(const std::string& path, PngConversion conversion = PngConversion::Refuse,
                       FourthByte fourth = FourthByte::Keep, const FileProgress& progress = {});

// 8-bit RGBA for a picture with alpha (TBitmap::HasAlpha), else 8-bit RGB: a 32-bit picture whose fourth byte
// is no alpha goes out as its colours alone. Not interlaced, with the given chunks; the rows are
// filtered and packed in pieces on all cores, one IDAT chunk each.
std::vector<std::uint8_t> EncodePng(const TBitmap& picture, const PngColourChunks& chunks = {});
// Replaces the file only once the whole picture is written.
void SavePngFile(const TBitmap& picture, const std::string& path, const PngColourChunks& chunks = {},
                 const FileProgress& progress = {});
