// The libFuzzer entry point of the command line.
#include "fuzz/CliChecks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckCliRun(FuzzInput(data, size));
    return 0;
}
