// Builds PNG files byte by byte, so tests can make any kind, any chunk and any damage a reader must face.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PngChunk {
    std::string Type; // four letters
    std::vector<std::uint8_t> Data;
};

struct PngHeader {
    std::uint32_t Width = 1;
    std::uint32_t Height = 1;
    std::uint8_t BitDepth = 8;
    std::uint8_t ColourType = 2;
    std::uint8_t Interlace = 0;
};

// The IHDR chunk's data for the header.
std::vector<std::uint8_t> IhdrData(const PngHeader& header);
// One chunk with its length and checksum.
std::vector<std::uint8_t> ChunkBytes(const PngChunk& chunk);
// A zlib stream of stored (uncompressed) blocks.
std::vector<std::uint8_t> StoredZlib(const std::vector<std::uint8_t>& data);
// A zlib stream as small as zlib can make it.
std::vector<std::uint8_t> DenseZlib(const std::vector<std::uint8_t>& data);
// A whole file: signature, IHDR, the chunks before the image data, one IDAT holding the zlib stream, IEND.
std::vector<std::uint8_t> MakePngFromStream(const PngHeader& header, const std::vector<std::uint8_t>& zlibStream,
                                            const std::vector<PngChunk>& beforeData = {});
// The same with the rows (each already led by its filter byte) stored uncompressed.
std::vector<std::uint8_t> MakePng(const PngHeader& header, const std::vector<std::uint8_t>& filteredRows,
                                  const std::vector<PngChunk>& beforeData = {});
