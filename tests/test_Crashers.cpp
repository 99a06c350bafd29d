// Hostile files, hand-made or found by fuzzing, are handled cleanly by every way in.
#include "fuzz/CliChecks.h"
#include "platform/BmpCodec.h"
#include "platform/BmpGate.h"
#include "platform/PixtarnError.h"
#include "tests/Corpus.h"
#include "tests/FuzzReplay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kCrashers = fs::path(PIXTARN_TEST_DATA) / "crashers";

std::vector<std::uint8_t> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

template <typename Action> std::optional<std::string> refusal(const Action& action) {
    try {
        action();
    } catch (const PixtarnError& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

} // namespace

TEST(Crashers, PictureFilesAreRefusedAlikeFromMemoryAndFromDisk) {
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(kCrashers / "bmp")) {
        SCOPED_TRACE(entry.path().filename().string());
        ++seen;
        const std::vector<std::uint8_t> bytes = readAll(entry.path());
        const auto fromMemory = refusal([&] { DecodeBmp(bytes); });
        const auto fromDisk = refusal([&] { LoadBmpFile(entry.path().string()); });
        ASSERT_TRUE(fromMemory.has_value());
        EXPECT_FALSE(fromMemory->empty());
        EXPECT_EQ(fromDisk, fromMemory);

        const auto gateFromMemory = refusal([&] { DeclaredBitCount(bytes); });
        const auto gateFromDisk = refusal([&] { ReadDeclaredBitCount(entry.path().string()); });
        EXPECT_EQ(gateFromMemory.has_value(), bytes.size() < kGateMinimumFileSize);
        EXPECT_EQ(gateFromDisk.has_value(), gateFromMemory.has_value());
        if (!gateFromMemory) {
            EXPECT_EQ(ReadDeclaredBitCount(entry.path().string()), DeclaredBitCount(bytes));
        }
    }
    EXPECT_GE(seen, 10);
}

TEST(Crashers, FuzzFindingsKeepTheirFuzzTargetsProperties) {
    struct Target {
        const char* folder;
        void (*check)(FuzzInput);
    };
    const Target targets[] = {
        {"bmp", CheckBmpReader},
        {"bmp", CheckBmpGate},
        {"bmp_reader", CheckBmpReader},
        {"bmp_gate", CheckBmpGate},
        {"png_reader", CheckPngReader},
        {"png_rows", CheckPngRows},
        {"text_file", CheckTextFile},
        {"cipher", CheckCipher},
        {"hiding_codec", CheckHidingCodec},
        {"cli", CheckCliRun},
        {"sealed_text", CheckSealedText},
        {"stealth_codec", CheckStealthCodec},
    };
    for (const Target& target : targets) {
        SCOPED_TRACE(target.folder);
        EXPECT_GE(ReplayFolder(kCrashers / target.folder, target.check), 4) << "every check runs on its seeds";
    }
}

// The stealth target's generated seeds carry their texts as the target reads them, raw and in files.
TEST(Crashers, StealthSeedsCarryTheirTextsAndKeepTheTargetsProperties) {
    EXPECT_EQ(ReplayInputs(StealthCodecSeeds, CheckStealthCodec), 6);
}

TEST(Crashers, CorpusPngCrashersKeepThePngReadersProperties) {
    SKIP_WITHOUT_CORPUS("png");
    const fs::path shared = CorpusPath("png");
    EXPECT_EQ(ReplayFolder(shared / "testpngs" / "crashers", CheckPngReader), 23);
    EXPECT_EQ(ReplayFolder(shared / "pngsuite", CheckPngReader), 61);
}
