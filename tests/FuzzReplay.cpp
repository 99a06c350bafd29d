#include "tests/FuzzReplay.h"

#include "fuzz/FuzzCheck.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class PropertyBroken : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void throwPropertyBroken(const char* condition, const char* file, int line) {
    throw PropertyBroken(std::string(file) + ":" + std::to_string(line) + ": " + condition);
}

// Runs watch with broken properties thrown as PropertyBroken, and reports one as a test failure.
void watched(const std::function<void()>& watch) {
    SetFuzzCheckHandler(throwPropertyBroken);
    try {
        watch();
    } catch (const PropertyBroken& broken) {
        ADD_FAILURE() << "property broken at " << broken.what();
    }
    SetFuzzCheckHandler(nullptr);
}

} // namespace

int ReplayFolder(const std::filesystem::path& folder, void (*check)(FuzzInput)) {
    if (!std::filesystem::is_directory(folder)) {
        ADD_FAILURE() << "no folder of findings at " << folder.string();
        return 0;
    }
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
        watched([&] { check(bytes); });
        ++replayed;
    }
    return replayed;
}

int ReplayInputs(const std::function<std::vector<std::vector<std::uint8_t>>()>& make, void (*check)(FuzzInput)) {
    std::vector<std::vector<std::uint8_t>> inputs;
    watched([&] { inputs = make(); });
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE("input " + std::to_string(i + 1));
        watched([&] { check(inputs[i]); });
    }
    return static_cast<int>(inputs.size());
}
