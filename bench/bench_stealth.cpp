// Stealth hiding: its speed against sealing the same text, its peak memory, and how well it hides, measured with
// the picture check (its verdict, and its rate as a detector of its own) and with a feature detector (second-order
// SPAM features, Fisher linear discriminant) next to plain low-bit replacement and uncoded changes of one at the
// same payload.
#include "analysis/CheckVerdict.h"
#include "analysis/PictureCheck.h"
#include "bench/BenchRatio.h"
#include "bench/CheckCorpus.h"
#include "cipher/StrongCipher.h"
#include "engine/StealthCodec.h"
#include "picturetools/UKBildbearbeitung.h"
#include "platform/PictureFile.h"
#include "platform/RandomGenerator.h"
#include "tests/PhotoFile.h"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

namespace {

const SecretBytes& passphrase() {
    static const SecretBytes phrase("eine lange, gut gewählte Passphrase");
    return phrase;
}

const std::string& hundredKilobytes() {
    static const std::string text = [] {
        std::string made;
        while (made.size() < 100000)
            made += "Ein unauffällig versteckter Text, so lang wie ein kleines Buch. ";
        made.resize(100000);
        return made;
    }();
    return text;
}

const TBitmap& twelveMegapixels() {
    static const TBitmap picture = [] {
        RandomGenerator::Seed(12);
        return KBildbearbeitung::MakeRandomPicture(4000, 3000);
    }();
    return picture;
}

void HideAgainstSeal(benchmark::State& state) {
    TBitmap working;
    RunAgainstBaseline(
        state, [&] { working = twelveMegapixels(); },
        [&] { benchmark::DoNotOptimize(StrongCipher::Seal(hundredKilobytes(), passphrase())); },
        [&] { StealthCodec::Hide(working, hundredKilobytes(), passphrase(), SealSettings{}); });
}

void RevealAgainstUnseal(benchmark::State& state) {
    TBitmap carrier = twelveMegapixels();
    StealthCodec::Hide(carrier, hundredKilobytes(), passphrase(), SealSettings{});
    const std::string sealed = StrongCipher::Seal(hundredKilobytes(), passphrase());
    RunAgainstBaseline(
        state, [&] { benchmark::DoNotOptimize(StrongCipher::Unseal(sealed, passphrase())); },
        [&] { benchmark::DoNotOptimize(StealthCodec::Reveal(carrier, passphrase(), SealSettings{})); });
}

std::size_t residentBytes() {
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// In a child process, so the peak belongs to hiding alone. The child gives back the warm heap it inherited and
// lets large blocks be fresh mappings again, so what hiding allocates shows in its resident size, which a thread
// samples every millisecond: the peak above what the child held before the picture was made.
void PeakMemory(benchmark::State& state) {
    for (auto _ : state) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        const pid_t child = fork();
        if (child == 0) {
            close(pipeEnds[0]);
            mallopt(M_MMAP_MAX, 65536);
            mallopt(M_MMAP_THRESHOLD, 128 * 1024);
            mallopt(M_TRIM_THRESHOLD, 128 * 1024);
            malloc_trim(0);
            const double before = static_cast<double>(residentBytes());
            std::atomic<bool> done{false};
            std::atomic<std::size_t> peak{0};
            std::thread sampler([&] {
                while (!done) {
                    peak = std::max(peak.load(), residentBytes());
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
            TBitmap picture(4000, 3000);
            for (std::int32_t y = 0; y < picture.Height(); ++y)
                std::fill(picture.Row(y), picture.Row(y) + picture.Stride(), static_cast<std::uint8_t>(y * 7));
            // 100 KB, or as much as the picture holds at the recommended maximum.
            const std::string text = state.range(0) == 0
                                         ? hundredKilobytes()
                                         : std::string(StealthCodec::Capacity(picture.Width(), picture.Height()), 'x');
            StealthCodec::Hide(picture, text, passphrase(), SealSettings{});
            done = true;
            sampler.join();
            const double figures[2] = {static_cast<double>(peak.load()) - before,
                                       static_cast<double>(picture.ByteCount())};
            const ssize_t written = write(pipeEnds[1], figures, sizeof figures);
            _exit(written == sizeof figures ? 0 : 1);
        }
        close(pipeEnds[1]);
        double figures[2] = {0, 1};
        const bool read = ::read(pipeEnds[0], figures, sizeof figures) == sizeof figures;
        close(pipeEnds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (!read) {
            state.SkipWithError("the child measured nothing");
            return;
        }
        state.counters["peak_mb"] = figures[0] / 1048576;
        state.counters["picture_mb"] = figures[1] / 1048576;
        state.counters["allowed_mb"] = (3 * figures[1] + 256.0 * 1048576) / 1048576;
    }
}

BENCHMARK(HideAgainstSeal)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(RevealAgainstUnseal)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(PeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->ArgName("capacity")->Arg(0)->Arg(1);

// ---- How well it hides ----

constexpr int kTruncation = 3;
constexpr int kSide = 2 * kTruncation + 1;
constexpr int kCells = kSide * kSide * kSide;
constexpr int kFeatures = 2 * kCells;
using Features = std::array<double, kFeatures>;

// Second-order SPAM features (Pevný, Bas, Fridrich 2010): the Markov transition probabilities of neighbouring
// differences, truncated to +-3, averaged over the straight and over the diagonal directions and over the channels.
Features spam(const TBitmap& picture) {
    Features features{};
    const std::int32_t width = picture.Width();
    const std::int32_t height = picture.Height();
    const int directions[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {-1, 1}, {1, -1}};
    for (int channel = 0; channel < 3; ++channel) {
        auto value = [&](std::int32_t x, std::int32_t y) {
            return static_cast<int>(picture.Row(y)[x * picture.BytesPerPixel() + channel]);
        };
        for (int d = 0; d < 8; ++d) {
            const int dx = directions[d][0];
            const int dy = directions[d][1];
            std::vector<double> triples(kCells), pairs(kSide * kSide);
            for (std::int32_t y = 0; y < height; ++y) {
                for (std::int32_t x = 0; x < width; ++x) {
                    const std::int32_t x3 = x + 3 * dx, y3 = y + 3 * dy;
                    if (x3 < 0 || x3 >= width || y3 < 0 || y3 >= height)
                        continue;
                    int diff[3];
                    for (int k = 0; k < 3; ++k)
                        diff[k] = std::clamp(value(x + k * dx, y + k * dy) - value(x + (k + 1) * dx, y + (k + 1) * dy),
                                             -kTruncation, kTruncation) +
                                  kTruncation;
                    triples[(diff[0] * kSide + diff[1]) * kSide + diff[2]] += 1;
                    pairs[diff[0] * kSide + diff[1]] += 1;
                }
            }
            const int half = d < 4 ? 0 : kCells;
            for (int cell = 0; cell < kCells; ++cell) {
                const double given = pairs[cell / kSide];
                if (given > 0)
                    features[half + cell] += triples[cell] / given / 12.0;
            }
        }
    }
    return features;
}

// The least detection error P_E = min over thresholds of (false alarms + misses) / 2 of scores of as many covers
// (0) as stegos (1), saying "stego" above the threshold; thresholds lie only between different scores.
double leastError(std::vector<std::pair<double, int>> scores) {
    std::sort(scores.begin(), scores.end());
    const double total = static_cast<double>(scores.size()) / 2;
    double best = 0.5;
    double coversBelow = 0, stegosBelow = 0;
    for (std::size_t i = 0; i < scores.size(); ++i) {
        (scores[i].second == 1 ? stegosBelow : coversBelow) += 1;
        if (i + 1 < scores.size() && scores[i + 1].first == scores[i].first)
            continue;
        // False alarms are the covers above the threshold, misses the stegos at or below it.
        best = std::min(best, ((total - coversBelow) / total + stegosBelow / total) / 2);
    }
    return best;
}

// Fisher's linear discriminant on the training pairs, then the least detection error on the testing pairs.
double detectionError(const std::vector<Features>& covers, const std::vector<Features>& stegos,
                      const std::vector<bool>& training) {
    std::vector<std::size_t> train, test;
    for (std::size_t i = 0; i < covers.size(); ++i)
        (training[i] ? train : test).push_back(i);
    std::vector<double> meanCover(kFeatures), meanStego(kFeatures);
    for (std::size_t i : train)
        for (int f = 0; f < kFeatures; ++f) {
            meanCover[f] += covers[i][f] / static_cast<double>(train.size());
            meanStego[f] += stegos[i][f] / static_cast<double>(train.size());
        }
    std::vector<double> scatter(kFeatures * kFeatures);
    for (std::size_t i : train)
        for (const auto* sample : {&covers[i], &stegos[i]}) {
            const std::vector<double>& mean = sample == &covers[i] ? meanCover : meanStego;
            for (int a = 0; a < kFeatures; ++a) {
                const double da = (*sample)[a] - mean[a];
                for (int b = 0; b < kFeatures; ++b)
                    scatter[a * kFeatures + b] += da * ((*sample)[b] - mean[b]);
            }
        }
    double trace = 0;
    for (int a = 0; a < kFeatures; ++a)
        trace += scatter[a * kFeatures + a];
    for (int a = 0; a < kFeatures; ++a)
        scatter[a * kFeatures + a] += 1e-3 * trace / kFeatures + 1e-12;
    std::vector<double> weights(kFeatures);
    for (int a = 0; a < kFeatures; ++a)
        weights[a] = meanStego[a] - meanCover[a];
    // Gaussian elimination; the regularised scatter matrix is symmetric positive definite.
    for (int k = 0; k < kFeatures; ++k) {
        const double pivot = scatter[k * kFeatures + k];
        for (int r = k + 1; r < kFeatures; ++r) {
            const double factor = scatter[r * kFeatures + k] / pivot;
            if (factor == 0)
                continue;
            for (int c = k; c < kFeatures; ++c)
                scatter[r * kFeatures + c] -= factor * scatter[k * kFeatures + c];
            weights[r] -= factor * weights[k];
        }
    }
    for (int k = kFeatures - 1; k >= 0; --k) {
        double sum = weights[k];
        for (int c = k + 1; c < kFeatures; ++c)
            sum -= scatter[k * kFeatures + c] * weights[c];
        weights[k] = sum / scatter[k * kFeatures + k];
    }
    std::vector<std::pair<double, int>> scores;
    for (std::size_t i : test) {
        double cover = 0, stego = 0;
        for (int f = 0; f < kFeatures; ++f) {
            cover += weights[f] * covers[i][f];
            stego += weights[f] * stegos[i][f];
        }
        scores.emplace_back(cover, 0);
        scores.emplace_back(stego, 1);
    }
    return leastError(scores);
}

struct Crop {
    TBitmap Picture;
    bool Training;
};

// Crops of side x side, step apart, from every shared photograph. Each photograph is cut in two halves across
// its longer side; the crops of the first half train the detector and those of the second test it, so no
// tested crop shares a pixel with a trained one (crops across the cut are left out).
std::vector<Crop> photoCrops(std::int32_t side, std::int32_t step) {
    std::vector<Crop> crops;
    for (const std::string& name : CorpusPhotos()) {
        const TBitmap photo = ReadPhoto(CorpusPhotoFolder() + "/" + name);
        const bool across = photo.Width() >= photo.Height();
        const std::int32_t cut = (across ? photo.Width() : photo.Height()) / 2;
        for (std::int32_t top = 0; top + side <= photo.Height(); top += step)
            for (std::int32_t left = 0; left + side <= photo.Width(); left += step) {
                const std::int32_t start = across ? left : top;
                if (start < cut && start + side > cut)
                    continue;
                TBitmap crop(side, side);
                for (std::int32_t y = 0; y < side; ++y)
                    std::copy_n(photo.Row(top + y) + left * photo.BytesPerPixel(), side * 3, crop.Row(y));
                crops.push_back({crop, start < cut});
            }
    }
    return crops;
}

enum class Method { Stealth, Replacement, PlusMinusOne };
constexpr const char* kMethodNames[] = {"stealth (STC, HILL costs)", "low-bit replacement",
                                        "random-order +-1, no costs"};

// Positions 0 .. count - 1 of a random order of the picture's colour values, as byte pointers.
std::vector<std::uint8_t*> randomValues(TBitmap& picture, std::size_t count, std::mt19937& rng) {
    std::vector<std::uint8_t*> values;
    for (std::int32_t y = 0; y < picture.Height(); ++y)
        for (std::int32_t x = 0; x < picture.Width(); ++x)
            for (int c = 0; c < 3; ++c)
                values.push_back(picture.Row(y) + x * picture.BytesPerPixel() + c);
    std::shuffle(values.begin(), values.end(), rng);
    values.resize(count);
    return values;
}

TBitmap embed(const TBitmap& cover, Method method, double rate, std::mt19937& rng) {
    TBitmap picture = cover;
    const std::uint64_t values = StealthCodec::ColourValues(cover.Width(), cover.Height());
    const auto payloadBits =
        static_cast<std::size_t>(rate * static_cast<double>(values - StealthCodec::kLengthElements));
    if (method == Method::Stealth) {
        SealSettings quick;
        quick.OpsLimit = 1;
        quick.MemLimitKiB = 64;
        const std::string text(payloadBits / 8 - StealthCodec::kPayloadOverhead, 'x');
        StealthCodec::HideAtAnyRate(picture, text, passphrase(), quick);
        return picture;
    }
    for (std::uint8_t* value : randomValues(picture, payloadBits, rng)) {
        const unsigned bit = rng() & 1u;
        if ((*value & 1u) == bit)
            continue;
        if (method == Method::Replacement)
            *value ^= 1u;
        else
            *value =
                static_cast<std::uint8_t>(*value == 0 || (*value != 255 && (rng() & 1u)) ? *value + 1 : *value - 1);
    }
    return picture;
}

bool checkSaysClean(const CheckResult& check) {
    const Verdict verdict = VerdictOf(check);
    return verdict == Verdict::NoSign || verdict == Verdict::NotJudgeable;
}

// The share of the values above the given one.
double shareAbove(const std::vector<double>& values, double limit) {
    return static_cast<double>(std::count_if(values.begin(), values.end(), [limit](double v) { return v > limit; })) /
           static_cast<double>(values.size());
}

// The detector is trained twice: on the first halves of the photographs and tested on the second (no tested crop
// shares a pixel with a trained one), and on every other crop and tested on the rest, where each tested crop has
// trained neighbours that share most of its pixels: a detector that knows the covers' content almost exactly,
// stronger than any real one.
void Detectability(benchmark::State& state) {
    constexpr std::int32_t kCropSide = 256;
    const std::vector<Crop> crops = photoCrops(kCropSide, 32);
    std::vector<bool> halves, interleaved;
    for (const Crop& crop : crops) {
        halves.push_back(crop.Training);
        interleaved.push_back(interleaved.size() % 2 == 0);
    }
    const auto trained = static_cast<std::size_t>(std::count(halves.begin(), halves.end(), true));
    if (trained < 4 || crops.size() - trained < 4) {
        state.SkipWithError(("no photographs in " + CorpusPhotoFolder()).c_str());
        return;
    }
    for (auto _ : state) {
        std::vector<Features> coverFeatures;
        std::vector<double> coverRates;
        std::size_t coversClean = 0;
        for (const Crop& crop : crops) {
            coverFeatures.push_back(spam(crop.Picture));
            const CheckResult check = CheckPicture(crop.Picture);
            coversClean += checkSaysClean(check);
            coverRates.push_back(check.Rate);
        }
        std::map<std::string, std::size_t> coverVerdicts;
        for (const Crop& crop : crops)
            ++coverVerdicts[VerdictKey(VerdictOf(CheckPicture(crop.Picture)))];
        std::vector<double> sortedRates = coverRates;
        std::sort(sortedRates.begin(), sortedRates.end());
        const double rateLimit = sortedRates[sortedRates.size() * 95 / 100];
        const double count = static_cast<double>(crops.size());
        std::printf("\n%zu crops of %d x %d from the shared photographs; detector trained on %zu crops of the first "
                    "halves and tested on %zu of the second (P_E halves), or on every other crop (P_E interleaved)\n",
                    crops.size(), kCropSide, kCropSide, trained, crops.size() - trained);
        std::printf("covers: the check's verdict is no sign in %.1f %%; mean rate %.3f, 95th percentile %.3f\n",
                    100.0 * static_cast<double>(coversClean) / count,
                    std::accumulate(coverRates.begin(), coverRates.end(), 0.0) / count, rateLimit);
        std::printf("covers' verdicts:");
        for (const auto& [verdict, times] : coverVerdicts)
            std::printf(" %s %zu", verdict.c_str(), times);
        std::printf("\n\n");
        std::printf("%-30s %5s %8s %8s %10s %11s %9s %10s %14s\n", "method", "bpc", "clean %", "found %", "mean rate",
                    "rate>p95 %", "P_E rate", "P_E halves", "P_E interleaved");
        std::mt19937 rng(2010);
        for (const double rate : {0.05, 0.1, 0.2}) {
            for (const Method method : {Method::Stealth, Method::Replacement, Method::PlusMinusOne}) {
                std::vector<Features> stegoFeatures;
                std::vector<double> rates;
                std::size_t clean = 0;
                for (const Crop& crop : crops) {
                    const TBitmap stego = embed(crop.Picture, method, rate, rng);
                    stegoFeatures.push_back(spam(stego));
                    const CheckResult check = CheckPicture(stego);
                    clean += checkSaysClean(check);
                    rates.push_back(check.Rate);
                }
                std::vector<std::pair<double, int>> rateScores;
                for (std::size_t i = 0; i < crops.size(); ++i) {
                    rateScores.emplace_back(coverRates[i], 0);
                    rateScores.emplace_back(rates[i], 1);
                }
                const double errorRate = leastError(rateScores);
                const double errorHalves = detectionError(coverFeatures, stegoFeatures, halves);
                const double errorInterleaved = detectionError(coverFeatures, stegoFeatures, interleaved);
                std::printf("%-30s %5.2f %8.1f %8.1f %10.3f %11.1f %9.3f %10.3f %14.3f\n",
                            kMethodNames[static_cast<int>(method)], rate, 100.0 * static_cast<double>(clean) / count,
                            100.0 * static_cast<double>(crops.size() - clean) / count,
                            std::accumulate(rates.begin(), rates.end(), 0.0) / count,
                            100.0 * shareAbove(rates, rateLimit), errorRate, errorHalves, errorInterleaved);
                const std::string key = std::string(method == Method::Stealth       ? "stealth"
                                                    : method == Method::Replacement ? "lsbr"
                                                                                    : "pm1") +
                                        "_" + std::to_string(static_cast<int>(std::lround(rate * 100)));
                state.counters[key + "_PE_rate"] = errorRate;
                state.counters[key + "_PE_halves"] = errorHalves;
                state.counters[key + "_PE_interleaved"] = errorInterleaved;
                state.counters[key + "_clean"] = static_cast<double>(clean) / count;
            }
        }
        std::fflush(stdout);
    }
}

BENCHMARK(Detectability)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
