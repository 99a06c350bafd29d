#include "fuzz/FuzzChecks.h"

#include "engine/StealthCodec.h"
#include "engine/SyndromeTrellis.h"
#include "fuzz/FuzzCheck.h"
#include "platform/BmpCodec.h"
#include "platform/Parallel.h"
#include "platform/PixtarnError.h"
#include "platform/PngCodec.h"
#include "platform/RandomGenerator.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The input: a header, the passphrase, then the picture's bytes, raw or as a BMP or PNG file.
// header[0] bit 0: 32 bits a pixel (raw); bits 1-2: 0 or 1 raw, 2 BMP, 3 PNG; bits 3-4: values changed after hiding,
// less one; bits 5-7: the height's high bits (raw). header[1], header[2]: width and height less one (raw), the
// height's low bits. header[3]: the text's length. header[4] bits 0-4: the passphrase's length; bit 5: the trellis
// walked state by state (in pictures of up to 1024 pixels). header[5..12]: where the changed values lie, two bytes
// each.
constexpr std::size_t kHeaderBytes = 13;
constexpr std::uint8_t kBmpSource = 2;
constexpr std::uint8_t kPngSource = 3;
// Pictures of at most 4096 pixels (64 x 64, or one column of 2048): hiding walks the trellis through every pixel,
// and larger ones would cost milliseconds each under the sanitizers while taking the same paths. (Blocks so wide that
// the trellis walks their cheapest pixels alone come only in pictures five times as large; the trellis's own tests
// take them.)
constexpr std::int32_t kMaxPixels = 4096;

// One pass over 64 KiB instead of the program's 256 MiB, so every derivation costs a fraction of a millisecond.
SealSettings lowLimits() {
    SealSettings settings;
    settings.OpsLimit = 1;
    settings.MemLimitKiB = 64;
    // A fixed nonce keeps every run of an input alike, as the fuzzer needs.
    settings.Nonce.emplace();
    settings.Nonce->fill(0x5A);
    return settings;
}

// The input's bytes repeated over the values: flat, striped or noisy as the fuzzer likes.
TBitmap rawPicture(FuzzInput header, FuzzInput bytes) {
    const std::int32_t width = 1 + header[1];
    const std::int32_t height = std::min(1 + (header[0] >> 5 << 8 | header[2]), kMaxPixels / width);
    TBitmap picture(width, height, header[0] % 2 ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
    std::uint8_t* values = picture.Bits();
    for (std::size_t at = 0; at < picture.ByteCount(); ++at)
        values[at] = bytes.empty() ? 0 : bytes[at % bytes.size()];
    return picture;
}

std::uint32_t bigEndian32(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// A file the program's readers open, or nothing: refused, or too large to fuzz quickly (judged by its header,
// before any pixel is decoded).
std::optional<TBitmap> filePicture(std::uint8_t source, FuzzInput bytes) {
    constexpr auto most = static_cast<std::uint64_t>(kMaxPixels);
    try {
        if (source == kBmpSource) {
            const BmpDimensions size = BmpDimensionsOf(bytes);
            if (std::uint64_t(size.Width) * std::uint64_t(size.Height < 0 ? -size.Height : size.Height) > most)
                return std::nullopt;
            return DecodeBmp(bytes);
        }
        if (bytes.size() < 24 || std::uint64_t{bigEndian32(&bytes[16])} * bigEndian32(&bytes[20]) > most)
            return std::nullopt;
        return DecodePng(bytes).Picture;
    } catch (const PixtarnError&) {
        return std::nullopt;
    }
}

bool samePicture(const TBitmap& one, const TBitmap& other) {
    return one.Width() == other.Width() && one.Height() == other.Height() && one.SamePixels(other);
}

// Whatever the picture holds, reading finds nothing or a text its colour values can carry.
std::optional<std::string> revealed(const TBitmap& picture, const SecretBytes& passphrase) {
    try {
        std::string text = StealthCodec::Reveal(picture, passphrase, lowLimits());
        const std::uint64_t values = StealthCodec::ColourValues(picture.Width(), picture.Height());
        FUZZ_CHECK((text.size() + StealthCodec::kPayloadOverhead) * 8 <= values - StealthCodec::kLengthElements);
        return text;
    } catch (const StealthNotFoundError&) {
        return std::nullopt;
    }
}

// Hiding at the recommended maximum refuses an empty passphrase and a text too long, each with its own error and
// the picture unchanged; true where it hid the text.
bool hidOrRefused(TBitmap& carrier, const std::string& text, const SecretBytes& passphrase) {
    const TBitmap before = carrier;
    const auto fitsIn = [&](std::uint64_t bytes) {
        return StealthCodec::Fits(carrier.Width(), carrier.Height(), bytes);
    };
    const bool fits = fitsIn(text.size());
    // The capacity is the longest text that fits, 0 where not even an empty one does.
    const std::uint64_t capacity = StealthCodec::Capacity(carrier.Width(), carrier.Height());
    FUZZ_CHECK(fitsIn(0) ? fitsIn(capacity) && !fitsIn(capacity + 1) : capacity == 0);
    FUZZ_CHECK(fits == (fitsIn(0) && text.size() <= capacity));
    try {
        StealthCodec::Hide(carrier, text, passphrase, lowLimits());
    } catch (const StealthTooLongError&) {
        FUZZ_CHECK(!passphrase.empty() && !fits);
        FUZZ_CHECK(samePicture(carrier, before));
        return false;
    } catch (const PixtarnError& error) {
        FUZZ_CHECK(passphrase.empty() && std::string_view(error.what()) == "Die Passphrase darf nicht leer sein.");
        FUZZ_CHECK(samePicture(carrier, before));
        return false;
    }
    FUZZ_CHECK(!passphrase.empty() && fits);
    return true;
}

// The text hidden comes back from the carrier, no colour value moved by more than one, no fourth byte at all, a
// pixel's values moved one or three at a time and all the same way (so its parity flipped), and every grey pixel
// still grey.
void checkCarrier(const TBitmap& picture, const TBitmap& carrier, const std::string& text,
                  const SecretBytes& passphrase) {
    FUZZ_CHECK(revealed(carrier, passphrase) == text);
    const auto bytesPerPixel = static_cast<std::size_t>(picture.BytesPerPixel());
    for (std::int32_t y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* was = picture.Row(y);
        const std::uint8_t* is = carrier.Row(y);
        for (std::size_t i = 0; i < std::size_t(picture.Width()) * bytesPerPixel; ++i) {
            const int change = is[i] - was[i];
            FUZZ_CHECK(change >= -1 && change <= 1);
            FUZZ_CHECK(change == 0 || bytesPerPixel == 3 || i % 4 != 3);
        }
        for (std::size_t at = 0; at < std::size_t(picture.Width()) * bytesPerPixel; at += bytesPerPixel) {
            int moved = 0, sum = 0;
            for (std::size_t channel = 0; channel < 3; ++channel) {
                moved += is[at + channel] != was[at + channel];
                sum += is[at + channel] - was[at + channel];
            }
            FUZZ_CHECK(moved == 0 || ((moved == 1 || moved == 3) && (sum == moved || sum == -moved)));
            if (was[at] == was[at + 1] && was[at + 1] == was[at + 2])
                FUZZ_CHECK(is[at] == is[at + 1] && is[at + 1] == is[at + 2]);
        }
    }
}

// Sets the fastest way through the trellis back when it ends, as the program has it.
struct FastestWayBack {
    FastestWayBack() = default;
    FastestWayBack(const FastestWayBack&) = delete;
    FastestWayBack& operator=(const FastestWayBack&) = delete;
    ~FastestWayBack() {
        if (!SyndromeTrellis::UseWay(SyndromeTrellis::Way::Avx2))
            SyndromeTrellis::UseWay(SyndromeTrellis::Way::Plain);
    }
};

// What an input holds, as the target reads it.
struct Parsed {
    FuzzInput Header;
    SecretBytes Passphrase;
    FuzzInput Bytes;
    std::optional<TBitmap> Picture;
};

Parsed parse(FuzzInput input) {
    const FuzzInput header = input.first(kHeaderBytes);
    const std::size_t passphraseBytes = std::min<std::size_t>(header[4] & 31, input.size() - kHeaderBytes);
    Parsed parsed{
        header,
        SecretBytes(std::string_view(reinterpret_cast<const char*>(input.data()) + kHeaderBytes, passphraseBytes)),
        input.subspan(kHeaderBytes + passphraseBytes),
        {}};
    const auto source = static_cast<std::uint8_t>(header[0] >> 1 & 3);
    parsed.Picture = source == kBmpSource || source == kPngSource ? filePicture(source, parsed.Bytes)
                                                                  : rawPicture(header, parsed.Bytes);
    return parsed;
}

} // namespace

void CheckStealthCodec(FuzzInput input) {
    if (input.size() < kHeaderBytes)
        return;
    // One thread, as the codec's small pictures mostly get anyway: starting threads would cost more than the work.
    const CoreShare oneCore(1);
    const Parsed parsed = parse(input);
    if (!parsed.Picture)
        return;
    const FuzzInput header = parsed.Header;
    const SecretBytes& passphrase = parsed.Passphrase;
    const TBitmap& picture = *parsed.Picture;
    // Either way through the trellis gives the same bits; the fastest the processor has is the program's own. The
    // plain way takes several times as long, and small pictures take all its paths.
    const FastestWayBack fastestWay;
    const bool plain = header[4] & 32 && std::int64_t{picture.Width()} * picture.Height() <= 1024;
    SyndromeTrellis::UseWay(plain ? SyndromeTrellis::Way::Plain : SyndromeTrellis::Way::Avx2);
    revealed(picture, passphrase);

    // A text of the input's length, hidden at the recommended maximum where it may, else at any rate where it fits.
    std::string text(header[3], '\0');
    for (std::size_t i = 0; i < text.size() && !parsed.Bytes.empty(); ++i)
        text[i] = static_cast<char>(parsed.Bytes[(i * 7) % parsed.Bytes.size()]);
    TBitmap carrier = picture;
    if (!hidOrRefused(carrier, text, passphrase)) {
        const std::uint64_t pixels = std::uint64_t(picture.Width()) * std::uint64_t(picture.Height());
        if (passphrase.empty() || pixels <= StealthCodec::kLengthElements ||
            (pixels - StealthCodec::kLengthElements) / 8 < StealthCodec::kPayloadOverhead)
            return;
        text.resize(std::min<std::size_t>(text.size(), (pixels - StealthCodec::kLengthElements) / 8 -
                                                           StealthCodec::kPayloadOverhead));
        StealthCodec::HideAtAnyRate(carrier, text, passphrase, lowLimits());
    }
    checkCarrier(picture, carrier, text, passphrase);

    // A carrier changed in a few values, its length's bits among them, gives the text or nothing.
    const std::size_t changes = 1 + (header[0] >> 3) % 4;
    for (std::size_t k = 0; k < changes; ++k) {
        const std::size_t at = (std::size_t{header[5 + 2 * k]} << 8 | header[6 + 2 * k]) % carrier.ByteCount();
        carrier.Bits()[at] ^= 1;
    }
    const std::optional<std::string> found = revealed(carrier, passphrase);
    FUZZ_CHECK(!found || *found == text);
}

std::vector<std::vector<std::uint8_t>> StealthCodecSeeds() {
    struct Seed {
        std::int32_t width;
        std::int32_t height;
        TPixelFormat format;
        std::uint8_t source;
        std::string_view text;
        std::string_view passphrase;
        bool plainWay;
    };
    // Raw and in files, 24 and 32 bits, one column, an empty text and one that fills the picture, the trellis walked
    // state by state, and one picture large enough for the recommended maximum.
    const Seed seeds[] = {
        {30, 30, TPixelFormat::pf24bit, 0, "Treffen um acht am Brunnen.", "Fuzz-Passphrase", false},
        {24, 24, TPixelFormat::pf32bit, 1, "", "kurz", true},
        {1, 1024, TPixelFormat::pf24bit, 0, "Die Spalte fasst 56 Bytes, genau so viele sind es hier: ", "Spalte",
         false},
        {64, 64, TPixelFormat::pf24bit, 0, "Gruß", "Größtes Bild", false},
        {32, 32, TPixelFormat::pf24bit, kBmpSource, "Als BMP-Datei.", "Datei", false},
        {30, 30, TPixelFormat::pf32bit, kPngSource, "Als PNG-Datei mit Alpha.", "Datei", false},
    };
    std::vector<std::vector<std::uint8_t>> inputs;
    RandomGenerator::Seed(29);
    for (const Seed& seed : seeds) {
        TBitmap carrier(seed.width, seed.height, seed.format);
        RandomGenerator::NextBytes(carrier.Bits(), carrier.ByteCount());
        carrier.SetHasAlpha(seed.format == TPixelFormat::pf32bit && seed.source == kPngSource);
        const SecretBytes passphrase(seed.passphrase);
        if (StealthCodec::Fits(seed.width, seed.height, seed.text.size()))
            StealthCodec::Hide(carrier, seed.text, passphrase, lowLimits());
        else
            StealthCodec::HideAtAnyRate(carrier, seed.text, passphrase, lowLimits());
        const auto flags = static_cast<std::uint8_t>((seed.format == TPixelFormat::pf32bit ? 1 : 0) | seed.source << 1 |
                                                     (seed.height - 1) >> 8 << 5);
        // The values changed after hiding lie at 0x0001, 0x0203, ...
        std::string input = {static_cast<char>(flags), static_cast<char>(seed.width - 1),
                             static_cast<char>(seed.height - 1), static_cast<char>(seed.text.size()),
                             static_cast<char>(seed.passphrase.size() | (seed.plainWay ? 32 : 0))};
        for (char at = 0; at < 8; ++at)
            input += at;
        input += seed.passphrase;
        std::vector<std::uint8_t> picture;
        if (seed.source == kBmpSource)
            picture = EncodeBmp(carrier);
        else if (seed.source == kPngSource)
            picture = EncodePng(carrier);
        else
            picture.assign(carrier.Bits(), carrier.Bits() + carrier.ByteCount());
        input.append(picture.begin(), picture.end());
        const std::vector<std::uint8_t> bytes(input.begin(), input.end());
        // The target must read the seed's picture as it was made, or the seed would start nowhere.
        const Parsed parsed = parse(bytes);
        FUZZ_CHECK(parsed.Picture && revealed(*parsed.Picture, parsed.Passphrase) == seed.text);
        inputs.push_back(bytes);
    }
    return inputs;
}
