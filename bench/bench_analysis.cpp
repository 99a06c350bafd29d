#include "analysis/PictureCheck.h"
#include "bench/BenchRatio.h"
#include "engine/HidingCodec.h"
#include "picturetools/UKBildbearbeitung.h"
#include "platform/RandomGenerator.h"

#include <numeric>

namespace {

constexpr std::int32_t kWidth = 4000;
constexpr std::int32_t kHeight = 3000;

const TBitmap& twelveMegapixels() {
    static const TBitmap picture = [] {
        RandomGenerator::Seed(3);
        TBitmap made = KBildbearbeitung::MakeRandomPicture(kWidth, kHeight);
        std::string text;
        while (text.size() < 100000)
            text += "Ein versteckter Text, der das Pruefen seiner Laenge kostet. ";
        HidingCodec::HideText(made, text + '\0', [] {});
        return made;
    }();
    return picture;
}

// The baseline reads every byte of the picture once.
void CheckTwelveMegapixels(benchmark::State& state) {
    const TBitmap& picture = twelveMegapixels();
    RunAgainstBaseline(
        state,
        [&] {
            const std::uint8_t* bytes = picture.Bits();
            benchmark::DoNotOptimize(std::accumulate(bytes, bytes + picture.ByteCount(), std::uint64_t{0}));
        },
        [&] { benchmark::DoNotOptimize(CheckPicture(picture)); });
}

BENCHMARK(CheckTwelveMegapixels)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
