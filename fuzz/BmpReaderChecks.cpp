#include "fuzz/FuzzChecks.h"

#include "fuzz/FuzzCheck.h"
#include "fuzz/MemoryFile.h"
#include "platform/BmpCodec.h"
#include "platform/BmpGate.h"
#include "platform/PixtarnError.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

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

} // namespace

void CheckBmpReader(FuzzInput input) {
    const std::optional<TBitmap> decoded = decodeOrRefuse(input);

    static MemoryFile file;
    file.Fill(input);
    const std::optional<TBitmap> loaded = loadOrRefuse(file.Path());
    FUZZ_CHECK(decoded.has_value() == loaded.has_value());
    if (!decoded)
        return;
    FUZZ_CHECK(decoded->SamePixels(*loaded));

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
