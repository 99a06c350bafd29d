// Turns a block of pixel columns into picture rows, 32 pixels at a time on processors with AVX2.
#pragma once

#include <cstddef>
#include <cstdint>

// Copies 3-byte pixel y of column c (at block + c * columnBytes + 3 * y) to to + y * toStride + 3 * c, for
// columns columns of rows pixels. The block must stay readable for 4 bytes past its last column. Writes nothing
// outside the rows' columns * 3 bytes.
void ColumnsToRows(const std::uint8_t* block, std::size_t columnBytes, std::int32_t columns, std::int32_t rows,
                   std::uint8_t* to, std::size_t toStride);

// The same one pixel at a time, as on processors without AVX2.
void ColumnsToRowsPlain(const std::uint8_t* block, std::size_t columnBytes, std::int32_t columns, std::int32_t rows,
                        std::uint8_t* to, std::size_t toStride);
