#include "fuzz/FuzzChecks.h"

#include "fuzz/FuzzCheck.h"
#include "fuzz/MemoryFile.h"
#include "platform/BmpGate.h"
#include "platform/PixtarnError.h"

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

void CheckBmpGate(FuzzInput input) {
    const auto fromMemory = bitCountOrRefusal([&] { return DeclaredBitCount(input); });

    static MemoryFile file;
    file.Fill(input);
    const auto fromFile = bitCountOrRefusal([&] { return ReadDeclaredBitCount(file.Path()); });

    FUZZ_CHECK(fromMemory == fromFile);
    FUZZ_CHECK(fromMemory.has_value() == (input.size() >= kGateMinimumFileSize));
    if (fromMemory)
        FUZZ_CHECK(*fromMemory == (input[28] | (input[29] << 8)));
}
