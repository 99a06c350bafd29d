// How often the picture check is right, on crops of the corpus photos: false alarms on clean pictures,
// detection of replaced low bits, the rate's error and the length of Pixtarn's own texts.
#include "analysis/CheckVerdict.h"
#include "analysis/PictureCheck.h"
#include "bench/CheckCorpus.h"
#include "cipher/StrongCipher.h"
#include "cipher/UKTxtVerschluesseln.h"
#include "engine/HidingCodec.h"
#include "picturetools/UKBildbearbeitung.h"
#include "platform/RandomGenerator.h"
#include "tests/CheapSealing.h"
#include "tests/ReplacedBits.h"
#include "tests/SampleText.h"

#include <cmath>
#include <cstdio>
#include <numeric>
#include <random>
#include <set>

namespace {

std::pair<double, double> usableAndCorrelation(const TBitmap& p) {
    double usable = 0, n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0, m = 0;
    for (std::int32_t y = 0; y < p.Height(); ++y) {
        const std::uint8_t* r = p.Row(y);
        for (std::int32_t x = 0; x < p.Width() * 3; ++x) {
            usable += r[x] > 1 && r[x] < 254;
            ++n;
            if (x + 3 < p.Width() * 3) {
                const double a = r[x] >> 1, b = r[x + 3] >> 1;
                sx += a, sy += b, sxx += a * a, syy += b * b, sxy += a * b, ++m;
            }
        }
    }
    const double cov = sxy / m - sx / m * sy / m, va = sxx / m - sx / m * sx / m, vb = syy / m - sy / m * sy / m;
    return {usable / n, va > 0 && vb > 0 ? cov / std::sqrt(va * vb) : 1.0};
}

void dump() {
    const std::vector<std::int32_t> sides = {32, 48, 64, 96, 128, 192, 256, 384, 512, 768, 1024};
    std::printf("photo\tvariant\tside\tevidence\tchars\thas\trate\trate5\tusable\tcorr\tname\n");
    unsigned seed = 1;
    for (const std::string& photo : CorpusPhotos())
        for (const CleanCrop& crop : CleanCrops(photo, sides, 16)) {
            const CheckResult clean = CheckPicture(crop.Picture);
            const CheckResult five = CheckPicture(WithRandomBits(crop.Picture, 0.05, seed++));
            const auto [usable, correlation] = usableAndCorrelation(crop.Picture);
            std::printf("%s\t%s\t%d\t%.2f\t%llu\t%d\t%.5f\t%.5f\t%.4f\t%.4f\t%s\n", crop.Photo.c_str(),
                        crop.Variant.c_str(), crop.Side, clean.Layout.EvidenceBits,
                        static_cast<unsigned long long>(clean.Layout.Characters), clean.Layout.HasText ? 1 : 0,
                        clean.Rate, five.Rate, usable, correlation, crop.Name.c_str());
            std::fflush(stdout);
        }
}

// The same for crops step apart of the photos as they are, with the channels' weighted rates.
void dumpDense() {
    std::printf("photo\tside\twhite\tjudge\trate\tthr\twsR\twsG\twsB\tspaMean\trsMean\trate5\tusable\tcorr\tname\tr5R\t"
                "r5G\tr5B\tspa5\trs5\n");
    unsigned seed = 1;
    for (const std::string& photo : CorpusPhotos())
        for (const auto& [side, step] : {std::pair{256, 32}, std::pair{128, 64}})
            for (const DenseCrop& dense : DenseCrops(photo, side, step, 256)) {
                const CheckResult clean = CheckPicture(dense.Crop.Picture);
                const CheckResult five = CheckPicture(WithRandomBits(dense.Crop.Picture, 0.05, seed++));
                const auto [usable, correlation] = usableAndCorrelation(dense.Crop.Picture);
                std::printf("%s\t%d\t%d\t%d\t%.5f\t%.5f\t%.5f\t%.5f\t%.5f\t%.5f\t%.5f\t%.5f\t%.4f\t%.4f\t%s\t%.5f\t%."
                            "5f\t%.5f\t%.5f\t%.5f\n",
                            photo.c_str(), side, dense.White ? 1 : 0, clean.Judgeable ? 1 : 0, clean.Rate,
                            clean.RateThreshold, clean.RateWsAveraged[0], clean.RateWsAveraged[1],
                            clean.RateWsAveraged[2], (clean.RateSpa[0] + clean.RateSpa[1] + clean.RateSpa[2]) / 3,
                            (clean.RateRs[0] + clean.RateRs[1] + clean.RateRs[2]) / 3, five.Rate, usable, correlation,
                            dense.Crop.Name.c_str(), five.RateWsAveraged[0], five.RateWsAveraged[1],
                            five.RateWsAveraged[2], (five.RateSpa[0] + five.RateSpa[1] + five.RateSpa[2]) / 3,
                            (five.RateRs[0] + five.RateRs[1] + five.RateRs[2]) / 3);
                std::fflush(stdout);
            }
}

// The photos the thresholds were fitted on; every other photo of the corpus is one the figures are measured on.
const std::set<std::string> kTunedOn = {"astronaut.png", "hubble_deep_field.jpg"};

struct Share {
    std::size_t hits = 0, cases = 0;
    void Add(bool hit) { hits += hit ? 1 : 0, ++cases; }
    void Print(const char* what) const {
        std::printf("  %-62s %5zu of %5zu  (%.2f %%)\n", what, hits, cases,
                    cases ? 100.0 * static_cast<double>(hits) / static_cast<double>(cases) : 0.0);
    }
};

bool sayReplaced(const CheckResult& check) {
    const Verdict verdict = VerdictOf(check);
    return verdict != Verdict::NoSign && verdict != Verdict::NotJudgeable;
}

void cleanAndRandom(const std::vector<std::string>& photos) {
    const std::vector<std::int32_t> sides = {64, 96, 128, 192, 256, 384, 512, 768, 1024};
    Share falseTextSmall, falseText, falseRateSmall, falseRate, falseChi, notJudgeable, found5, found5Small, found10;
    double errorSum = 0;
    std::size_t errorCount = 0;
    unsigned seed = 1;
    for (const std::string& photo : photos)
        for (const CleanCrop& crop : CleanCrops(photo, sides, 16)) {
            const CheckResult clean = CheckPicture(crop.Picture);
            const bool big = crop.Side >= 128;
            (big ? falseText : falseTextSmall).Add(clean.Layout.HasText);
            if (clean.Layout.HasText)
                std::printf("  false text: %s, %llu characters\n", crop.Name.c_str(),
                            static_cast<unsigned long long>(clean.Layout.Characters));
            notJudgeable.Add(!clean.Judgeable);
            if (clean.Judgeable) {
                (big ? falseRate : falseRateSmall).Add(sayReplaced(clean));
                falseChi.Add(clean.ChiSquareEnd.has_value());
            }
            for (const double rate : {0.05, 0.10}) {
                const CheckResult written = CheckPicture(WithRandomBits(crop.Picture, rate, seed++));
                if (rate == 0.05 && written.Judgeable)
                    (crop.Side >= 256 ? found5 : found5Small).Add(sayReplaced(written));
                if (rate == 0.10 && written.Judgeable && crop.Side >= 256)
                    found10.Add(sayReplaced(written));
            }
            if (crop.Side == 192 && crop.Variant == "png") {
                // The rate's accuracy, as the estimator tests measure it on 200-pixel tiles.
                for (const double rate : {0.0, 0.05, 0.25, 0.5, 1.0}) {
                    errorSum += std::abs(CheckPicture(WithRandomBits(crop.Picture, rate, seed++)).Rate - rate);
                    ++errorCount;
                }
            }
        }
    std::printf("clean crops and random replacement:\n");
    falseText.Print("false text in Pixtarn's layout, clean crops >= 128 px");
    falseTextSmall.Print("false text in Pixtarn's layout, clean crops 64-96 px");
    falseRate.Print("false 'replaced bits', judgeable clean crops >= 128 px");
    falseRateSmall.Print("false 'replaced bits', judgeable clean crops 64-96 px");
    falseChi.Print("chi-square end reported, judgeable clean crops");
    notJudgeable.Print("clean crops not judgeable");
    found5.Print("5 % random replacement found, crops >= 256 px");
    found5Small.Print("5 % random replacement found, crops 64-192 px");
    found10.Print("10 % random replacement found, crops >= 256 px");
    std::printf("  mean absolute error of the rate (0, 5, 25, 50, 100 %%; 192 px):     %.4f over %zu\n",
                errorSum / static_cast<double>(errorCount), errorCount);
}

// Every photo's crops 32 (256 px) and 64 (128 px) apart: where 16 crops a size spread over a photo miss a large
// flat area such as a dark sky, these cut it many times over. The threshold was fitted on the crops of the
// chessboard's white regions; the black ones are the check.
void denseCrops(const std::vector<std::string>& photos) {
    std::printf("crops 32 (256 px) and 64 (128 px) apart, fitted on the white regions of 256 px, checked on the "
                "black:\n");
    unsigned seed = 7;
    for (const std::string& photo : photos)
        for (const bool white : {true, false}) {
            Share falseRate128, falseRate256, found5, found10;
            for (const auto& [side, step] : {std::pair{256, 32}, std::pair{128, 64}})
                for (const DenseCrop& dense : DenseCrops(photo, side, step, 256)) {
                    if (dense.White != white)
                        continue;
                    const CheckResult clean = CheckPicture(dense.Crop.Picture);
                    if (clean.Judgeable)
                        (side == 256 ? falseRate256 : falseRate128).Add(sayReplaced(clean));
                    if (side != 256)
                        continue;
                    for (const double rate : {0.05, 0.10}) {
                        const CheckResult written = CheckPicture(WithRandomBits(dense.Crop.Picture, rate, seed++));
                        if (written.Judgeable)
                            (rate == 0.05 ? found5 : found10).Add(sayReplaced(written));
                    }
                }
            std::printf(" %s, %s regions:\n", photo.c_str(), white ? "white" : "black");
            falseRate128.Print("false 'replaced bits', judgeable clean crops of 128 px");
            falseRate256.Print("false 'replaced bits', judgeable clean crops of 256 px");
            found5.Print("5 % random replacement found, 256 px");
            found10.Print("10 % random replacement found, 256 px");
        }
}

void wholePhotos(const std::vector<std::string>& photos) {
    Share falseText, falseRate, found5;
    double errorSum = 0;
    std::size_t errorCount = 0;
    unsigned seed = 11;
    for (const std::string& photo : photos)
        for (const CleanCrop& whole : WholePhotos(photo)) {
            const CheckResult clean = CheckPicture(whole.Picture);
            falseText.Add(clean.Layout.HasText);
            falseRate.Add(sayReplaced(clean));
            if (sayReplaced(clean))
                std::printf("  false alarm: %s, rate %.4f\n", whole.Name.c_str(), clean.Rate);
            found5.Add(sayReplaced(CheckPicture(WithRandomBits(whole.Picture, 0.05, seed++))));
            for (const double rate : {0.0, 0.05, 0.1, 0.25, 0.5, 0.75, 1.0}) {
                errorSum += std::abs(CheckPicture(WithRandomBits(whole.Picture, rate, seed++)).Rate - rate);
                ++errorCount;
            }
        }
    std::printf("whole photos (as they are, JPEG, grey, three times as large):\n");
    falseText.Print("false text in Pixtarn's layout");
    falseRate.Print("false 'replaced bits'");
    found5.Print("5 % random replacement found");
    std::printf("  mean absolute error of the rate (0 to 100 %%, 7 rates):            %.4f over %zu\n",
                errorSum / static_cast<double>(errorCount), errorCount);
}

void sequential(const std::vector<std::string>& photos) {
    Share found, near;
    double worst = 0;
    unsigned seed = 7;
    for (const std::string& photo : photos)
        for (const CleanCrop& crop : CleanCrops(photo, {256, 384, 512, 1024}, 4)) {
            if (crop.Variant != "png" && crop.Variant != "jpeg90")
                continue;
            for (const double share : {0.1, 0.2, 0.4, 0.7, 1.0}) {
                const CheckResult check = CheckPicture(WithSequentialBits(crop.Picture, share, seed++));
                found.Add(check.ChiSquareEnd.has_value());
                if (!check.ChiSquareEnd)
                    continue;
                const double end =
                    static_cast<double>(*check.ChiSquareEnd) / crop.Picture.Width() / crop.Picture.Height();
                near.Add(std::abs(end - share) <= 0.05);
                if (std::abs(end - share) > 0.05)
                    std::printf("  chi-square end %.3f for %.2f: %s\n", end, share, crop.Name.c_str());
                worst = std::max(worst, std::abs(end - share));
            }
        }
    std::printf("sequential random bits along the walk (10 to 100 %%):\n");
    found.Print("chi-square end reported");
    near.Print("of those within 5 % of the walk of the true end");
    std::printf("  worst distance from the true end: %.3f of the walk\n", worst);
}

void ownTexts(const std::vector<std::string>& photos) {
    const SealSettings quick = CheapSealSettings();
    Share found, exact, within, sealedWhole, belowCertain;
    std::size_t worst = 0;
    unsigned seed = 3;
    for (const std::string& photo : photos)
        for (const CleanCrop& crop : CleanCrops(photo, {128, 256, 512}, 2)) {
            if (crop.Variant != "png" && crop.Variant != "jpeg75")
                continue;
            for (const std::size_t length : {40, 300, 2000}) {
                for (int kind = 0; kind < 3; ++kind) {
                    std::string text = GermanProse(length, seed++);
                    if (kind == 1)
                        KTxtVerschluesseln::EncryptText(text, "Sonnenblume 7!");
                    if (kind == 2)
                        text = StrongCipher::Seal(text, SecretBytes(std::string("Passwort")), quick);
                    if (text.size() + 1 > HidingCodec::Capacity(crop.Picture))
                        continue;
                    for (const bool endMark : {true, false}) {
                        TBitmap picture = crop.Picture;
                        HidingCodec::HideText(picture, endMark ? text + '\0' : text, [] {});
                        const CheckResult check = CheckPicture(picture);
                        found.Add(check.Layout.HasText);
                        const auto error =
                            static_cast<std::size_t>(std::abs(static_cast<std::int64_t>(check.Layout.Characters) -
                                                              static_cast<std::int64_t>(text.size())));
                        if (kind == 2)
                            sealedWhole.Add(check.Layout.TextKind == LayoutText::Kind::Sealed && error == 0 &&
                                            check.Layout.EndMark == endMark);
                        if (!check.Layout.HasText) {
                            std::printf("  missed: %s, kind %d, %zu characters%s\n", crop.Name.c_str(), kind,
                                        text.size(), endMark ? " with end mark" : "");
                            continue;
                        }
                        if (endMark)
                            exact.Add(error == 0 && check.Layout.EndMark);
                        else
                            within.Add(error <= 10);
                        if (error > (endMark ? 0 : 10))
                            std::printf("  off by %zu: %s, kind %d, %zu characters%s\n", error, crop.Name.c_str(), kind,
                                        text.size(), endMark ? " with end mark" : "");
                        worst = std::max(worst, error);
                        belowCertain.Add(check.Layout.Confidence < 1.0);
                    }
                }
            }
        }
    std::printf("Pixtarn's own texts (plain, key-encrypted, sealed; 40 to 2000 characters):\n");
    found.Print("found");
    exact.Print("with end mark: exact length and end mark");
    within.Print("without end mark: length within 10 characters");
    sealedWhole.Print("sealed blocks recognised whole, END line and end mark included");
    belowCertain.Print("confidence below 100 %");
    std::printf("  worst length error: %zu characters\n", worst);
}

void cannotBeJudged() {
    Share random, tiny;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        RandomGenerator::Seed(seed);
        const std::int32_t side = 64 + 48 * static_cast<std::int32_t>(seed);
        random.Add(VerdictOf(CheckPicture(KBildbearbeitung::MakeRandomPicture(side, side))) == Verdict::NotJudgeable);
        tiny.Add(VerdictOf(CheckPicture(KBildbearbeitung::MakeRandomPicture(static_cast<std::int32_t>(seed) + 2,
                                                                            20))) == Verdict::NotJudgeable);
    }
    std::printf("pictures that cannot be judged:\n");
    random.Print("Pixtarn's random pictures (64 to 1024 px) not judgeable");
    tiny.Print("pictures of 3 to 22 x 20 pixels not judgeable");
}

void greyPictures(const std::vector<std::string>& photos) {
    double randomError = 0, sequentialError = 0;
    std::size_t count = 0;
    unsigned seed = 9;
    for (const std::string& photo : photos)
        for (const CleanCrop& crop : CleanCrops(photo, {256}, 4)) {
            if (crop.Variant != "grey")
                continue;
            randomError += CheckPicture(WithRandomBits(crop.Picture, 0.5, seed++)).Rate - 0.5;
            sequentialError += CheckPicture(WithSequentialBits(crop.Picture, 0.5, seed++)).Rate - 0.5;
            ++count;
        }
    std::printf("grey stored as colour, 256 px, 50 %% replaced: mean error %+.4f at random places, %+.4f in "
                "sequence (%zu crops)\n",
                randomError / static_cast<double>(count), sequentialError / static_cast<double>(count), count);
}

// Grey crops stored in colour, clean and with low bits replaced alike in a pixel's three values (it stays grey) or
// channel by channel (only nearly grey then).
void greyReplacement(const std::vector<std::string>& photos) {
    const std::vector<std::int32_t> sides = {64, 96, 128, 192, 256, 384, 512, 768, 1024};
    Share falseRate, falseRateSmall, alike5, alike10, alike5Small, alike10Small, channels5, channels10, channels5Small,
        channels10Small;
    unsigned seed = 13;
    for (const std::string& photo : photos)
        for (const CleanCrop& crop : CleanCrops(photo, sides, 16)) {
            if (crop.Variant != "grey")
                continue;
            const bool big = crop.Side >= 256;
            const CheckResult clean = CheckPicture(crop.Picture);
            if (clean.Judgeable)
                (crop.Side >= 128 ? falseRate : falseRateSmall).Add(sayReplaced(clean));

            for (const double rate : {0.05, 0.10}) {
                const CheckResult alike = CheckPicture(WithRandomGreyBits(crop.Picture, rate, seed++));
                const CheckResult channels = CheckPicture(WithRandomBits(crop.Picture, rate, seed++));
                if (alike.Judgeable)
                    (rate == 0.05 ? (big ? alike5 : alike5Small) : (big ? alike10 : alike10Small))
                        .Add(sayReplaced(alike));
                if (channels.Judgeable)
                    (rate == 0.05 ? (big ? channels5 : channels5Small) : (big ? channels10 : channels10Small))
                        .Add(sayReplaced(channels));
            }
        }
    std::printf("grey crops stored in colour:\n");
    falseRate.Print("false 'replaced bits', judgeable clean crops >= 128 px");
    falseRateSmall.Print("false 'replaced bits', judgeable clean crops 64-96 px");
    alike5.Print("5 % replaced alike found, crops >= 256 px");
    alike5Small.Print("5 % replaced alike found, crops 64-192 px");
    alike10.Print("10 % replaced alike found, crops >= 256 px");
    alike10Small.Print("10 % replaced alike found, crops 64-192 px");
    channels5.Print("5 % replaced channel by channel found, crops >= 256 px");
    channels5Small.Print("5 % replaced channel by channel found, crops 64-192 px");
    channels10.Print("10 % replaced channel by channel found, crops >= 256 px");
    channels10Small.Print("10 % replaced channel by channel found, crops 64-192 px");
}

} // namespace

// --all measures the tuned-on photos too (the dense crops always take every photo); --dump lists each clean crop's
// figures for fitting the thresholds.
int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--dump") {
        dump();
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "--grey") {
        greyReplacement(CorpusPhotos());
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "--dump-dense") {
        dumpDense();
        return 0;
    }
    std::vector<std::string> checked, tuned;
    for (const std::string& photo : CorpusPhotos())
        (kTunedOn.count(photo) ? tuned : checked).push_back(photo);
    if (checked.empty()) {
        std::printf("SKIPPED: no photos in %s (PIXTARN_CORPUS names the corpus folder)\n", CorpusPhotoFolder().c_str());
        return 0;
    }
    const bool all = argc > 1 && std::string(argv[1]) == "--all";
    for (const auto* photos : {&checked, &tuned}) {
        if (photos == &tuned && !all)
            break;
        std::printf("== %s photos:", photos == &checked ? "checked (not tuned on)" : "tuned-on");
        for (const std::string& photo : *photos)
            std::printf(" %s", photo.c_str());
        std::printf("\n");
        cleanAndRandom(*photos);
        wholePhotos(*photos);
        sequential(*photos);
        ownTexts(*photos);
        greyPictures(*photos);
        greyReplacement(*photos);
    }
    denseCrops(CorpusPhotos());
    cannotBeJudged();
    return 0;
}
