// Arbitrary bytes through the bit-depth gate, from memory and from a file: the same answer, or a refusal for short
// input.
#include "BmpGate.h"
#include "FuzzCheck.h"
#include "MemoryFile.h"
#include "PixtarnError.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace {

template <typename Read> std::optional<std::uint16_t> bitCountOrRefusal(const Read& read) {
    try {
        return read();
    } catch (const PixtarnError&) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto fromMemory = bitCountOrRefusal([&] { return DeclaredBitCount(bytes); });

    static MemoryFile file;
    file.Fill(bytes);
    const auto fromFile = bitCountOrRefusal([&] { return ReadDeclaredBitCount(file.Path()); });

    FUZZ_CHECK(fromMemory == fromFile);
    FUZZ_CHECK(fromMemory.has_value() == (size >= kGateMinimumFileSize));
    if (fromMemory)
        FUZZ_CHECK(*fromMemory == (data[28] | (data[29] << 8)));
    return 0;
}
