// PNG files made around fuzzed rows, so every input reaches the row reader past the check sums it cannot forge.
#include "fuzz/FuzzChecks.h"

#include "fuzz/FuzzCheck.h"
#include "fuzz/MemoryFile.h"
#include "platform/PngCodec.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// The input's first bytes say how the file is made; the rest are the rows as the file holds them.
struct FileRecipe {
    bool Alpha;
    bool KeepLeftover;      // bytes past the last whole row stay in the stream, and the readers must agree on them
    bool EmptyChunks;       // an IDAT chunk without data between any two
    bool LargePicture;      // the writer's picture is repeated until it takes several pieces (slow, so seldom)
    int Level;              // zlib level: stored, fastest, default, best
    std::size_t ChunkBytes; // 0: one IDAT chunk for the whole stream
    std::int32_t Width;
};

constexpr std::size_t kRecipeBytes = 3;
// Above the writer's piece of 512 KiB, so a large picture goes out in two pieces.
constexpr std::size_t kLargeBytes = std::size_t{600} << 10;

FileRecipe recipeOf(FuzzInput input) {
    const std::uint8_t flags = input[0];
    constexpr std::array<int, 4> kLevels{0, 1, 6, 9};
    return {(flags & 1) != 0,
            (flags & 2) != 0,
            (flags & 4) != 0,
            (flags & 0x18) == 0x18 && input[2] % 8 == 7,
            kLevels[static_cast<std::size_t>(flags >> 6)],
            std::size_t{input[2]} * ((flags & 0x20) ? 1 : 64),
            1 + input[1]};
}

void putBigEndian(std::vector<std::uint8_t>& to, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        to.push_back(static_cast<std::uint8_t>(value >> shift));
}

void putChunk(std::vector<std::uint8_t>& file, const char (&type)[5], std::span<const std::uint8_t> data) {
    putBigEndian(file, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    putBigEndian(file, static_cast<std::uint32_t>(crc32_z(0, file.data() + typeAt, 4 + data.size())));
}

// The rows as the fuzzer gave them, most filter bytes folded onto the five filters there are.
std::vector<std::uint8_t> rowStream(const FileRecipe& recipe, FuzzInput rows, std::int32_t& height, bool& wellFormed) {
    const std::size_t rowBytes = static_cast<std::size_t>(recipe.Width) * (recipe.Alpha ? 4 : 3) + 1;
    height = static_cast<std::int32_t>(std::max<std::size_t>(1, rows.size() / rowBytes));
    std::vector<std::uint8_t> stream(rows.begin(), rows.end());
    const std::size_t whole = static_cast<std::size_t>(height) * rowBytes;
    if (!recipe.KeepLeftover || stream.size() < whole)
        stream.resize(whole);
    // Rows short of the last are filled with zeros, which are rows too.
    wellFormed = stream.size() == whole;
    for (std::size_t at = 0; at < whole && at < stream.size(); at += rowBytes) {
        if (stream[at] < 0xF0)
            stream[at] %= 5;
        wellFormed = wellFormed && stream[at] <= 4;
    }
    return stream;
}

std::vector<std::uint8_t> pngFile(const FileRecipe& recipe, std::int32_t height, std::span<const std::uint8_t> stream) {
    uLongf packedSize = compressBound(static_cast<uLong>(stream.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, stream.data(), static_cast<uLong>(stream.size()), recipe.Level) != Z_OK)
        std::abort();
    packed.resize(packedSize);

    std::vector<std::uint8_t> file{137, 'P', 'N', 'G', '\r', '\n', 26, '\n'};
    std::vector<std::uint8_t> header;
    putBigEndian(header, static_cast<std::uint32_t>(recipe.Width));
    putBigEndian(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, static_cast<std::uint8_t>(recipe.Alpha ? 6 : 2), 0, 0, 0});
    putChunk(file, "IHDR", header);
    const std::size_t step = recipe.ChunkBytes == 0 ? packed.size() : recipe.ChunkBytes;
    for (std::size_t at = 0; at < packed.size(); at += step) {
        if (recipe.EmptyChunks && at > 0)
            putChunk(file, "IDAT", {});
        putChunk(file, "IDAT", std::span(packed).subspan(at, std::min(step, packed.size() - at)));
    }
    putChunk(file, "IEND", {});
    return file;
}

std::optional<PngPicture> pictureOrRefusal(std::span<const std::uint8_t> file, PngRowReader reader) {
    try {
        return DecodePng(file, PngConversion::Refuse, FourthByte::Keep, reader);
    } catch (const PixtarnError&) {
        return std::nullopt;
    }
}

// Our reader decides as libspng does, from memory and from a file, and a well-formed stream opens.
void checkReaders(std::span<const std::uint8_t> file, bool wellFormed) {
    static MemoryFile onDisk;
    const auto ours = pictureOrRefusal(file, PngRowReader::Fastest);
    const auto libspng = pictureOrRefusal(file, PngRowReader::Libspng);
    FUZZ_CHECK(ours.has_value() == libspng.has_value());
    FUZZ_CHECK(!wellFormed || ours.has_value());
    onDisk.Fill(file);
    std::optional<PngPicture> loaded;
    try {
        loaded = LoadPngFile(onDisk.Path());
    } catch (const PixtarnError&) {
    }
    FUZZ_CHECK(loaded.has_value() == ours.has_value());
    if (!ours)
        return;
    FUZZ_CHECK(ours->Picture.SamePixels(libspng->Picture));
    FUZZ_CHECK(ours->Picture.HasAlpha() == libspng->Picture.HasAlpha());
    FUZZ_CHECK(loaded->Picture.SamePixels(ours->Picture));
}

// The input's bytes as a picture, repeated downwards when it is to be large.
TBitmap pictureOf(const FileRecipe& recipe, FuzzInput pixels) {
    const std::size_t rowBytes = static_cast<std::size_t>(recipe.Width) * (recipe.Alpha ? 4 : 3);
    const std::size_t rows = std::max<std::size_t>(1, (pixels.size() + rowBytes - 1) / rowBytes);
    const std::size_t height = recipe.LargePicture ? std::max(rows, kLargeBytes / rowBytes + 1) : rows;
    TBitmap picture(recipe.Width, static_cast<std::int32_t>(height),
                    recipe.Alpha ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
    picture.SetHasAlpha(recipe.Alpha);
    std::size_t at = 0;
    for (std::int32_t y = 0; y < picture.Height(); ++y)
        for (std::size_t i = 0; i < rowBytes && !pixels.empty(); ++i, ++at)
            picture.Row(y)[i] = pixels[at % pixels.size()];
    return picture;
}

// What the writer packs in pieces, both readers read back exactly.
void checkWriter(const TBitmap& picture) {
    const std::vector<std::uint8_t> file = EncodePng(picture);
    for (const auto reader : {PngRowReader::Fastest, PngRowReader::Libspng}) {
        const PngPicture back = DecodePng(file, PngConversion::Refuse, FourthByte::Keep, reader);
        FUZZ_CHECK(back.Picture.SamePixels(picture));
        FUZZ_CHECK(back.Picture.HasAlpha() == picture.HasAlpha());
        FUZZ_CHECK(!back.Converted);
    }
}

} // namespace

void CheckPngRows(FuzzInput input) {
    if (input.size() < kRecipeBytes)
        return;
    const FileRecipe recipe = recipeOf(input);
    const FuzzInput rows = input.subspan(kRecipeBytes);
    std::int32_t height = 0;
    bool wellFormed = false;
    const std::vector<std::uint8_t> stream = rowStream(recipe, rows, height, wellFormed);
    checkReaders(pngFile(recipe, height, stream), wellFormed);
    checkWriter(pictureOf(recipe, rows));
}
