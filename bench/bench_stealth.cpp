// Stealth hiding: its speed against sealing the same text, its peak memory, and how well it hides, measured with
// the picture check (its verdict, and its rate as a detector of its own) and with feature detectors (second-order
// SPAM, alone, with the check's estimates, and with the channels' co-occurrence, each with a Fisher linear
// discriminant) next to plain low-bit replacement and uncoded changes of one at the same payload.
#include "analysis/CheckVerdict.h"
#include "analysis/PictureCheck.h"
#include "bench/BenchRatio.h"
#include "bench/CheckCorpus.h"
#include "cipher/StrongCipher.h"
#include "engine/AdaptiveCost.h"
#include "engine/StealthCodec.h"
#include "engine/SyndromeTrellis.h"
#include "picturetools/UKBildbearbeitung.h"
#include "platform/Parallel.h"
#include "platform/PictureFile.h"
#include "platform/RandomGenerator.h"
#include "tests/GreyPicture.h"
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
#include <cstdlib>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <sstream>
#include <thread>
#include <tuple>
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
                for (std::size_t i = 0; i < picture.Stride(); ++i)
                    picture.Row(y)[i] = static_cast<std::uint8_t>(y * 7 + i % 3);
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
constexpr int kSpamFeatures = 2 * kCells;
using Features = std::vector<double>;
// The four straight directions, then the four diagonal ones.
constexpr int kDirections[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {-1, 1}, {1, -1}};

// Adds one direction's co-occurrence counts as a distribution, weighted, to the straight or the diagonal half.
void addDistribution(Features& features, int direction, const std::vector<double>& counts, double weight) {
    const double total = std::accumulate(counts.begin(), counts.end(), 0.0);
    const std::size_t half = direction < 4 ? 0 : kCells;
    if (total > 0)
        for (std::size_t cell = 0; cell < kCells; ++cell)
            features[half + cell] += counts[cell] / total * weight;
}

// Second-order SPAM features (Pevný, Bas, Fridrich 2010), T = 3, 686 of them, the way their authors' later code
// computes them: differences of neighbouring values clamped to +-3 (not left out), the joint distribution of three
// successive differences in each of the eight directions (steadier than the paper's transition probabilities where
// a pair of differences is rare, as it is in crops of 128 pixels), averaged over the four straight and over the four
// diagonal directions, then over the three channels.
Features spam(const TBitmap& picture) {
    Features features(kSpamFeatures);
    const std::int32_t width = picture.Width();
    const std::int32_t height = picture.Height();
    std::vector<int> plane(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::vector<double> counts(kCells);
    for (int channel = 0; channel < 3; ++channel) {
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x)
                plane[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                    picture.Row(y)[x * picture.BytesPerPixel() + channel];
        for (int d = 0; d < 8; ++d) {
            const int dx = kDirections[d][0];
            const int dy = kDirections[d][1];
            const std::ptrdiff_t step = std::ptrdiff_t{dy} * width + dx;
            std::fill(counts.begin(), counts.end(), 0.0);
            for (std::int32_t y = std::max(0, -3 * dy); y < std::min(height, height - 3 * dy); ++y)
                for (std::int32_t x = std::max(0, -3 * dx); x < std::min(width, width - 3 * dx); ++x) {
                    const int* at = plane.data() + std::ptrdiff_t{y} * width + x;
                    int cell = 0;
                    for (int k = 0; k < 3; ++k)
                        cell = cell * kSide + std::clamp(at[k * step] - at[(k + 1) * step], -kTruncation, kTruncation) +
                               kTruncation;
                    counts[static_cast<std::size_t>(cell)] += 1;
                }
            addDistribution(features, d, counts, 1.0 / 12);
        }
    }
    return features;
}

// The same co-occurrence taken across the channels: the differences of blue, green and red to the neighbour in one
// direction, at the same pixel, clamped to +-3 (as in colour SPAM, Abdulrahman et al. 2016). In a photograph the
// channels' noise is correlated, through the camera's interpolation of colours and a JPEG's shared blocks; changes
// made to each channel on its own loosen that.
Features colourSpam(const TBitmap& picture) {
    Features features(kSpamFeatures);
    const std::int32_t width = picture.Width();
    const std::int32_t height = picture.Height();
    const int bytes = picture.BytesPerPixel();
    std::vector<double> counts(kCells);
    for (int d = 0; d < 8; ++d) {
        const int dx = kDirections[d][0];
        const int dy = kDirections[d][1];
        std::fill(counts.begin(), counts.end(), 0.0);
        for (std::int32_t y = std::max(0, -dy); y < std::min(height, height - dy); ++y) {
            const std::uint8_t* at = picture.Row(y);
            const std::uint8_t* next = picture.Row(y + dy);
            for (std::int32_t x = std::max(0, -dx); x < std::min(width, width - dx); ++x) {
                int cell = 0;
                for (int c = 0; c < 3; ++c)
                    cell = cell * kSide +
                           std::clamp(at[x * bytes + c] - next[(x + dx) * bytes + c], -kTruncation, kTruncation) +
                           kTruncation;
                counts[static_cast<std::size_t>(cell)] += 1;
            }
        }
        addDistribution(features, d, counts, 1.0 / 4);
    }
    return features;
}

// The check's estimates of the replaced share: sample pairs, RS and weighted stego per channel, and its rate. They
// answer the one question SPAM hardly sees at low rates: are values and their neighbours with the lowest bit flipped
// as often as pairs of values differing by one would make them?
Features checkFeatures(const CheckResult& check) {
    Features features;
    for (const std::array<double, 3>* rates : {&check.RateSpa, &check.RateRs, &check.RateWs})
        features.insert(features.end(), rates->begin(), rates->end());
    features.push_back(check.Rate);
    return features;
}

struct Threshold {
    double Error = 0.5; // P_E there
    double At = 0;      // "stego" above it
};

// The least detection error P_E = min over thresholds of (false alarms + misses) / 2 of scores of as many covers
// (0) as stegos (1), saying "stego" above the threshold; thresholds lie only between different scores.
Threshold bestThreshold(std::vector<std::pair<double, int>> scores) {
    std::sort(scores.begin(), scores.end());
    const double total = static_cast<double>(scores.size()) / 2;
    Threshold best{0.5, scores.empty() ? 0 : scores.back().first};
    double coversBelow = 0, stegosBelow = 0;
    for (std::size_t i = 0; i < scores.size(); ++i) {
        (scores[i].second == 1 ? stegosBelow : coversBelow) += 1;
        if (i + 1 < scores.size() && scores[i + 1].first == scores[i].first)
            continue;
        // False alarms are the covers above the threshold, misses the stegos at or below it.
        const double error = ((total - coversBelow) / total + stegosBelow / total) / 2;
        if (error < best.Error)
            best = {error, i + 1 < scores.size() ? (scores[i].first + scores[i + 1].first) / 2 : scores[i].first};
    }
    return best;
}

double leastError(const std::vector<std::pair<double, int>>& scores) {
    return bestThreshold(scores).Error;
}

// The detection error at a threshold fixed beforehand.
double errorAt(const std::vector<std::pair<double, int>>& scores, double threshold) {
    double falseAlarms = 0, misses = 0;
    for (const auto& [score, kind] : scores)
        (kind == 1 ? misses : falseAlarms) += (kind == 1) == (score <= threshold) ? 1 : 0;
    return (falseAlarms + misses) / static_cast<double>(scores.size());
}

// Features of each crop as a cover (row 2 i) and with the payload (row 2 i + 1), standardised to mean 0 and
// deviation 1 over the training rows, so that the regulariser weighs every feature alike.
struct FeatureRows {
    std::size_t Dimensions = 0;
    std::vector<double> Values;
    const double* Row(std::size_t row) const { return Values.data() + row * Dimensions; }
};

FeatureRows standardised(const std::vector<Features>& covers, const std::vector<Features>& stegos,
                         const std::vector<std::size_t>& train) {
    FeatureRows rows;
    rows.Dimensions = covers.front().size();
    const std::size_t dims = rows.Dimensions;
    std::vector<double> mean(dims), deviation(dims);
    for (std::size_t i : train)
        for (std::size_t f = 0; f < dims; ++f)
            mean[f] += (covers[i][f] + stegos[i][f]) / static_cast<double>(2 * train.size());
    for (std::size_t i : train)
        for (std::size_t f = 0; f < dims; ++f)
            deviation[f] += ((covers[i][f] - mean[f]) * (covers[i][f] - mean[f]) +
                             (stegos[i][f] - mean[f]) * (stegos[i][f] - mean[f])) /
                            static_cast<double>(2 * train.size());
    rows.Values.resize(2 * covers.size() * dims);
    for (std::size_t i = 0; i < covers.size(); ++i)
        for (std::size_t f = 0; f < dims; ++f) {
            // A feature constant over the training rows says nothing; it is left at 0.
            const double scale = deviation[f] > 0 ? 1 / std::sqrt(deviation[f]) : 0;
            rows.Values[2 * i * dims + f] = (covers[i][f] - mean[f]) * scale;
            rows.Values[(2 * i + 1) * dims + f] = (stegos[i][f] - mean[f]) * scale;
        }
    return rows;
}

// The within-class scatter of some crops (the upper triangle; covers about the covers' mean, stegos about theirs)
// and the two means.
struct Scatter {
    std::size_t Dimensions = 0;
    double Crops = 0;
    std::vector<double> Sum, CoverMean, StegoMean;
};

Scatter scatterOf(const FeatureRows& rows, const std::vector<std::size_t>& crops) {
    const std::size_t dims = rows.Dimensions;
    Scatter scatter{dims, static_cast<double>(crops.size()), std::vector<double>(dims * dims),
                    std::vector<double>(dims), std::vector<double>(dims)};
    for (std::size_t i : crops)
        for (std::size_t f = 0; f < dims; ++f) {
            scatter.CoverMean[f] += rows.Row(2 * i)[f] / scatter.Crops;
            scatter.StegoMean[f] += rows.Row(2 * i + 1)[f] / scatter.Crops;
        }
    std::vector<double> centred(dims);
    for (std::size_t i : crops)
        for (int kind = 0; kind < 2; ++kind) {
            const double* row = rows.Row(2 * i + static_cast<std::size_t>(kind));
            const std::vector<double>& mean = kind == 0 ? scatter.CoverMean : scatter.StegoMean;
            for (std::size_t f = 0; f < dims; ++f)
                centred[f] = row[f] - mean[f];
            for (std::size_t a = 0; a < dims; ++a) {
                double* to = scatter.Sum.data() + a * dims;
                const double da = centred[a];
                for (std::size_t b = a; b < dims; ++b)
                    to[b] += da * centred[b];
            }
        }
    return scatter;
}

// The scatter of two disjoint sets of crops together: the sum of theirs and what their means' distance from the
// joint means adds.
Scatter joined(const Scatter& one, const Scatter& other) {
    const std::size_t dims = one.Dimensions;
    Scatter both{dims, one.Crops + other.Crops, one.Sum, std::vector<double>(dims), std::vector<double>(dims)};
    for (std::size_t k = 0; k < both.Sum.size(); ++k)
        both.Sum[k] += other.Sum[k];
    for (std::size_t f = 0; f < dims; ++f) {
        both.CoverMean[f] = (one.CoverMean[f] * one.Crops + other.CoverMean[f] * other.Crops) / both.Crops;
        both.StegoMean[f] = (one.StegoMean[f] * one.Crops + other.StegoMean[f] * other.Crops) / both.Crops;
    }
    std::vector<double> shift(dims);
    for (const Scatter* part : {&one, &other})
        for (const auto& [partMean, jointMean] :
             {std::pair{&part->CoverMean, &both.CoverMean}, std::pair{&part->StegoMean, &both.StegoMean}}) {
            for (std::size_t f = 0; f < dims; ++f)
                shift[f] = (*partMean)[f] - (*jointMean)[f];
            for (std::size_t a = 0; a < dims; ++a)
                for (std::size_t b = a; b < dims; ++b)
                    both.Sum[a * dims + b] += part->Crops * shift[a] * shift[b];
        }
    return both;
}

// Fisher's linear discriminant w = (S_W + lambda I)^-1 (stego mean - cover mean), solved by Cholesky; lambda is
// ridge times the scatter's mean diagonal.
std::vector<double> discriminant(const Scatter& scatter, double ridge) {
    const std::size_t dims = scatter.Dimensions;
    double trace = 0;
    for (std::size_t a = 0; a < dims; ++a)
        trace += scatter.Sum[a * dims + a];
    const double lambda = ridge * trace / static_cast<double>(dims) + 1e-12;
    std::vector<double> lower(dims * dims);
    for (std::size_t a = 0; a < dims; ++a)
        for (std::size_t b = 0; b <= a; ++b) {
            double sum = scatter.Sum[b * dims + a] + (a == b ? lambda : 0);
            for (std::size_t k = 0; k < b; ++k)
                sum -= lower[a * dims + k] * lower[b * dims + k];
            lower[a * dims + b] = a == b ? std::sqrt(sum) : sum / lower[b * dims + b];
        }
    std::vector<double> weights(dims);
    for (std::size_t a = 0; a < dims; ++a) {
        double sum = scatter.StegoMean[a] - scatter.CoverMean[a];
        for (std::size_t k = 0; k < a; ++k)
            sum -= lower[a * dims + k] * weights[k];
        weights[a] = sum / lower[a * dims + a];
    }
    for (std::size_t a = dims; a-- > 0;) {
        double sum = weights[a];
        for (std::size_t k = a + 1; k < dims; ++k)
            sum -= lower[k * dims + a] * weights[k];
        weights[a] = sum / lower[a * dims + a];
    }
    return weights;
}

std::vector<std::pair<double, int>> scoresOf(const FeatureRows& rows, const std::vector<double>& weights,
                                             const std::vector<std::size_t>& crops) {
    std::vector<std::pair<double, int>> scores;
    for (std::size_t i : crops)
        for (int kind = 0; kind < 2; ++kind) {
            const double* row = rows.Row(2 * i + static_cast<std::size_t>(kind));
            scores.emplace_back(std::inner_product(weights.begin(), weights.end(), row, 0.0), kind);
        }
    return scores;
}

double errorOn(const FeatureRows& rows, const std::vector<double>& weights, const std::vector<std::size_t>& crops) {
    return leastError(scoresOf(rows, weights, crops));
}

constexpr const char* kVariants[] = {"png", "jpeg90", "jpeg75", "half"};
constexpr std::size_t kVariantCount = std::size(kVariants);

struct Detection {
    double Error = 0.5;          // P_E on the testing crops
    double Ridge = 0;            // the regulariser the training crops chose
    double ErrorAtTrained = 0.5; // P_E on the testing crops at the threshold best on the training crops
    std::array<double, kVariantCount> ErrorOfVariant{}; // P_E on the testing crops of each variant
};

// Fisher's linear discriminant trained on the training crops' covers and stegos and tested on the others. The
// regulariser is chosen on the training crops alone: trained on one fold of their regions and tested on the other,
// both ways round.
Detection detect(const std::vector<Features>& covers, const std::vector<Features>& stegos,
                 const std::vector<bool>& training, const std::vector<int>& fold,
                 const std::vector<std::size_t>& variant) {
    std::vector<std::size_t> train, test, folds[2];
    for (std::size_t i = 0; i < covers.size(); ++i) {
        (training[i] ? train : test).push_back(i);
        if (training[i])
            folds[fold[i]].push_back(i);
    }
    const FeatureRows rows = standardised(covers, stegos, train);
    const Scatter scatters[2] = {scatterOf(rows, folds[0]), scatterOf(rows, folds[1])};
    Detection best{1, 0};
    for (const double ridge : {1e-4, 1e-3, 1e-2, 1e-1, 1.0, 10.0, 100.0}) {
        const double error = (errorOn(rows, discriminant(scatters[0], ridge), folds[1]) +
                              errorOn(rows, discriminant(scatters[1], ridge), folds[0])) /
                             2;
        if (error < best.Error)
            best = {error, ridge, {}};
    }
    const std::vector<double> weights = discriminant(joined(scatters[0], scatters[1]), best.Ridge);
    best.Error = errorOn(rows, weights, test);
    best.ErrorAtTrained = errorAt(scoresOf(rows, weights, test), bestThreshold(scoresOf(rows, weights, train)).At);
    for (std::size_t v = 0; v < kVariantCount; ++v) {
        std::vector<std::size_t> ofVariant;
        std::copy_if(test.begin(), test.end(), std::back_inserter(ofVariant),
                     [&](std::size_t i) { return variant[i] == v; });
        best.ErrorOfVariant[v] = ofVariant.empty() ? 0.5 : errorOn(rows, weights, ofVariant);
    }
    return best;
}

struct Crop {
    TBitmap Picture;
    std::string Photo;
    std::size_t Variant = 0; // in kVariants
    bool Training = false;
    int Fold = 0; // of the training crops, for choosing the regulariser
};

// Crops of side x side, step apart, of every shared photograph as it is, through a JPEG of quality 90 and of 75, and
// halved. Each photograph is cut into regions of about regionSide, given alternately to training and testing like
// the squares of a chessboard, and every crop lies within one region in every variant, so no tested crop shares a
// pixel of the scene with a trained one. Mirrored or turned copies would add nothing: SPAM averages over opposite
// directions.
std::vector<Crop> photoCrops(std::int32_t side, std::int32_t step, std::int32_t regionSide) {
    std::vector<Crop> crops;
    int photoNumber = 0, trainingRegions = 0;
    for (const std::string& name : CorpusPhotos()) {
        const TBitmap photo = ReadPhoto(CorpusPhotoFolder() + "/" + name);
        const std::int32_t columns = std::max(1, photo.Width() / regionSide);
        const std::int32_t rows = std::max(1, photo.Height() / regionSide);
        const std::tuple<std::size_t, std::int32_t, TBitmap> variants[] = {
            {0, 1, photo}, {1, 1, ThroughJpeg(photo, 90)}, {2, 1, ThroughJpeg(photo, 75)}, {3, 2, Halved(photo)}};
        for (std::int32_t row = 0; row < rows; ++row)
            for (std::int32_t column = 0; column < columns; ++column) {
                const bool training = (row + column + photoNumber) % 2 == 0;
                const int fold = training ? trainingRegions++ % 2 : 0;
                for (const auto& [variant, scale, picture] : variants) {
                    const std::int32_t left = (column * photo.Width() / columns + scale - 1) / scale;
                    const std::int32_t right = (column + 1) * photo.Width() / columns / scale;
                    const std::int32_t top = (row * photo.Height() / rows + scale - 1) / scale;
                    const std::int32_t bottom = (row + 1) * photo.Height() / rows / scale;
                    for (std::int32_t y = top; y + side <= bottom; y += step)
                        for (std::int32_t x = left; x + side <= right; x += step)
                            crops.push_back({CutSquare(picture, x, y, side, false), name, variant, training, fold});
                }
            }
        ++photoNumber;
    }
    return crops;
}

enum class Method {
    Stealth,
    Replacement,
    PlusMinusOne,
    FirstLayout,
    WholePixelPlane,
    CheapestFlip,
    ClusteredDirections,
    DearestChannel,
    Amplified,
    GreenLed,
    PushedOffEnds
};
constexpr const char* kMethodNames[] = {
    "stealth (whole pixels)",      "low-bit replacement",      "random-order +-1, no costs",
    "first layout (each value)",   "whole pixel, cost of sum", "cheapest flip",
    "pixel, clustered directions", "pixel, dearest channel",   "per channel, amplified",
    "green, the others follow",    "pixel, ends pushed off"};
constexpr const char* kMethodKeys[] = {"stealth",   "lsbr",    "pm1", "values", "pixelsum", "cheapest",
                                       "clustered", "dearest", "amp", "green",  "pushed"};

// Positions 0 .. count - 1 of a random order of the picture's colour values, as byte pointers, or with valuesEach
// 3 of its pixels, each as its blue byte.
std::vector<std::uint8_t*> randomPlaces(TBitmap& picture, int valuesEach, std::size_t count, std::mt19937& rng) {
    std::vector<std::uint8_t*> places;
    for (std::int32_t y = 0; y < picture.Height(); ++y)
        for (std::int32_t x = 0; x < picture.Width(); ++x)
            for (int c = 0; c < 3; c += valuesEach)
                places.push_back(picture.Row(y) + x * picture.BytesPerPixel() + c);
    std::shuffle(places.begin(), places.end(), rng);
    places.resize(count);
    return places;
}

// A change by one in a random direction, up from 0 and down from 255.
std::uint8_t plusMinusOne(std::uint8_t value, std::mt19937& rng) {
    return static_cast<std::uint8_t>(value == 0 || (value != 255 && (rng() & 1u)) ? value + 1 : value - 1);
}

// Random bits in the low bits of the elements at the least cost, through the stealth mode's syndrome-trellis code.
void codeRandomBits(std::vector<std::uint8_t>& bits, const std::vector<float>& flipCost, std::size_t payloadBits,
                    std::mt19937& rng) {
    std::vector<std::uint8_t> message(payloadBits);
    for (std::uint8_t& bit : message)
        bit = static_cast<std::uint8_t>(rng() & 1u);
    std::vector<std::uint8_t> columns(SyndromeTrellis::Width(bits.size(), payloadBits));
    for (std::uint8_t& column : columns)
        column = static_cast<std::uint8_t>((rng() & 0x7F) | 0x41);
    SyndromeTrellis::Embed(bits.data(), flipCost.data(), bits.size(), message.data(), payloadBits, columns.data());
}

// The first layout: each colour value carries its own low bit at its own channel's cost, and changes alone.
TBitmap embedInValues(const TBitmap& cover, std::size_t payloadBits, std::mt19937& rng) {
    TBitmap picture = cover;
    const std::size_t pixels = std::size_t(cover.Width()) * std::size_t(cover.Height());
    std::vector<std::uint8_t*> values = randomPlaces(picture, 1, 3 * pixels, rng);
    std::array<std::vector<float>, 3> channelCosts;
    std::vector<float> scratch;
    for (int c = 0; c < 3; ++c)
        AdaptiveCost::ChannelCosts(cover, c, channelCosts[c], scratch);
    std::vector<std::uint8_t> bits(values.size());
    std::vector<float> flipCost(values.size());
    for (std::size_t j = 0; j < values.size(); ++j) {
        const std::size_t offset = static_cast<std::size_t>(values[j] - picture.Row(0));
        const std::size_t y = offset / picture.Stride();
        const std::size_t x = offset % picture.Stride() / static_cast<std::size_t>(picture.BytesPerPixel());
        bits[j] = *values[j] & 1u;
        flipCost[j] = channelCosts[offset % picture.Stride() % static_cast<std::size_t>(picture.BytesPerPixel())]
                                  [y * static_cast<std::size_t>(cover.Width()) + x];
    }
    const std::vector<std::uint8_t> before = bits;
    codeRandomBits(bits, flipCost, payloadBits, rng);
    for (std::size_t j = 0; j < values.size(); ++j)
        if (bits[j] != before[j])
            *values[j] = plusMinusOne(*values[j], rng);
    return picture;
}

// Variants of the stealth mode's pixels, each carrying the parity of its blue + green + red: the cost of a whole
// pixel's change taken from the plane of those sums, or as its dearest channel's, instead of summed over the
// channels' own; the cheapest flip, where one channel alone changes where four times its cost is less than the whole
// pixel's; or the changes' directions clustered. Each moves a pixel's three values alike, a value at 0 or 255 pushed
// off its end as the stealth mode's writer did before it kept such values ("pixel, ends pushed off", the previous
// writer). Random bits stand for the encrypted payload and a random order for the keyed one.
TBitmap embedInPixels(const TBitmap& cover, Method method, std::size_t payloadBits, std::mt19937& rng) {
    TBitmap picture = cover;
    const std::int32_t width = cover.Width();
    const std::size_t pixels = std::size_t(width) * std::size_t(cover.Height());
    const int bytes = cover.BytesPerPixel();
    std::array<std::vector<float>, 3> channelCosts;
    std::vector<float> scratch;
    for (int c = 0; c < 3; ++c)
        AdaptiveCost::ChannelCosts(cover, c, channelCosts[c], scratch);
    std::vector<float> planeCosts;
    if (method == Method::WholePixelPlane) {
        planeCosts.resize(pixels);
        for (std::size_t p = 0; p < pixels; ++p) {
            const std::uint8_t* at = cover.Row(static_cast<std::int32_t>(p / width)) + (p % width) * bytes;
            planeCosts[p] = static_cast<float>(at[0] + at[1] + at[2]);
        }
        AdaptiveCost::PlaneCosts(width, cover.Height(), planeCosts, scratch);
    }
    // One channel alone costs its own cost four times: at twice it the channels' co-occurrence finds it (P_E 0.14 at
    // 0.1 bits per value), at four or eight times the pixel is changed whole almost everywhere anyway.
    constexpr float penalty = 4;
    std::vector<std::uint32_t> order(pixels);
    std::iota(order.begin(), order.end(), 0u);
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<std::uint8_t> bits(pixels), before(pixels);
    std::vector<float> flipCost(pixels);
    std::vector<int> how(pixels); // 3: the whole pixel; 0 .. 2: that channel alone
    for (std::size_t j = 0; j < pixels; ++j) {
        const std::uint32_t p = order[j];
        const std::uint8_t* at = cover.Row(static_cast<std::int32_t>(p / width)) + (p % width) * bytes;
        bits[j] = static_cast<std::uint8_t>((at[0] + at[1] + at[2]) & 1u);
        const bool movable = std::max({at[0], at[1], at[2]}) < 255 || std::min({at[0], at[1], at[2]}) > 0;
        float whole = method == Method::WholePixelPlane ? planeCosts[p]
                                                        : channelCosts[0][p] + channelCosts[1][p] + channelCosts[2][p];
        if (method == Method::DearestChannel)
            whole = std::max({channelCosts[0][p], channelCosts[1][p], channelCosts[2][p]});
        int cheapest = 0;
        for (int c = 1; c < 3; ++c)
            if (channelCosts[c][p] < channelCosts[cheapest][p])
                cheapest = c;
        const float single = channelCosts[cheapest][p] * penalty;
        if (movable && (method != Method::CheapestFlip || whole <= single)) {
            how[j] = 3;
            flipCost[j] = whole;
        } else {
            how[j] = cheapest;
            flipCost[j] = method == Method::CheapestFlip ? single : AdaptiveCost::kFlatCost;
        }
    }
    before = bits;
    codeRandomBits(bits, flipCost, payloadBits, rng);
    // Directions, pixel by pixel in the picture's order: the key's, or (clustered) the way most of the neighbours
    // already changed went, so that the differences between them stay.
    std::vector<std::int8_t> steps(pixels);
    std::vector<char> pending(pixels);
    for (std::size_t j = 0; j < pixels; ++j)
        if (bits[j] != before[j] && how[j] == 3)
            pending[order[j]] = 1;
    const std::int32_t height = cover.Height();
    for (std::size_t p = 0; p < pixels; ++p) {
        if (!pending[p])
            continue;
        const auto x = static_cast<std::int32_t>(p % width);
        const auto y = static_cast<std::int32_t>(p / width);
        int vote = 0;
        if (method == Method::ClusteredDirections)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if ((dx != 0 || dy != 0) && x + dx >= 0 && x + dx < width && y + dy >= 0 && y + dy < height)
                        vote += steps[std::size_t(y + dy) * std::size_t(width) + std::size_t(x + dx)];
        steps[p] = static_cast<std::int8_t>(vote > 0 ? 1 : vote < 0 ? -1 : (rng() & 1u) ? 1 : -1);
    }
    for (std::size_t j = 0; j < pixels; ++j) {
        if (bits[j] == before[j])
            continue;
        const std::uint32_t p = order[j];
        std::uint8_t* at = picture.Row(static_cast<std::int32_t>(p / width)) + (p % width) * bytes;
        if (how[j] == 3) {
            const bool canUp = std::max({at[0], at[1], at[2]}) < 255;
            const bool canDown = std::min({at[0], at[1], at[2]}) > 0;
            const int step = canUp && (!canDown || steps[p] > 0) ? 1 : -1;
            for (int c = 0; c < 3; ++c)
                at[c] = static_cast<std::uint8_t>(at[c] + step);
        } else {
            at[how[j]] = plusMinusOne(at[how[j]], rng);
        }
    }
    return picture;
}

// The channel-by-channel methods code green, then red, then blue, each on a syndrome-trellis code of its own over
// that channel's values in a random order, so a later channel's costs may depend on what an earlier one changed.
constexpr int kChannelOrder[] = {1, 2, 0};
// The cost of a change a value cannot make: 255 upwards, 0 downwards.
constexpr float kForbidden = 1e20f;

// The costs of a change up and down of every pixel of one channel, row after row.
struct DirectedCosts {
    std::vector<float> Up, Down;
    float Flip(std::size_t pixel) const { return std::min(Up[pixel], Down[pixel]); }
};

DirectedCosts channelCosts(const TBitmap& picture, int channel, std::vector<float>& scratch) {
    DirectedCosts costs;
    AdaptiveCost::ChannelCosts(picture, channel, costs.Up, scratch);
    costs.Down = costs.Up;
    const std::int32_t width = picture.Width();
    for (std::int32_t y = 0; y < picture.Height(); ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint8_t value = picture.Row(y)[x * picture.BytesPerPixel() + channel];
            const auto pixel =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
            if (value == 255)
                costs.Up[pixel] = kForbidden;
            if (value == 0)
                costs.Down[pixel] = kForbidden;
        }
    return costs;
}

// The payload shares of the channels still to code, as the least total cost would split it: each channel's sum of
// the binary entropies of its change probabilities 1 / (1 + e^(lambda cost)), at the one lambda where all of them
// together carry the payload.
std::vector<std::size_t> payloadShares(const std::vector<const DirectedCosts*>& channels, std::size_t bits) {
    const auto entropies = [&](double lambda) {
        std::vector<double> sums;
        for (const DirectedCosts* costs : channels) {
            double sum = 0;
            for (std::size_t i = 0; i < costs->Up.size(); ++i) {
                const double p = 1 / (1 + std::exp(std::min(lambda * costs->Flip(i), 700.0)));
                if (p > 1e-12)
                    sum -= p * std::log2(p) + (1 - p) * std::log2(1 - p);
            }
            sums.push_back(sum);
        }
        return sums;
    };
    double low = 1e-6, high = 1e6;
    for (int round = 0; round < 60; ++round) {
        const double middle = std::sqrt(low * high);
        const std::vector<double> sums = entropies(middle);
        (std::accumulate(sums.begin(), sums.end(), 0.0) > static_cast<double>(bits) ? low : high) = middle;
    }
    const std::vector<double> sums = entropies(std::sqrt(low * high));
    const double total = std::accumulate(sums.begin(), sums.end(), 0.0);
    std::vector<std::size_t> shares;
    std::size_t given = 0;
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const auto fair = static_cast<std::size_t>(std::lround(static_cast<double>(bits) * sums[c] / total));
        shares.push_back(
            std::min(c + 1 == channels.size() ? bits - given : std::min(fair, bits - given), channels[c]->Up.size()));
        given += shares.back();
    }
    return shares;
}

// The byte of one channel of a pixel numbered row after row.
std::uint8_t& channelValue(TBitmap& picture, int channel, std::size_t pixel) {
    const auto width = static_cast<std::size_t>(picture.Width());
    return picture.Row(static_cast<std::int32_t>(
        pixel /
        width))[pixel % width * static_cast<std::size_t>(picture.BytesPerPixel()) + static_cast<std::size_t>(channel)];
}

// Codes bits random bits into one channel's low bits, each change in its cheaper direction (a tie at random);
// returns each pixel's change, -1, 0 or +1.
std::vector<int> codeChannel(TBitmap& picture, int channel, const DirectedCosts& costs, std::size_t bits,
                             std::mt19937& rng) {
    const std::size_t pixels = costs.Up.size();
    std::vector<int> changes(pixels);
    if (bits == 0)
        return changes;
    std::vector<std::size_t> order(pixels);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<std::uint8_t> low(pixels);
    std::vector<float> flip(pixels);
    for (std::size_t t = 0; t < pixels; ++t) {
        low[t] = channelValue(picture, channel, order[t]) & 1u;
        flip[t] = costs.Flip(order[t]);
    }
    const std::vector<std::uint8_t> before = low;
    codeRandomBits(low, flip, bits, rng);
    for (std::size_t t = 0; t < pixels; ++t)
        if (low[t] != before[t]) {
            const std::size_t pixel = order[t];
            const float up = costs.Up[pixel], down = costs.Down[pixel];
            changes[pixel] = up < down || (up == down && (rng() & 1u)) ? 1 : -1;
            std::uint8_t& value = channelValue(picture, channel, pixel);
            value = static_cast<std::uint8_t>(value + changes[pixel]);
        }
    return changes;
}

// Channel payload partition and amplified modification probabilities (after Liao, Yin, Chen, Qin, "New channel
// dependencies based adaptive steganography for color images"): each channel carries the share the costs give it
// (see payloadShares, reckoned anew before each channel), and where an earlier channel changed a pixel, the same
// change here costs a tenth, so the channels' changes tend to meet in one pixel and one direction.
void embedAmplified(TBitmap& picture, std::size_t bits, std::mt19937& rng) {
    constexpr float kAmplification = 10;
    std::vector<float> scratch;
    std::array<DirectedCosts, 3> costs;
    for (int channel = 0; channel < 3; ++channel)
        costs[static_cast<std::size_t>(channel)] = channelCosts(picture, channel, scratch);
    std::vector<int> changed(costs[0].Up.size()); // the latest change of each pixel in an earlier channel
    for (std::size_t k = 0; k < std::size(kChannelOrder); ++k) {
        DirectedCosts& own = costs[static_cast<std::size_t>(kChannelOrder[k])];
        for (std::size_t pixel = 0; pixel < changed.size(); ++pixel)
            if (changed[pixel] != 0)
                (changed[pixel] > 0 ? own.Up : own.Down)[pixel] /= kAmplification;
        std::vector<const DirectedCosts*> toCode;
        for (std::size_t later = k; later < std::size(kChannelOrder); ++later)
            toCode.push_back(&costs[static_cast<std::size_t>(kChannelOrder[later])]);
        const std::size_t share = payloadShares(toCode, bits).front();
        const std::vector<int> made = codeChannel(picture, kChannelOrder[k], own, share, rng);
        bits -= share;
        for (std::size_t pixel = 0; pixel < changed.size(); ++pixel)
            if (made[pixel] != 0)
                changed[pixel] = made[pixel];
    }
}

// The limit of amplification: green carries the whole payload with its own costs, and red and blue make green's
// change in each pixel where green changes (unless at their end of the range), so every change moves the pixel's
// three values together.
void embedGreenLed(TBitmap& picture, std::size_t bits, std::mt19937& rng) {
    std::vector<float> scratch;
    const std::vector<int> made = codeChannel(picture, 1, channelCosts(picture, 1, scratch), bits, rng);
    for (std::size_t pixel = 0; pixel < made.size(); ++pixel)
        for (const int channel : {0, 2}) {
            std::uint8_t& value = channelValue(picture, channel, pixel);
            if ((made[pixel] > 0 && value < 255) || (made[pixel] < 0 && value > 0))
                value = static_cast<std::uint8_t>(value + made[pixel]);
        }
}

// What a payload's rate counts: bits per colour value, or, in a grey picture, bits per pixel (its one grey value).
enum class RateOf { ColourValue, GreyPixel };

// The same payload for every method: rate bits per colour value (or per grey pixel) of the pixels after the stealth
// mode's length, random bits for the plain methods and the prototypes, an encrypted text of as many bits for the
// stealth mode. In a grey picture the plain methods change a pixel's three values alike, so it stays grey: changed
// on their own, its values would show colour to any eye.
TBitmap embed(const TBitmap& cover, Method method, double rate, std::mt19937& rng,
              RateOf rateOf = RateOf::ColourValue) {
    TBitmap picture = cover;
    const std::uint64_t pixels = StealthCodec::ColourValues(cover.Width(), cover.Height()) / 3;
    const std::uint64_t valuesPerPixel = rateOf == RateOf::GreyPixel ? 1 : 3;
    const auto payloadBits =
        static_cast<std::size_t>(rate * static_cast<double>(valuesPerPixel * (pixels - StealthCodec::kLengthElements)));
    if (method == Method::WholePixelPlane || method == Method::CheapestFlip || method == Method::ClusteredDirections ||
        method == Method::DearestChannel || method == Method::PushedOffEnds)
        return embedInPixels(cover, method, payloadBits, rng);
    if (method == Method::FirstLayout)
        return embedInValues(cover, payloadBits, rng);
    if (method == Method::Amplified || method == Method::GreenLed) {
        (method == Method::Amplified ? embedAmplified : embedGreenLed)(picture, payloadBits, rng);
        return picture;
    }
    if (method == Method::Stealth) {
        SealSettings quick;
        quick.OpsLimit = 1;
        quick.MemLimitKiB = 64;
        const std::string text(payloadBits / 8 - StealthCodec::kPayloadOverhead, 'x');
        StealthCodec::HideAtAnyRate(picture, text, passphrase(), quick);
        return picture;
    }
    const int valuesEach = rateOf == RateOf::GreyPixel ? 3 : 1;
    for (std::uint8_t* place : randomPlaces(picture, valuesEach, payloadBits, rng)) {
        const unsigned bit = rng() & 1u;
        if ((*place & 1u) == bit)
            continue;
        const std::uint8_t changed =
            method == Method::Replacement ? static_cast<std::uint8_t>(*place ^ 1u) : plusMinusOne(*place, rng);
        std::fill(place, place + valuesEach, changed);
    }
    return picture;
}

bool checkSaysClean(const CheckResult& check) {
    const Verdict verdict = VerdictOf(check);
    return verdict == Verdict::NoSign || verdict == Verdict::NotJudgeable;
}

// What the detectors see of a set of pictures.
struct Measured {
    // SPAM; SPAM with the check's estimates; SPAM, its colour counterpart and the check's estimates.
    std::vector<Features> Spam, WithCheck, All;
    std::vector<double> Rates;
    std::vector<bool> Clean, Text;
};

// Each crop's picture as made by make (called with the crop's number), measured on the cores free.
Measured measure(const std::vector<Crop>& crops, const std::function<TBitmap(std::size_t)>& make, bool features) {
    Measured measured;
    const std::size_t count = crops.size();
    measured.Spam.resize(features ? count : 0);
    measured.WithCheck.resize(features ? count : 0);
    measured.All.resize(features ? count : 0);
    measured.Rates.resize(count);
    std::vector<char> clean(count), text(count);
    ForEachRange(count, 4, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const TBitmap picture = make(i);
            const CheckResult check = CheckPicture(picture);
            measured.Rates[i] = check.Rate;
            clean[i] = checkSaysClean(check);
            text[i] = check.Layout.HasText;
            if (features) {
                measured.Spam[i] = spam(picture);
                const Features estimates = checkFeatures(check);
                const Features colour = colourSpam(picture);
                measured.WithCheck[i] = measured.Spam[i];
                measured.WithCheck[i].insert(measured.WithCheck[i].end(), estimates.begin(), estimates.end());
                measured.All[i] = measured.WithCheck[i];
                measured.All[i].insert(measured.All[i].end(), colour.begin(), colour.end());
            }
        }
    });
    measured.Clean.assign(clean.begin(), clean.end());
    measured.Text.assign(text.begin(), text.end());
    return measured;
}

double share(const std::vector<bool>& flags) {
    return static_cast<double>(std::count(flags.begin(), flags.end(), true)) / static_cast<double>(flags.size());
}

// The payloads and methods measured; PIXTARN_STEALTH_RATES ("0.05,0.1") and PIXTARN_STEALTH_METHODS ("stealth,pixel")
// pick fewer for a quick look.
std::vector<double> measuredRates() {
    std::vector<double> rates;
    if (const char* text = std::getenv("PIXTARN_STEALTH_RATES")) {
        std::stringstream list(text);
        for (std::string item; std::getline(list, item, ',');)
            rates.push_back(std::atof(item.c_str()));
        return rates;
    }
    return {0.03, 0.05, 0.075, 0.1, 0.2};
}

std::vector<Method> measuredMethods() {
    const char* text = std::getenv("PIXTARN_STEALTH_METHODS");
    std::vector<Method> methods;
    for (std::size_t m = 0; m < std::size(kMethodKeys); ++m) {
        const std::string key = kMethodKeys[m];
        if (text == nullptr || ("," + std::string(text) + ",").find("," + key + ",") != std::string::npos)
            methods.push_back(static_cast<Method>(m));
    }
    return methods;
}

// Every crop with the payload, each from a random generator of its own, so the cores may take them in any order.
Measured measureStegos(const std::vector<Crop>& crops, Method method, double rate, bool features,
                       RateOf rateOf = RateOf::ColourValue) {
    return measure(
        crops,
        [&](std::size_t i) {
            std::mt19937 rng(static_cast<std::uint32_t>(i * 31 + static_cast<std::size_t>(method) * 7 +
                                                        static_cast<std::size_t>(std::lround(rate * 1000))));
            return embed(crops[i].Picture, method, rate, rng, rateOf);
        },
        features);
}

std::string counterKey(Method method, double rate) {
    return std::string(kMethodKeys[static_cast<int>(method)]) + "_" +
           std::to_string(static_cast<int>(std::lround(rate * 1000)));
}

// The covers' verdicts per photograph and variant, where the false alarms come from.
void printCoverVerdicts(const std::vector<Crop>& crops, const Measured& covers) {
    std::map<std::string, std::pair<std::size_t, std::size_t>> flagged;
    for (std::size_t i = 0; i < crops.size(); ++i) {
        auto& [alarms, all] = flagged[crops[i].Photo + " " + kVariants[crops[i].Variant]];
        alarms += covers.Clean[i] ? 0 : 1;
        ++all;
    }
    std::printf("covers with a verdict other than no sign:");
    for (const auto& [what, counts] : flagged)
        if (counts.first > 0)
            std::printf(" %s %zu of %zu;", what.c_str(), counts.first, counts.second);
    std::printf("\n");
}

void skipWithoutPhotos(benchmark::State& state) {
    state.SkipWithError(("no photographs in " + CorpusPhotoFolder() + " (PIXTARN_CORPUS names the corpus)").c_str());
}

// Crops of 128 x 128, 32 apart, of every photograph and its variants, for the detectors: SPAM with Fisher's linear
// discriminant, the same with the check's estimates among the features, and the check's rate alone at its best
// threshold, all tested on the crops of regions no detector was trained on.
// In grey, the same crops turned grey with the program's own conversion and the rates counted per pixel.
void detectabilityOf(benchmark::State& state, const std::vector<Crop>& crops, RateOf rateOf) {
    std::vector<bool> training;
    std::vector<int> fold;
    std::vector<std::size_t> variant;
    for (const Crop& crop : crops) {
        training.push_back(crop.Training);
        fold.push_back(crop.Fold);
        variant.push_back(crop.Variant);
    }
    const auto trained = static_cast<std::size_t>(std::count(training.begin(), training.end(), true));
    if (trained < 4 || crops.size() - trained < 4) {
        skipWithoutPhotos(state);
        return;
    }
    for (auto _ : state) {
        const Measured covers = measure(
            crops, [&](std::size_t i) { return crops[i].Picture; }, true);
        const double count = static_cast<double>(crops.size());
        std::printf("\n%zu%s crops of 128 x 128 (as they are, through JPEG 90 and 75, halved) from the shared "
                    "photographs; the detectors are trained on the %zu crops of half the regions of each photograph "
                    "and tested on the %zu of the others\n",
                    crops.size(), rateOf == RateOf::GreyPixel ? " grey" : "", trained, crops.size() - trained);
        std::printf("covers: the check's verdict is no sign in %.1f %%, a text in %.1f %%; mean rate %.3f\n",
                    100 * share(covers.Clean), 100 * share(covers.Text),
                    std::accumulate(covers.Rates.begin(), covers.Rates.end(), 0.0) / count);
        printCoverVerdicts(crops, covers);
        std::printf("\n%-28s %5s %8s %7s %10s %9s %9s %7s %11s %7s %9s %7s\n", "method",
                    rateOf == RateOf::GreyPixel ? "bpp" : "bpc", "clean %", "text %", "mean rate", "P_E rate",
                    "P_E SPAM", "ridge", "P_E S+check", "ridge", "P_E all", "ridge");
        for (const double rate : measuredRates())
            for (const Method method : measuredMethods()) {
                const Measured stegos = measureStegos(crops, method, rate, true, rateOf);
                std::vector<std::pair<double, int>> rateScores;
                for (std::size_t i = 0; i < crops.size(); ++i)
                    if (!training[i]) {
                        rateScores.emplace_back(covers.Rates[i], 0);
                        rateScores.emplace_back(stegos.Rates[i], 1);
                    }
                const double errorRate = leastError(rateScores);
                const Detection bySpam = detect(covers.Spam, stegos.Spam, training, fold, variant);
                const Detection byBoth = detect(covers.WithCheck, stegos.WithCheck, training, fold, variant);
                const Detection byAll = detect(covers.All, stegos.All, training, fold, variant);
                std::printf("%-28s %5.3f %8.1f %7.1f %10.3f %9.3f %9.3f %7.0e %11.3f %7.0e %9.3f %7.0e\n",
                            kMethodNames[static_cast<int>(method)], rate, 100 * share(stegos.Clean),
                            100 * share(stegos.Text),
                            std::accumulate(stegos.Rates.begin(), stegos.Rates.end(), 0.0) / count, errorRate,
                            bySpam.Error, bySpam.Ridge, byBoth.Error, byBoth.Ridge, byAll.Error, byAll.Ridge);
                std::printf(
                    "%-28s %5s P_E all of the tested crops as they are %.3f, through JPEG 90 %.3f, JPEG 75 %.3f, "
                    "halved %.3f; at the thresholds best on the trained crops SPAM %.3f, SPAM + check %.3f, all %.3f\n",
                    "", "", byAll.ErrorOfVariant[0], byAll.ErrorOfVariant[1], byAll.ErrorOfVariant[2],
                    byAll.ErrorOfVariant[3], bySpam.ErrorAtTrained, byBoth.ErrorAtTrained, byAll.ErrorAtTrained);
                std::fflush(stdout);
                const std::string key = (rateOf == RateOf::GreyPixel ? "grey_" : "") + counterKey(method, rate);
                state.counters[key + "_clean"] = share(stegos.Clean);
                state.counters[key + "_PE_rate"] = errorRate;
                state.counters[key + "_PE_spam"] = bySpam.Error;
                state.counters[key + "_PE_spam_check"] = byBoth.Error;
                state.counters[key + "_PE_all"] = byAll.Error;
            }
    }
}

void Detectability(benchmark::State& state) {
    detectabilityOf(state, photoCrops(128, 32, 256), RateOf::ColourValue);
}

void GreyDetectability(benchmark::State& state) {
    std::vector<Crop> crops = photoCrops(128, 32, 256);
    for (Crop& crop : crops)
        crop.Picture = KBildbearbeitung::MakeGreyScale(std::move(crop.Picture));
    detectabilityOf(state, crops, RateOf::GreyPixel);
}

// The check's verdicts on larger pictures: crops of 256 x 256, 32 apart, of the photographs as they are.
void CheckVerdicts(benchmark::State& state) {
    const std::vector<Crop> crops = photoCrops(256, 32, 1 << 30);
    if (crops.empty()) {
        skipWithoutPhotos(state);
        return;
    }
    std::vector<Crop> asTheyAre;
    for (const Crop& crop : crops)
        if (crop.Variant == 0)
            asTheyAre.push_back(crop);
    for (auto _ : state) {
        const Measured covers = measure(
            asTheyAre, [&](std::size_t i) { return asTheyAre[i].Picture; }, false);
        std::printf("\n%zu crops of 256 x 256 of the shared photographs as they are: the check's verdict is no sign in "
                    "%.1f %% of the covers, a text in %.1f %%\n",
                    asTheyAre.size(), 100 * share(covers.Clean), 100 * share(covers.Text));
        printCoverVerdicts(asTheyAre, covers);
        std::printf("%-28s %5s %8s %7s\n", "method", "bpc", "clean %", "text %");
        for (const double rate : measuredRates())
            for (const Method method : measuredMethods()) {
                const Measured stegos = measureStegos(asTheyAre, method, rate, false);
                std::printf("%-28s %5.3f %8.1f %7.1f\n", kMethodNames[static_cast<int>(method)], rate,
                            100 * share(stegos.Clean), 100 * share(stegos.Text));
                state.counters[counterKey(method, rate) + "_clean"] = share(stegos.Clean);
            }
        state.counters["covers_clean"] = share(covers.Clean);
        std::fflush(stdout);
    }
}

// Grey pictures stored in colour: crops of 256 x 256 of the grey photographs, the check's verdicts and how many
// show colour.
void GreyPictures(benchmark::State& state) {
    std::vector<Crop> crops;
    for (const std::string& photo : CorpusPhotos())
        for (CleanCrop& crop : CleanCrops(photo, {256}, 16))
            if (crop.Variant == "grey")
                crops.push_back({std::move(crop.Picture), photo, 0, false, 0});
    if (crops.empty()) {
        skipWithoutPhotos(state);
        return;
    }
    for (auto _ : state) {
        const Measured covers = measure(
            crops, [&](std::size_t i) { return crops[i].Picture; }, false);
        std::printf("\n%zu grey crops of 256 x 256 stored in colour: the check's verdict is no sign in %.1f %% of "
                    "the covers\n",
                    crops.size(), 100 * share(covers.Clean));
        std::printf("%-28s %5s %8s %10s\n", "method", "bpc", "clean %", "coloured %");
        for (const double rate : measuredRates())
            for (const Method method : measuredMethods()) {
                const Measured stegos = measureStegos(crops, method, rate, false);
                std::vector<bool> withColour;
                for (std::size_t i = 0; i < crops.size(); ++i) {
                    std::mt19937 rng(static_cast<std::uint32_t>(i));
                    withColour.push_back(!IsGrey(embed(crops[i].Picture, method, rate, rng)));
                }
                std::printf("%-28s %5.3f %8.1f %10.1f\n", kMethodNames[static_cast<int>(method)], rate,
                            100 * share(stegos.Clean), 100 * share(withColour));
                state.counters[counterKey(method, rate) + "_clean"] = share(stegos.Clean);
            }
        std::fflush(stdout);
    }
}

BENCHMARK(Detectability)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(CheckVerdicts)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(GreyPictures)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(GreyDetectability)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
