// The bytes a PNG file compresses for a picture: each row its filter type, then its pixels filtered.
#pragma once

#include "platform/TBitmap.h"

#include <cstdint>
#include <cstdlib>
#include <span>

// The PNG Paeth filter's guess of a byte from its left, upper and upper left neighbours; inline, as the reader and
// the writer call it for every byte.
inline int PaethPredictor(int left, int up, int upLeft) {
    const int towardsLeft = std::abs(up - upLeft), towardsUp = std::abs(left - upLeft),
              towardsUpLeft = std::abs(left + up - 2 * upLeft);
    const int upOrUpLeft = towardsUp <= towardsUpLeft ? up : upLeft;
    return towardsLeft <= towardsUp && towardsLeft <= towardsUpLeft ? left : upOrUpLeft;
}

enum class PngFilterWay { OneByOne, Avx2 };

// Bytes of all filtered rows: one filter type and width times bytes per pixel for each row.
std::uint64_t FilteredPngSize(const TBitmap& picture);

// Writes the filtered rows' bytes from `offset` on: the first row Sub, the others Paeth, of the pixels in the
// file's order (red, green, blue, then alpha). Any range can be asked for, so pieces are filtered side by side.
void FilterPngRows(const TBitmap& picture, std::uint64_t offset, std::span<std::uint8_t> into);
// The same in a chosen way; false when the processor lacks it.
bool FilterPngRows(const TBitmap& picture, std::uint64_t offset, std::span<std::uint8_t> into, PngFilterWay way);
