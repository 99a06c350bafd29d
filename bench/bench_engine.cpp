#include "bench/BenchRatio.h"

#include "engine/HidingCodec.h"
#include "engine/UKManage.h"
#include "platform/BmpCodec.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

namespace {

constexpr std::int32_t kWidth = 4000;
constexpr std::int32_t kHeight = 3000;

TBitmap photo(TPixelFormat format) {
    TBitmap picture(kWidth, kHeight, format);
    std::mt19937 rng(1);
    for (std::int32_t y = 0; y < kHeight; ++y)
        for (std::size_t i = 0; i < picture.Stride(); i += 4) {
            const std::uint32_t word = rng();
            std::memcpy(picture.Row(y) + i, &word, std::min<std::size_t>(4, picture.Stride() - i));
        }
    return picture;
}

TPixelFormat formatOf(const benchmark::State& state) {
    return state.range(0) == 32 ? TPixelFormat::pf32bit : TPixelFormat::pf24bit;
}

void PictureToTextVsReadingEveryByte(benchmark::State& state) {
    const TBitmap picture = photo(formatOf(state));
    KManage engine;
    engine.SetShowProgress(true);
    engine.FOnProgress = [](std::uint8_t) {};
    std::size_t delivered = 0;
    engine.FOnResult = [&](const TBitmap*, const std::string& text, bool) { delivered = text.size(); };
    RunAgainstBaseline(
        state,
        [&] {
            std::uint64_t sum = 0;
            const std::uint8_t* bytes = picture.Bits();
            for (std::size_t i = 0; i < picture.ByteCount(); ++i)
                sum += bytes[i];
            benchmark::DoNotOptimize(sum);
        },
        [&] { engine.PictureToText(&picture); });
    benchmark::DoNotOptimize(delivered);
}

void TextToPictureVsCopy(benchmark::State& state) {
    const TBitmap picture = photo(formatOf(state));
    const std::string text(1 << 20, 'q');
    KManage engine;
    engine.SetShowProgress(true);
    engine.FOnProgress = [](std::uint8_t) {};
    engine.FOnResult = [](const TBitmap* bitmap, const std::string&, bool) { benchmark::DoNotOptimize(bitmap); };
    RunAgainstBaseline(
        state,
        [&] {
            TBitmap copy(picture);
            benchmark::DoNotOptimize(copy.Bits());
        },
        [&] { engine.TextToPicture(text, &picture); });
}

void BmpSaveLoadVsPlainFileIo(benchmark::State& state) {
    const TBitmap picture = photo(formatOf(state));
    const auto folder = std::filesystem::temp_directory_path();
    const std::string bmpPath = (folder / "pixtarn-bench.bmp").string();
    const std::string rawPath = (folder / "pixtarn-bench.raw").string();
    const std::vector<std::uint8_t> sameSize(54 + picture.ByteCount(), 7);
    RunAgainstBaseline(
        state,
        [&] {
            std::FILE* out = std::fopen(rawPath.c_str(), "wb");
            std::fwrite(sameSize.data(), 1, sameSize.size(), out);
            std::fclose(out);
            std::vector<std::uint8_t> back(sameSize.size());
            std::FILE* in = std::fopen(rawPath.c_str(), "rb");
            benchmark::DoNotOptimize(std::fread(back.data(), 1, back.size(), in));
            std::fclose(in);
        },
        [&] {
            SaveBmpFile(picture, bmpPath);
            const TBitmap loaded = LoadBmpFile(bmpPath);
            benchmark::DoNotOptimize(loaded.Bits());
        });
    std::filesystem::remove(bmpPath);
    std::filesystem::remove(rawPath);
}

// A picture one pixel wide must load about as fast as a square one of as many pixels.
void TallPictureLoadVsSquare(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path();
    const std::string squarePath = (folder / "pixtarn-bench-square.bmp").string();
    const std::string tallPath = (folder / "pixtarn-bench-tall.bmp").string();
    SaveBmpFile(TBitmap(2000, 2000), squarePath);
    SaveBmpFile(TBitmap(1, 4'000'000), tallPath);
    RunAgainstBaseline(
        state, [&] { benchmark::DoNotOptimize(LoadBmpFile(squarePath).Bits()); },
        [&] { benchmark::DoNotOptimize(LoadBmpFile(tallPath).Bits()); });
    std::filesystem::remove(squarePath);
    std::filesystem::remove(tallPath);
}

} // namespace

BENCHMARK(PictureToTextVsReadingEveryByte)->Arg(24)->Arg(32)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(TextToPictureVsCopy)->Arg(24)->Arg(32)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BmpSaveLoadVsPlainFileIo)->Arg(24)->Arg(32)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(TallPictureLoadVsSquare)->UseManualTime()->Unit(benchmark::kMillisecond);
