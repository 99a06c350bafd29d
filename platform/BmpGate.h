// The bit-depth gate in front of the BMP reader: only files declaring 24 or more bits per pixel pass.
#pragma once

#include <cstdint>
#include <span>
#include <string>

inline constexpr const char* kBitDepthTooLowMessage =
    "Das geladene Bitmap hat eine zu geringe Farbdichte, um Informationen in ihm zu speichern. "
    "Benutzen Sie ein Bitmap mit mindestens 24 Bit Farbtiefe pro Pixel!";

// Files shorter than this do not hold the bit count at offset 28.
inline constexpr std::size_t kGateMinimumFileSize = 30;

// The unsigned 16-bit little-endian bit count at file offset 28; throws PixtarnError when the
// bytes are too few to hold it.
std::uint16_t DeclaredBitCount(std::span<const std::uint8_t> fileHead);
// Reads the file's first bytes and returns its declared bit count; throws PixtarnError for a file
// that cannot be read or is too short.
std::uint16_t ReadDeclaredBitCount(const std::string& path);
constexpr bool PassesBitDepthGate(std::uint16_t bitCount) {
    return bitCount >= 24;
}
