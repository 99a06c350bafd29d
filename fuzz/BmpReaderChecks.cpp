#include "fuzz/FuzzChecks.h"

#include "fuzz/FuzzCheck.h"
#include "fuzz/MemoryFile.h"
#include "platform/BmpCodec.h"
#include "platform/BmpGate.h"
#include "platform/PixtarnError.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace {

std::optional<TBitmap> decodeOrRefuse(std::span<const std::uint8_t> bytes) {
    try {
        return DecodeBmp(bytes);
    } catch (const PixtarnError&) {
        return std::nullopt;
    }
}

std::optional<TBitmap> loadOrRefuse(const std::string& path) {
    try {
        return LoadBmpFile(path);
    } catch (const PixtarnError&) {
        return std::nullopt;
    }
}

// The same picture read a few rows at a time, bottom row first, as a copy into another file reads it.
std::optional<TBitmap> readRowsOrRefuse(const std::string& path, std::int32_t rowsPerRead) {
    try {
        const BmpFileRows rows(path);
        TBitmap picture(rows.Width(), rows.Height(), rows.Format());
        std::vector<std::uint8_t> block(static_cast<std::size_t>(rowsPerRead) * picture.Stride());
        for (std::int32_t y = rows.Height() - 1; y >= 0; y -= rowsPerRead) {
            const std::int32_t count = std::min(rowsPerRead, y + 1);
            rows.ReadRows(RowPiece{y, count, 0, rows.Width()}, block.data());
            for (std::int32_t i = 0; i < count; ++i)
                std::memcpy(picture.Row(y - i), block.data() + static_cast<std::size_t>(i) * picture.Stride(),
                            picture.Stride());
        }
        return picture;
    } catch (const PixtarnError&) {
        return std::nullopt;
    }
}

} // namespace

void CheckBmpReader(FuzzInput input) {
    const std::optional<TBitmap> decoded = decodeOrRefuse(input);

    static MemoryFile file;
    file.Fill(input);
    const std::optional<TBitmap> loaded = loadOrRefuse(file.Path());
    FUZZ_CHECK(decoded.has_value() == loaded.has_value());
    const std::optional<TBitmap> readInRows =
        readRowsOrRefuse(file.Path(), static_cast<std::int32_t>(input.size() % 5) + 1);
    FUZZ_CHECK(decoded.has_value() == readInRows.has_value());
    if (!decoded)
        return;
    FUZZ_CHECK(decoded->SamePixels(*loaded));
    FUZZ_CHECK(decoded->SamePixels(*readInRows));

    FUZZ_CHECK(!decoded->Empty());
    FUZZ_CHECK(static_cast<std::uint64_t>(decoded->Width()) * static_cast<std::uint64_t>(decoded->Height()) <=
               kMaxPicturePixels);
    // The pixels came out of the file, so they cannot outgrow it.
    FUZZ_CHECK(static_cast<std::uint64_t>(decoded->Width()) * decoded->Height() * decoded->BytesPerPixel() <=
               input.size());
    FUZZ_CHECK(PassesBitDepthGate(DeclaredBitCount(input)));

    const std::vector<std::uint8_t> encoded = EncodeBmp(*decoded);
    FUZZ_CHECK(DecodeBmp(encoded).SamePixels(*decoded));
}
