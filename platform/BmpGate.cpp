#include "platform/BmpGate.h"

#include "platform/InputFile.h"
#include "platform/PixtarnError.h"

#include <array>

std::uint16_t DeclaredBitCount(std::span<const std::uint8_t> fileHead) {
    if (fileHead.size() < kGateMinimumFileSize)
        throw PixtarnError("Die Datei ist mit " + std::to_string(fileHead.size()) + " Byte zu kurz für eine BMP-Datei");
    return static_cast<std::uint16_t>(fileHead[28] | (fileHead[29] << 8));
}

std::uint16_t ReadDeclaredBitCount(const std::string& path) {
    InputFile file(path);
    std::array<std::uint8_t, 54> head{};
    const std::size_t got = file.ReadAt(0, head.data(), head.size());
    return DeclaredBitCount(std::span<const std::uint8_t>(head.data(), got));
}
