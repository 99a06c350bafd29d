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

} // namespace

int ReplayFolder(const std::filesystem::path& folder, void (*check)(FuzzInput)) {
    if (!std::filesystem::is_directory(folder)) {
        ADD_FAILURE() << "no folder of findings at " << folder.string();
        return 0;
    }
    SetFuzzCheckHandler(throwPropertyBroken);
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
        try {
            check(bytes);
        } catch (const PropertyBroken& broken) {
            ADD_FAILURE() << "property broken at " << broken.what();
        }
        ++replayed;
    }
    SetFuzzCheckHandler(nullptr);
    return replayed;
}
