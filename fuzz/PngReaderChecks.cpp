#include "fuzz/FuzzChecks.h"

#include "fuzz/FuzzCheck.h"
#include "fuzz/MemoryFile.h"
#include "platform/PngCodec.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace {

std::optional<PngPicture> pictureOrRefusal(const std::function<PngPicture()>& read) {
    try {
        return read();
    } catch (const PixtarnError&) {
        return std::nullopt;
    }
}

bool same(const PngPicture& one, const PngPicture& other) {
    return one.Picture.SamePixels(other.Picture) && one.Chunks == other.Chunks && one.Converted == other.Converted;
}

} // namespace

void CheckPngReader(FuzzInput input) {
    static MemoryFile file;
    file.Fill(input);
    std::optional<PngPicture> asItIs;
    for (const auto conversion : {PngConversion::Refuse, PngConversion::Convert}) {
        const auto decoded = pictureOrRefusal([&] { return DecodePng(input, conversion); });
        const auto loaded = pictureOrRefusal([&] { return LoadPngFile(file.Path(), conversion); });
        FUZZ_CHECK(decoded.has_value() == loaded.has_value());
        // Our own row reader takes plain files and leaves the rest to libspng: the outcome is libspng's.
        const auto byLibspng =
            pictureOrRefusal([&] { return DecodePng(input, conversion, FourthByte::Keep, PngRowReader::Libspng); });
        FUZZ_CHECK(decoded.has_value() == byLibspng.has_value());
        if (!decoded)
            continue;
        FUZZ_CHECK(same(*decoded, *loaded));
        FUZZ_CHECK(same(*decoded, *byLibspng));
        FUZZ_CHECK(!decoded->Picture.Empty());
        FUZZ_CHECK(static_cast<std::uint64_t>(decoded->Picture.Width()) *
                       static_cast<std::uint64_t>(decoded->Picture.Height()) <=
                   kMaxPicturePixels);
        if (conversion == PngConversion::Refuse) {
            FUZZ_CHECK(!decoded->Converted);
            asItIs = decoded;
        } else if (asItIs) {
            // Conversion is only for the kinds that need it; a picture that opens as it is stays the same.
            FUZZ_CHECK(same(*decoded, *asItIs));
        }

        const PngPicture again = DecodePng(EncodePng(decoded->Picture, decoded->Chunks));
        FUZZ_CHECK(again.Picture.SamePixels(decoded->Picture));
        FUZZ_CHECK(again.Chunks == decoded->Chunks);
        FUZZ_CHECK(!again.Converted);
    }
}
