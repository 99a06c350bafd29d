// The libFuzzer entry point; each target's build names the check it runs in PIXTARN_FUZZ_CHECK.
#include "fuzz/FuzzChecks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PIXTARN_FUZZ_CHECK(FuzzInput(data, size));
    return 0;
}
