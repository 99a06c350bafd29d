#include "tests/PngBytes.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

void putBig32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::uint32_t adler32(const std::vector<std::uint8_t>& data) {
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

} // namespace

std::vector<std::uint8_t> IhdrData(const PngHeader& header) {
    std::vector<std::uint8_t> data;
    putBig32(data, header.Width);
    putBig32(data, header.Height);
    data.insert(data.end(), {header.BitDepth, header.ColourType, 0, 0, header.Interlace});
    return data;
}

std::vector<std::uint8_t> ChunkBytes(const PngChunk& chunk) {
    std::vector<std::uint8_t> out;
    putBig32(out, static_cast<std::uint32_t>(chunk.Data.size()));
    out.insert(out.end(), chunk.Type.begin(), chunk.Type.end());
    out.insert(out.end(), chunk.Data.begin(), chunk.Data.end());
    putBig32(out, crc32(out.data() + 4, out.size() - 4));
    return out;
}

std::vector<std::uint8_t> StoredZlib(const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out{0x78, 0x01};
    std::size_t at = 0;
    do {
        const std::size_t part = std::min<std::size_t>(data.size() - at, 65535);
        const bool last = at + part == data.size();
        out.insert(out.end(), {static_cast<std::uint8_t>(last), static_cast<std::uint8_t>(part),
                               static_cast<std::uint8_t>(part >> 8), static_cast<std::uint8_t>(~part),
                               static_cast<std::uint8_t>(~part >> 8)});
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + part));
        at += part;
    } while (at < data.size());
    putBig32(out, adler32(data));
    return out;
}

std::vector<std::uint8_t> DenseZlib(const std::vector<std::uint8_t>& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<std::uint8_t> out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib failed");
    out.resize(size);
    return out;
}

std::vector<std::uint8_t> MakePngFromStream(const PngHeader& header, const std::vector<std::uint8_t>& zlibStream,
                                            const std::vector<PngChunk>& beforeData) {
    std::vector<std::uint8_t> out{137, 'P', 'N', 'G', '\r', '\n', 26, '\n'};
    const auto append = [&](const PngChunk& chunk) {
        const auto bytes = ChunkBytes(chunk);
        out.insert(out.end(), bytes.begin(), bytes.end());
    };
    append({"IHDR", IhdrData(header)});
    for (const PngChunk& chunk : beforeData)
        append(chunk);
    append({"IDAT", zlibStream});
    append({"IEND", {}});
    return out;
}

std::vector<std::uint8_t> MakePng(const PngHeader& header, const std::vector<std::uint8_t>& filteredRows,
                                  const std::vector<PngChunk>& beforeData) {
    return MakePngFromStream(header, StoredZlib(filteredRows), beforeData);
}
