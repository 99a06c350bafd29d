// Stealth hiding: its speed against sealing the same text, its peak memory, and how well it hides, measured with
// the picture check and with a feature detector (second-order SPAM features, Fisher linear discriminant) next to
// plain low-bit replacement and uncoded changes of one at the same payload.
#include "analysis/CheckVerdict.h"
#include "analysis/PictureCheck.h"
#include "bench/BenchRatio.h"
#include "cipher/StrongCipher.h"
#include "engine/StealthCodec.h"
#include "picturetools/UKBildbearbeitung.h"
#include "platform/PictureFile.h"
#include "platform/RandomGenerator.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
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

// In a child process, so the peak belongs to hiding alone: the peak resident size above what the process held
// before the picture was made, against the picture's size.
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
            const double before = static_cast<double>(residentBytes());
            TBitmap picture(4000, 3000);
            for (std::int32_t y = 0; y < picture.Height(); ++y)
                std::fill(picture.Row(y), picture.Row(y) + picture.Stride(), static_cast<std::uint8_t>(y * 7));
            StealthCodec::Hide(picture, hundredKilobytes(), passphrase(), SealSettings{});
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            const double figures[2] = {static_cast<double>(usage.ru_maxrss) * 1024 - before,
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
BENCHMARK(PeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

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

// Fisher's linear discriminant on the training pairs, then the least detection error
// P_E = min over thresholds of (false alarms + misses) / 2 on the testing pairs.
double detectionError(const std::vector<Features>& covers, const std::vector<Features>& stegos) {
    std::vector<std::size_t> train, test;
    for (std::size_t i = 0; i < covers.size(); ++i)
        (i % 2 == 0 ? train : test).push_back(i);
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
    std::sort(scores.begin(), scores.end());
    const double total = static_cast<double>(test.size());
    double best = 0.5;
    double coversBelow = 0, stegosBelow = 0;
    for (const auto& [score, isStego] : scores) {
        (isStego ? stegosBelow : coversBelow) += 1;
        // Saying "stego" above this score: false alarms are the covers above, misses the stegos at or below.
        best = std::min(best, ((total - coversBelow) / total + stegosBelow / total) / 2);
    }
    return best;
}

struct Crop {
    std::string Name;
    TBitmap Picture;
};

std::vector<Crop> photoCrops(std::int32_t side, std::int32_t step) {
    std::vector<Crop> crops;
    for (const char* name : {"astronaut.png", "chelsea.png", "coffee.png"}) {
        const std::filesystem::path path = std::filesystem::path(PIXTARN_TESTDATA_PHOTOS) / name;
        if (!std::filesystem::exists(path))
            continue;
        const TBitmap photo = LoadPictureFile(path.string()).Picture;
        for (std::int32_t top = 0; top + side <= photo.Height(); top += step)
            for (std::int32_t left = 0; left + side <= photo.Width(); left += step) {
                TBitmap crop(side, side);
                for (std::int32_t y = 0; y < side; ++y)
                    std::copy_n(photo.Row(top + y) + left * photo.BytesPerPixel(), side * 3, crop.Row(y));
                crops.push_back({std::string(name) + "@" + std::to_string(left) + "," + std::to_string(top), crop});
            }
    }
    return crops;
}

enum class Method { Stealth, Replacement, PlusMinusOne };
constexpr const char* kMethodNames[] = {"stealth (STC, adaptive costs)", "low-bit replacement",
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

void Detectability(benchmark::State& state) {
    const std::vector<Crop> crops = photoCrops(256, 32);
    if (crops.size() < 8) {
        state.SkipWithError("no photographs in " PIXTARN_TESTDATA_PHOTOS);
        return;
    }
    for (auto _ : state) {
        std::vector<Features> coverFeatures;
        std::size_t coversClean = 0;
        double coverRates = 0;
        for (const Crop& crop : crops) {
            coverFeatures.push_back(spam(crop.Picture));
            const CheckResult check = CheckPicture(crop.Picture);
            coversClean += checkSaysClean(check);
            coverRates += check.Rate;
        }
        std::printf("\n%zu crops of 256 x 256 from the shared photographs; training on every other crop\n",
                    crops.size());
        std::printf("covers: check says clean in %.1f %%, mean rate %.3f\n\n",
                    100.0 * static_cast<double>(coversClean) / static_cast<double>(crops.size()),
                    coverRates / static_cast<double>(crops.size()));
        std::printf("%-32s %5s %13s %13s %10s %7s\n", "method", "bpc", "check clean %", "check found %", "mean rate",
                    "P_E");
        std::mt19937 rng(2010);
        for (const double rate : {0.05, 0.1, 0.2}) {
            for (const Method method : {Method::Stealth, Method::Replacement, Method::PlusMinusOne}) {
                std::vector<Features> stegoFeatures;
                std::size_t clean = 0, found = 0;
                double rates = 0;
                for (const Crop& crop : crops) {
                    const TBitmap stego = embed(crop.Picture, method, rate, rng);
                    stegoFeatures.push_back(spam(stego));
                    const CheckResult check = CheckPicture(stego);
                    clean += checkSaysClean(check);
                    found += !checkSaysClean(check);
                    rates += check.Rate;
                }
                const double count = static_cast<double>(crops.size());
                const double error = detectionError(coverFeatures, stegoFeatures);
                std::printf("%-32s %5.2f %13.1f %13.1f %10.3f %7.3f\n", kMethodNames[static_cast<int>(method)], rate,
                            100.0 * static_cast<double>(clean) / count, 100.0 * static_cast<double>(found) / count,
                            rates / count, error);
                const std::string key = std::string(method == Method::Stealth       ? "stealth"
                                                    : method == Method::Replacement ? "lsbr"
                                                                                    : "pm1") +
                                        "_" + std::to_string(static_cast<int>(std::lround(rate * 100)));
                state.counters[key + "_PE"] = error;
                state.counters[key + "_clean"] = static_cast<double>(clean) / count;
            }
        }
        std::fflush(stdout);
    }
}

BENCHMARK(Detectability)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
