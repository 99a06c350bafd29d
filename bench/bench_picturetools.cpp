#include "bench/BenchRatio.h"
#include "picturetools/UKBildbearbeitung.h"
#include "platform/RandomGenerator.h"

namespace {

constexpr std::int32_t kWidth = 4000;
constexpr std::int32_t kHeight = 3000;

// The baseline copies a picture of the same size: the same allocation and number of bytes.
template <typename Make> void againstPlainCopy(benchmark::State& state, const TBitmap& sameSize, Make make) {
    RunAgainstBaseline(
        state,
        [&] {
            TBitmap copy(sameSize);
            benchmark::DoNotOptimize(copy.Bits()); // writable access makes the copy its own pixels
        },
        [&] {
            const TBitmap made = make();
            benchmark::DoNotOptimize(made.Bits());
        });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sameSize.ByteCount()));
}

const TBitmap& randomSource() {
    static const TBitmap picture = [] {
        RandomGenerator::Seed(42);
        return KBildbearbeitung::MakeRandomPicture(kWidth, kHeight);
    }();
    return picture;
}

void GreyScaleOfRandomColours(benchmark::State& state) {
    againstPlainCopy(state, randomSource(), [] { return KBildbearbeitung::MakeGreyScale(randomSource()); });
}

// Every pixel of a grey picture has a whole-number weighted sum, the rarer path of the grey level.
void GreyScaleOfGreyPicture(benchmark::State& state) {
    const TBitmap grey = KBildbearbeitung::MakeGreyScale(randomSource());
    againstPlainCopy(state, grey, [&] { return KBildbearbeitung::MakeGreyScale(grey); });
}

void RandomPicture(benchmark::State& state) {
    RandomGenerator::Seed(7);
    againstPlainCopy(state, randomSource(), [] { return KBildbearbeitung::MakeRandomPicture(kWidth, kHeight); });
}

void Gradient(benchmark::State& state) {
    againstPlainCopy(state, randomSource(), [] {
        return KBildbearbeitung::MakeGradient(RGB(250, 10, 30), RGB(5, 200, 90), TRect{0, 0, kWidth, kHeight});
    });
}

BENCHMARK(GreyScaleOfRandomColours)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(GreyScaleOfGreyPicture)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(RandomPicture)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Gradient)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
