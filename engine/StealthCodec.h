// Hiding that resists detection: a passphrase-keyed order of the pixels, costs that follow the picture's texture,
// changes of one to a pixel's three values alike (a value at 0 or 255 kept there) chosen by a syndrome-trellis
// code, and an encrypted payload. docs/stealth-format.md describes every byte.
#pragma once

#include "cipher/SealSettings.h"
#include "cipher/SecretBytes.h"
#include "platform/PixtarnError.h"
#include "platform/TBitmap.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// A wrong passphrase, a picture without such a text, or a changed picture: the program cannot tell them apart.
class StealthNotFoundError : public PixtarnError {
public:
    StealthNotFoundError()
        : PixtarnError("Das Bild enthält keinen unauffällig versteckten Text zu dieser Passphrase, oder es wurde "
                       "verändert.") {}
};

// A text beyond the recommended maximum, or a picture too small for any: the message gives the numbers.
class StealthTooLongError : public RefusedInput {
public:
    using RefusedInput::RefusedInput;
};

namespace StealthCodec {

// The first pixels of the order carry the payload's length, one bit in the parity of each group of eight.
constexpr std::uint32_t kLengthGroups = 32;
constexpr std::uint32_t kGroupSize = 8;
constexpr std::uint32_t kLengthElements = kLengthGroups * kGroupSize;
// The random nonce in front of the ciphertext and the tag behind it.
constexpr std::uint32_t kPayloadOverhead = 24 + 16;
// The recommended maximum payload, 0.1 bits per colour value of the pixels after the length's share: the highest
// payload measured at which a detector of the channels' co-occurrence still errs in at least 35 % of the pictures.
// A grey picture holds as many bits, 0.3 per pixel, its one grey value: the highest grey payload measured, at which
// the detectors still err in more than 40 % of the grey pictures.
constexpr std::uint64_t kRateNumerator = 1;
constexpr std::uint64_t kRateDenominator = 10;
// The fixed salt of the key derivation; the salt cannot travel in the picture, as it is needed to find anything.
inline constexpr char kSalt[] = "pixtarn-stealth1";

// Reports the share of the work done, in percent.
using Progress = std::function<void(int percent)>;

// Colour values the picture offers: red, green and blue of every pixel.
std::uint64_t ColourValues(std::int32_t width, std::int32_t height);
// The longest text, in bytes, hidden at the recommended maximum; 0 also where not even an empty text fits
// (see Fits).
std::uint64_t Capacity(std::int32_t width, std::int32_t height);
bool Fits(std::int32_t width, std::int32_t height, std::uint64_t textBytes);
// Throws StealthTooLongError unless the text fits at the recommended maximum.
void CheckFits(std::int32_t width, std::int32_t height, std::uint64_t textBytes);

// Which of each two of a pixel's channels costs less, as FlipPixel takes it: bit 0 set where green costs less than
// blue, bit 1 where red costs less than blue, bit 2 where red costs less than green.
std::uint8_t CostOrder(float blue, float green, float red);
// Flips the parity of the pixel's blue + green + red by moving one or three of them by one (see "Changes" in
// docs/stealth-format.md): upwards where a value is 255 and none 0, downwards where one is 0 and none 255, else as
// keyUpwards says; a value already at its end in that direction stays, and of two values left to move only the
// cheaper moves (costOrder from CostOrder). A pixel with a 0 and a 255 changes its green value alone.
void FlipPixel(std::uint8_t* pixel, bool keyUpwards, std::uint8_t costOrder);

// Throws, before any key is derived, PixtarnError for an empty passphrase and StealthTooLongError for a text beyond
// the capacity. A grey picture stored in colour (red, green and blue alike in every pixel) stays grey, as a grey
// pixel always moves whole.
void Hide(TBitmap& picture, std::string_view text, const SecretBytes& passphrase, const SealSettings& settings,
          const Progress& progress = {});
// The same without the recommended maximum, for measuring how detectable the payload is; refuses only a payload of more
// bits than the picture has pixels after the length's share.
void HideAtAnyRate(TBitmap& picture, std::string_view text, const SecretBytes& passphrase, const SealSettings& settings,
                   const Progress& progress = {});
// Throws StealthNotFoundError unless the picture carries a text hidden with this passphrase and settings, in the
// pixel layout or in the first one, where each colour value carried a bit of its own.
std::string Reveal(const TBitmap& picture, const SecretBytes& passphrase, const SealSettings& settings,
                   const Progress& progress = {});

} // namespace StealthCodec
