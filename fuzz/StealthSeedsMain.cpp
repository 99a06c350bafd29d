// Writes fuzz_stealth_codec's seeds, pictures that carry a text, into the folder named on the command line.
#include "fuzz/FuzzChecks.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Aufruf: fuzz_stealth_seeds ORDNER\n");
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::filesystem::create_directories(folder);
    int number = 0;
    for (const std::vector<std::uint8_t>& seed : StealthCodecSeeds()) {
        const std::filesystem::path path = folder / ("seed-" + std::to_string(++number));
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "%s: nicht geschrieben\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
