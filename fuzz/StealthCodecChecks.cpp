#include "fuzz/FuzzChecks.h"

#include "engine/StealthCodec.h"
#include "engine/UKManage.h"
#include "fuzz/FuzzCheck.h"
#include "platform/PixtarnError.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace {

// One pass over 64 KiB instead of the program's 256 MiB, so every input costs a fraction of a millisecond.
SealSettings lowLimits() {
    SealSettings settings;
    settings.OpsLimit = 1;
    settings.MemLimitKiB = 64;
    return settings;
}

// Pictures of a few hundred to a few thousand pixels, the input's bytes repeated over the values: flat, striped
// or noisy as the fuzzer likes.
TBitmap pictureFrom(FuzzInput input) {
    const std::int32_t width = 1 + input[0] % 80;
    const std::int32_t height = 1 + input[1] % 80;
    TBitmap picture(width, height, input[2] % 2 ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
    const FuzzInput fill = input.subspan(4);
    std::size_t at = 0;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::size_t i = 0; i < picture.Stride(); ++i, ++at)
            picture.Row(y)[i] = fill.empty() ? 0 : fill[at % fill.size()];
    return picture;
}

} // namespace

void CheckStealthCodec(FuzzInput input) {
    if (input.size() < 4)
        return;
    const TBitmap picture = pictureFrom(input);
    const SecretBytes passphrase(std::string_view("Fuzz-Passphrase"));
    // Whatever the picture holds, reading finds nothing or a text, never anything else.
    try {
        const std::string found = KManage::RevealStealthText(picture, passphrase, lowLimits());
        FUZZ_CHECK(found.size() * 8 <= 3 * std::uint64_t(picture.Width()) * std::uint64_t(picture.Height()));
    } catch (const PixtarnError& error) {
        FUZZ_CHECK(std::string(error.what()).find("keinen unauffällig versteckten Text") != std::string::npos);
    }
    // A text that fits comes back from the same picture, changed by at most one per colour value.
    const std::size_t length =
        std::min<std::size_t>(input[3], KManage::StealthCapacity(picture.Width(), picture.Height()));
    if (!KManage::StealthFits(picture.Width(), picture.Height(), length))
        return;
    const std::string text(reinterpret_cast<const char*>(input.data()), std::min(length, input.size()));
    TBitmap carrier = picture;
    // A grey picture is refused, and stays as it was.
    try {
        KManage::CheckStealthCover(picture);
    } catch (const RefusedInput&) {
        bool refused = false;
        try {
            KManage::HideStealthText(carrier, text, passphrase, lowLimits());
        } catch (const RefusedInput&) {
            refused = true;
        }
        FUZZ_CHECK(refused && carrier.SamePixels(picture));
        return;
    }
    KManage::HideStealthText(carrier, text, passphrase, lowLimits());
    FUZZ_CHECK(KManage::RevealStealthText(carrier, passphrase, lowLimits()) == text);
    for (std::int32_t y = 0; y < picture.Height(); ++y)
        for (std::size_t i = 0; i < picture.Stride(); ++i) {
            const int change = carrier.Row(y)[i] - picture.Row(y)[i];
            FUZZ_CHECK(change >= -1 && change <= 1);
            FUZZ_CHECK(change == 0 || picture.BytesPerPixel() == 3 || i % 4 != 3);
        }
    // A carrier changed in a few values, its length's bits among them, gives the text or nothing.
    const std::size_t changes = 1 + input[2] / 2 % 4;
    for (std::size_t k = 0; k < changes && 5 + 2 * k < input.size(); ++k) {
        const std::size_t at = (std::size_t{input[4 + 2 * k]} << 8 | input[5 + 2 * k]) % carrier.ByteCount();
        carrier.Bits()[at] ^= 1;
    }
    std::optional<std::string> found;
    try {
        found = KManage::RevealStealthText(carrier, passphrase, lowLimits());
    } catch (const StealthNotFoundError&) {
    }
    FUZZ_CHECK(!found || *found == text);
}
