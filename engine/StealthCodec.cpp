#include "engine/StealthCodec.h"

#include "cipher/StrongCipher.h"
#include "engine/AdaptiveCost.h"
#include "engine/KeyedOrder.h"
#include "engine/SyndromeTrellis.h"
#include "platform/Parallel.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace StealthCodec {
namespace {

constexpr std::size_t kKeyBytes = 32;
constexpr char kKeyContext[crypto_kdf_CONTEXTBYTES + 1] = "PXSTEALT";
constexpr std::uint64_t kOrderKeyId = 1;
constexpr std::uint64_t kCipherKeyId = 2;
// The order key's ChaCha20 streams, told apart by the first byte of the nonce.
constexpr unsigned char kOrderStream = 0;
constexpr unsigned char kColumnStream = 1;
constexpr unsigned char kDirectionStream = 2;
constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;

static_assert(sizeof kSalt - 1 == crypto_pwhash_SALTBYTES);
static_assert(kNonceBytes + crypto_aead_xchacha20poly1305_ietf_ABYTES == kPayloadOverhead);
static_assert(SyndromeTrellis::kHeight == 7, "the column rule below sets the submatrix's first and last row");

struct Keys {
    SecretBytes Order{kKeyBytes};
    SecretBytes Cipher{kKeyBytes};
};

void report(const Progress& progress, int percent) {
    if (progress)
        progress(percent);
}

Keys deriveKeys(const SecretBytes& passphrase, const SealSettings& settings) {
    StrongCipher::CheckLimits(settings.OpsLimit, settings.MemLimitKiB, settings);
    StartSodium();
    SecretBytes master(kKeyBytes);
    if (crypto_pwhash(master.data(), master.size(), reinterpret_cast<const char*>(passphrase.data()), passphrase.size(),
                      reinterpret_cast<const unsigned char*>(kSalt), settings.OpsLimit,
                      std::size_t{settings.MemLimitKiB} * 1024, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw PixtarnError("Für die Schlüsselableitung fehlt der Speicher (" +
                           std::to_string(settings.MemLimitKiB / 1024) + " MiB).");
    Keys keys;
    crypto_kdf_derive_from_key(keys.Order.data(), kKeyBytes, kOrderKeyId, kKeyContext, master.data());
    crypto_kdf_derive_from_key(keys.Cipher.data(), kKeyBytes, kCipherKeyId, kKeyContext, master.data());
    return keys;
}

std::vector<std::uint8_t> keyStream(const Keys& keys, unsigned char purpose, std::size_t bytes) {
    std::array<unsigned char, crypto_stream_chacha20_ietf_NONCEBYTES> nonce{};
    nonce[0] = purpose;
    std::vector<std::uint8_t> stream(std::max<std::size_t>(bytes, 1));
    crypto_stream_chacha20_ietf(stream.data(), bytes, nonce.data(), keys.Order.data());
    stream.resize(bytes);
    return stream;
}

std::uint32_t littleEndian32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The order of the colour values and the mask that hides the length's bits.
struct OrderStream {
    KeyedOrder Order;
    std::uint32_t LengthMask;
};

OrderStream orderFor(const Keys& keys, std::uint32_t values) {
    const std::vector<std::uint8_t> stream = keyStream(keys, kOrderStream, 20);
    KeyedOrder::RoundKeys roundKeys{};
    for (std::size_t i = 0; i < roundKeys.size(); ++i)
        roundKeys[i] = littleEndian32(stream.data() + 4 * i);
    return {KeyedOrder(roundKeys, values), littleEndian32(stream.data() + 16)};
}

// Every column has its first and last of the seven rows set, the rest from the key.
std::vector<std::uint8_t> columnsFor(const Keys& keys, std::size_t width) {
    std::vector<std::uint8_t> columns = keyStream(keys, kColumnStream, width);
    for (std::uint8_t& column : columns)
        column = static_cast<std::uint8_t>((column & 0x7F) | 0x41);
    return columns;
}

// Colour value e is channel e / pixels (0 blue, 1 green, 2 red) of pixel e % pixels, counted row by row.
struct ValueAt {
    std::uint32_t Pixels;
    std::int32_t Width;
    int BytesPerPixel;

    template <class Picture> auto operator()(Picture& picture, std::uint32_t value) const {
        const std::uint32_t pixel = value % Pixels;
        const auto y = static_cast<std::int32_t>(pixel / static_cast<std::uint32_t>(Width));
        const std::uint32_t x = pixel % static_cast<std::uint32_t>(Width);
        return picture.Row(y) + std::size_t{x} * static_cast<std::size_t>(BytesPerPixel) + value / Pixels;
    }
};

// The low bits of the values at positions first, first + 1, ... of the order.
// The values lie scattered over the whole picture: a batch of them is fetched ahead before any is read.
void gatherLowBits(const TBitmap& picture, const KeyedOrder& order, const ValueAt& valueAt, std::uint32_t first,
                   std::vector<std::uint8_t>& bits) {
    constexpr std::uint32_t kBatch = 256;
    ForEachRange(bits.size(), 64 * kBatch, [&](std::size_t begin, std::size_t end) {
        std::array<const std::uint8_t*, kBatch> values{};
        for (auto start = static_cast<std::uint32_t>(begin); start < end; start += kBatch) {
            const auto batch = static_cast<std::uint32_t>(std::min<std::size_t>(kBatch, end - start));
            for (std::uint32_t k = 0; k < batch; ++k) {
                values[k] = valueAt(picture, order(first + start + k));
                __builtin_prefetch(values[k]);
            }
            for (std::uint32_t k = 0; k < batch; ++k)
                bits[start + k] = *values[k] & 1u;
        }
    });
}

// The payload is spread over every colour value after the length's share, at the rate its length implies.
std::uint64_t payloadValues(std::uint64_t values) {
    return values - kLengthElements;
}

std::uint64_t maxPayloadBits(std::uint64_t values) {
    return values <= kLengthElements ? 0 : (values - kLengthElements) * kRateNumerator / kRateDenominator;
}

std::string rateText() {
    const std::uint64_t hundredths = kRateNumerator * 100 / kRateDenominator;
    return "0," + std::to_string(hundredths / 10) + std::to_string(hundredths % 10);
}

void refuseTooLong(std::int32_t width, std::int32_t height, std::uint64_t textBytes) {
    const std::uint64_t values = ColourValues(width, height);
    const std::uint64_t emptyBits = 8 * kPayloadOverhead;
    if (maxPayloadBits(values) < emptyBits) {
        const std::uint64_t needed =
            kLengthElements + (emptyBits * kRateDenominator + kRateNumerator - 1) / kRateNumerator;
        throw StealthTooLongError("Das Bild ist zu klein für unauffälliges Verstecken: es hat " +
                                  std::to_string(values) + " Farbwerte, nötig sind mindestens " +
                                  std::to_string(needed) + ".");
    }
    throw StealthTooLongError("Der Text ist zu lang für unauffälliges Verstecken: " + std::to_string(textBytes) +
                              " Byte; das Bild fasst unauffällig höchstens " + std::to_string(Capacity(width, height)) +
                              " Byte (" + rateText() + " Bit je Farbwert).");
}

std::string sealPayload(std::string_view text, const Keys& keys, const SealSettings& settings) {
    std::array<unsigned char, kNonceBytes> nonce{};
    if (settings.Nonce)
        nonce = *settings.Nonce;
    else
        randombytes_buf(nonce.data(), nonce.size());
    std::string payload(kPayloadOverhead + text.size(), '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(payload.data());
    std::copy(nonce.begin(), nonce.end(), bytes);
    static const unsigned char nothing = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        bytes + kNonceBytes, nullptr, text.empty() ? &nothing : reinterpret_cast<const unsigned char*>(text.data()),
        text.size(), nullptr, 0, nullptr, nonce.data(), keys.Cipher.data());
    return payload;
}

std::vector<std::uint8_t> bitsOf(std::string_view bytes) {
    std::vector<std::uint8_t> bits(bytes.size() * 8);
    for (std::size_t i = 0; i < bits.size(); ++i)
        bits[i] = static_cast<std::uint8_t>((static_cast<unsigned char>(bytes[i / 8]) >> (i % 8)) & 1u);
    return bits;
}

// The low bits and costs of the values at positions 0 .. count - 1 of the order, gathered in the picture's own
// order a channel at a time, so that one cost plane is held at once and no table of the values' numbers is needed.
void gatherWithCosts(const TBitmap& picture, const KeyedOrder& order, std::size_t count,
                     std::vector<std::uint8_t>& bits, std::vector<float>& costs) {
    const std::int32_t width = picture.Width();
    const auto pixels = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(picture.Height());
    const int bytesPerPixel = picture.BytesPerPixel();
    bits.resize(count);
    costs.resize(count);
    std::vector<float> plane;
    std::vector<float> scratch;
    for (std::uint32_t channel = 0; channel < 3; ++channel) {
        AdaptiveCost::ChannelCosts(picture, static_cast<int>(channel), plane, scratch);
        ForEachRange(static_cast<std::size_t>(picture.Height()), 16, [&](std::size_t begin, std::size_t end) {
            for (auto y = static_cast<std::int32_t>(begin); y < static_cast<std::int32_t>(end); ++y) {
                const std::uint8_t* row = picture.Row(y) + channel;
                const std::uint32_t first = static_cast<std::uint32_t>(y) * static_cast<std::uint32_t>(width);
                for (std::int32_t x = 0; x < width; ++x) {
                    const std::uint32_t pixel = first + static_cast<std::uint32_t>(x);
                    const std::uint32_t position = order.Position(channel * pixels + pixel);
                    if (position < count) {
                        bits[position] = row[x * bytesPerPixel] & 1u;
                        costs[position] = plane[pixel];
                    }
                }
            }
        });
    }
}

// In each group whose parity differs from its length bit, the cheapest value is marked for a change.
void settleLength(std::vector<std::uint8_t>& bits, const std::vector<float>& costs, std::uint32_t maskedLength) {
    for (std::uint32_t group = 0; group < kLengthGroups; ++group) {
        const std::size_t first = std::size_t{group} * kGroupSize;
        unsigned parity = 0;
        for (std::size_t t = first; t < first + kGroupSize; ++t)
            parity ^= bits[t];
        if (parity != ((maskedLength >> group) & 1u)) {
            const auto cheapest = std::min_element(costs.begin() + static_cast<std::ptrdiff_t>(first),
                                                   costs.begin() + static_cast<std::ptrdiff_t>(first + kGroupSize));
            bits[static_cast<std::size_t>(cheapest - costs.begin())] ^= 1u;
        }
    }
}

// Changes by one every value whose low bit must flip: upwards from 0, downwards from 255, else as the key says.
void applyChanges(TBitmap& picture, const Keys& keys, const KeyedOrder& order, const std::vector<std::uint8_t>& before,
                  const std::vector<std::uint8_t>& bits, const ValueAt& valueAt) {
    std::vector<std::uint32_t> changed;
    for (std::size_t t = 0; t < bits.size(); ++t)
        if (before[t] != bits[t])
            changed.push_back(order(static_cast<std::uint32_t>(t)));
    const std::vector<std::uint8_t> directions = keyStream(keys, kDirectionStream, (changed.size() + 7) / 8);
    for (std::size_t i = 0; i < changed.size(); ++i) {
        std::uint8_t* value = valueAt(picture, changed[i]);
        const bool upwards = *value == 0 || (*value != 255 && ((directions[i / 8] >> (i % 8)) & 1u) != 0);
        *value = static_cast<std::uint8_t>(upwards ? *value + 1 : *value - 1);
    }
}

} // namespace

std::uint64_t ColourValues(std::int32_t width, std::int32_t height) {
    return width <= 0 || height <= 0 ? 0 : 3 * std::uint64_t(width) * std::uint64_t(height);
}

std::uint64_t Capacity(std::int32_t width, std::int32_t height) {
    const std::uint64_t bytes = maxPayloadBits(ColourValues(width, height)) / 8;
    return bytes < kPayloadOverhead ? 0 : bytes - kPayloadOverhead;
}

bool Fits(std::int32_t width, std::int32_t height, std::uint64_t textBytes) {
    const std::uint64_t bytes = maxPayloadBits(ColourValues(width, height)) / 8;
    return bytes >= kPayloadOverhead && textBytes <= bytes - kPayloadOverhead;
}

void CheckFits(std::int32_t width, std::int32_t height, std::uint64_t textBytes) {
    if (!Fits(width, height, textBytes))
        refuseTooLong(width, height, textBytes);
}

void CheckCover(const TBitmap& picture) {
    const int bytesPerPixel = picture.BytesPerPixel();
    for (std::int32_t y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* row = picture.Row(y);
        for (std::int32_t x = 0; x < picture.Width(); ++x, row += bytesPerPixel)
            if (row[0] != row[1] || row[1] != row[2])
                return;
    }
    throw RefusedInput("Das Bild ist grau (Rot, Grün und Blau sind in jedem Pixel gleich): unauffälliges Verstecken "
                       "würde ihm Farbe geben und sich damit verraten.");
}

void Hide(TBitmap& picture, std::string_view text, const SecretBytes& passphrase, const SealSettings& settings,
          const Progress& progress) {
    if (!passphrase.empty()) {
        CheckCover(picture);
        CheckFits(picture.Width(), picture.Height(), text.size());
    }
    HideAtAnyRate(picture, text, passphrase, settings, progress);
}

void HideAtAnyRate(TBitmap& picture, std::string_view text, const SecretBytes& passphrase, const SealSettings& settings,
                   const Progress& progress) {
    if (passphrase.empty())
        throw PixtarnError("Die Passphrase darf nicht leer sein.");
    const std::uint64_t values = ColourValues(picture.Width(), picture.Height());
    if (values <= kLengthElements || (kPayloadOverhead + std::uint64_t{text.size()}) * 8 > values - kLengthElements)
        refuseTooLong(picture.Width(), picture.Height(), text.size());
    report(progress, 0);
    const Keys keys = deriveKeys(passphrase, settings);
    report(progress, 60);
    const std::string payload = sealPayload(text, keys, settings);
    const std::vector<std::uint8_t> message = bitsOf(payload);
    const auto carriers = static_cast<std::uint32_t>(payloadValues(values));
    const OrderStream order = orderFor(keys, static_cast<std::uint32_t>(values));
    const ValueAt valueAt{static_cast<std::uint32_t>(values / 3), picture.Width(), picture.BytesPerPixel()};

    std::vector<std::uint8_t> bits;
    std::vector<float> costs;
    gatherWithCosts(picture, order.Order, kLengthElements + std::size_t{carriers}, bits, costs);
    report(progress, 75);
    const std::vector<std::uint8_t> before = bits;
    settleLength(bits, costs, static_cast<std::uint32_t>(payload.size()) ^ order.LengthMask);
    SyndromeTrellis::Embed(bits.data() + kLengthElements, costs.data() + kLengthElements, carriers, message.data(),
                           message.size(), columnsFor(keys, SyndromeTrellis::Width(carriers, message.size())).data());
    report(progress, 95);
    applyChanges(picture, keys, order.Order, before, bits, valueAt);
    report(progress, 100);
}

std::string Reveal(const TBitmap& picture, const SecretBytes& passphrase, const SealSettings& settings,
                   const Progress& progress) {
    const std::uint64_t values = ColourValues(picture.Width(), picture.Height());
    if (values < kLengthElements + 8 * kPayloadOverhead || passphrase.empty())
        throw StealthNotFoundError();
    report(progress, 0);
    const Keys keys = deriveKeys(passphrase, settings);
    report(progress, 80);
    const OrderStream order = orderFor(keys, static_cast<std::uint32_t>(values));
    const ValueAt valueAt{static_cast<std::uint32_t>(values / 3), picture.Width(), picture.BytesPerPixel()};
    std::vector<std::uint8_t> lengthBits(kLengthElements);
    gatherLowBits(picture, order.Order, valueAt, 0, lengthBits);
    std::uint32_t length = order.LengthMask;
    for (std::uint32_t t = 0; t < kLengthElements; ++t)
        length ^= static_cast<std::uint32_t>(lengthBits[t]) << (t / kGroupSize);
    if (length < kPayloadOverhead || std::uint64_t{length} * 8 > values - kLengthElements)
        throw StealthNotFoundError();

    const std::size_t messageBits = std::size_t{length} * 8;
    const auto carriers = static_cast<std::uint32_t>(payloadValues(values));
    std::vector<std::uint8_t> bits(carriers);
    gatherLowBits(picture, order.Order, valueAt, kLengthElements, bits);
    std::vector<std::uint8_t> message(messageBits);
    SyndromeTrellis::Extract(bits.data(), carriers, message.data(), messageBits,
                             columnsFor(keys, SyndromeTrellis::Width(carriers, messageBits)).data());
    report(progress, 95);

    std::string payload(length, '\0');
    for (std::size_t i = 0; i < messageBits; ++i)
        payload[i / 8] = static_cast<char>(payload[i / 8] | (message[i] << (i % 8)));
    std::string text(length - kPayloadOverhead, '\0');
    static unsigned char nothing = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(payload.data());
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            text.empty() ? &nothing : reinterpret_cast<unsigned char*>(text.data()), nullptr, nullptr,
            bytes + kNonceBytes, length - kNonceBytes, nullptr, 0, bytes, keys.Cipher.data()) != 0)
        throw StealthNotFoundError();
    report(progress, 100);
    return text;
}

} // namespace StealthCodec
