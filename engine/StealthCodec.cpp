#include "engine/StealthCodec.h"

#include "cipher/StrongCipher.h"
#include "engine/AdaptiveCost.h"
#include "engine/KeyedOrder.h"
#include "engine/SyndromeTrellis.h"
#include "platform/Parallel.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <optional>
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

// Hiding writes the pixel layout: each pixel carries the lowest bit of its blue + green + red, and a flip changes all
// three by one the same way, which keeps every difference between the channels, save where a value sits at 0 or 255
// (see FlipPixel). Reading also knows the first layout, where each colour value carried its own lowest bit.
enum class Layout { Pixels, Values };

// Element e of the layout: pixel e, counted row by row, or colour value e, which is channel e / pixels (0 blue,
// 1 green, 2 red) of pixel e % pixels.
struct ElementAt {
    Layout Kind;
    std::uint32_t Pixels;
    std::int32_t Width;
    int BytesPerPixel;

    template <class Picture> auto operator()(Picture& picture, std::uint32_t element) const {
        const std::uint32_t pixel = element % Pixels;
        const auto y = static_cast<std::int32_t>(pixel / static_cast<std::uint32_t>(Width));
        const std::uint32_t x = pixel % static_cast<std::uint32_t>(Width);
        return picture.Row(y) + std::size_t{x} * static_cast<std::size_t>(BytesPerPixel) +
               (Kind == Layout::Values ? element / Pixels : 0);
    }
    std::uint8_t BitAt(const std::uint8_t* at) const {
        return static_cast<std::uint8_t>((Kind == Layout::Pixels ? at[0] ^ at[1] ^ at[2] : at[0]) & 1u);
    }
    std::uint32_t Elements() const { return Kind == Layout::Pixels ? Pixels : 3 * Pixels; }
};

std::uint64_t pixelCount(std::int32_t width, std::int32_t height) {
    return width <= 0 || height <= 0 ? 0 : std::uint64_t(width) * std::uint64_t(height);
}

ElementAt elementsOf(const TBitmap& picture, Layout layout) {
    return {layout, static_cast<std::uint32_t>(pixelCount(picture.Width(), picture.Height())), picture.Width(),
            picture.BytesPerPixel()};
}

// The carried bits of the elements at positions first, first + 1, ... of the order.
// The elements lie scattered over the whole picture: a batch of them is fetched ahead before any is read.
void gatherLowBits(const TBitmap& picture, const KeyedOrder& order, const ElementAt& elementAt, std::uint32_t first,
                   std::vector<std::uint8_t>& bits) {
    constexpr std::uint32_t kBatch = 256;
    ForEachRange(bits.size(), 64 * kBatch, [&](std::size_t begin, std::size_t end) {
        std::array<const std::uint8_t*, kBatch> elements{};
        for (auto start = static_cast<std::uint32_t>(begin); start < end; start += kBatch) {
            const auto batch = static_cast<std::uint32_t>(std::min<std::size_t>(kBatch, end - start));
            for (std::uint32_t k = 0; k < batch; ++k) {
                elements[k] = elementAt(picture, order(first + start + k));
                __builtin_prefetch(elements[k]);
            }
            for (std::uint32_t k = 0; k < batch; ++k)
                bits[start + k] = elementAt.BitAt(elements[k]);
        }
    });
}

// The payload is spread over every pixel after the length's share, at the rate its length implies; the rate is
// reckoned per colour value, three to a pixel.
std::uint64_t maxPayloadBits(std::uint64_t pixels) {
    return pixels <= kLengthElements ? 0 : 3 * (pixels - kLengthElements) * kRateNumerator / kRateDenominator;
}

std::string rateText() {
    const std::uint64_t hundredths = kRateNumerator * 100 / kRateDenominator;
    return "0," + std::to_string(hundredths / 10) + (hundredths % 10 != 0 ? std::to_string(hundredths % 10) : "");
}

void refuseTooLong(std::int32_t width, std::int32_t height, std::uint64_t textBytes) {
    const std::uint64_t values = ColourValues(width, height);
    const std::uint64_t emptyBits = 8 * kPayloadOverhead;
    if (maxPayloadBits(pixelCount(width, height)) < emptyBits) {
        const std::uint64_t perValue = 3 * kRateNumerator;
        const std::uint64_t needed = 3 * (kLengthElements + (emptyBits * kRateDenominator + perValue - 1) / perValue);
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

// A pixel with a 0 and a 255 among its values cannot change whole; its green value changes alone, at a cost above
// any other pixel's, so that the code picks it only where nothing else will do.
constexpr float kStuckCost = 3 * AdaptiveCost::kFlatCost;

bool stuck(const std::uint8_t* pixel) {
    const auto [least, most] = std::minmax({pixel[0], pixel[1], pixel[2]});
    return least == 0 && most == 255;
}

// The carried bits and costs of every pixel, by its position in the order: a pixel costs the sum of its three
// values' costs. The costs are summed in the picture's own order, and each pixel's CostOrder is kept by its
// number for the changes, so no table of the pixels' numbers is needed.
void gatherWithCosts(const TBitmap& picture, const KeyedOrder& order, std::vector<std::uint8_t>& bits,
                     std::vector<float>& costs, std::vector<std::uint8_t>& orders) {
    const std::int32_t width = picture.Width();
    const int bytesPerPixel = picture.BytesPerPixel();
    std::vector<float> pixelCosts;
    {
        std::vector<float> green;
        std::vector<float> red;
        std::vector<float> scratch;
        AdaptiveCost::ChannelCosts(picture, 0, pixelCosts, scratch);
        AdaptiveCost::ChannelCosts(picture, 1, green, scratch);
        AdaptiveCost::ChannelCosts(picture, 2, red, scratch);
        orders.resize(pixelCosts.size());
        ForEachRange(pixelCosts.size(), std::size_t{1} << 16, [&](std::size_t begin, std::size_t end) {
            for (std::size_t p = begin; p < end; ++p) {
                orders[p] = CostOrder(pixelCosts[p], green[p], red[p]);
                pixelCosts[p] = pixelCosts[p] + green[p] + red[p];
            }
        });
    }
    bits.resize(pixelCosts.size());
    costs.resize(pixelCosts.size());
    // Ranges of pixels rather than of rows, so a picture one row high is shared out as well.
    ForEachRange(pixelCosts.size(), std::size_t{1} << 16, [&](std::size_t begin, std::size_t end) {
        for (std::size_t pixel = begin; pixel < end;) {
            const auto y = static_cast<std::int32_t>(pixel / static_cast<std::size_t>(width));
            const std::size_t rowEnd =
                std::min(end, (static_cast<std::size_t>(y) + 1) * static_cast<std::size_t>(width));
            const std::uint8_t* at = picture.Row(y) + (pixel - static_cast<std::size_t>(y) * width) * bytesPerPixel;
            for (; pixel < rowEnd; ++pixel, at += bytesPerPixel) {
                const std::uint32_t position = order.Position(static_cast<std::uint32_t>(pixel));
                bits[position] = static_cast<std::uint8_t>((at[0] ^ at[1] ^ at[2]) & 1u);
                costs[position] = stuck(at) ? kStuckCost : pixelCosts[pixel];
            }
        }
    });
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

// Flips the carried bit of every pixel the code chose, each by FlipPixel with the next bit of the direction stream,
// one bit for every changed pixel whether the pixel heeds it or not.
void applyChanges(TBitmap& picture, const Keys& keys, const KeyedOrder& order, const std::vector<std::uint8_t>& before,
                  const std::vector<std::uint8_t>& bits, const std::vector<std::uint8_t>& orders,
                  const ElementAt& pixelAt) {
    std::vector<std::uint32_t> changed;
    for (std::size_t t = 0; t < bits.size(); ++t)
        if (before[t] != bits[t])
            changed.push_back(order(static_cast<std::uint32_t>(t)));
    const std::vector<std::uint8_t> directions = keyStream(keys, kDirectionStream, (changed.size() + 7) / 8);
    for (std::size_t i = 0; i < changed.size(); ++i)
        FlipPixel(pixelAt(picture, changed[i]), ((directions[i / 8] >> (i % 8)) & 1u) != 0, orders[changed[i]]);
}

// The text hidden in this layout, if any: the length from positions 0 .. 255, the message from the rest, decrypted.
std::optional<std::string> revealIn(const TBitmap& picture, const Keys& keys, Layout layout) {
    const ElementAt elementAt = elementsOf(picture, layout);
    const std::uint32_t elements = elementAt.Elements();
    if (elements < kLengthElements + 8 * kPayloadOverhead)
        return std::nullopt;
    const OrderStream order = orderFor(keys, elements);
    std::vector<std::uint8_t> lengthBits(kLengthElements);
    gatherLowBits(picture, order.Order, elementAt, 0, lengthBits);
    std::uint32_t length = order.LengthMask;
    for (std::uint32_t t = 0; t < kLengthElements; ++t)
        length ^= static_cast<std::uint32_t>(lengthBits[t]) << (t / kGroupSize);
    const std::uint32_t carriers = elements - kLengthElements;
    if (length < kPayloadOverhead || std::uint64_t{length} * 8 > carriers)
        return std::nullopt;

    const std::size_t messageBits = std::size_t{length} * 8;
    std::vector<std::uint8_t> bits(carriers);
    gatherLowBits(picture, order.Order, elementAt, kLengthElements, bits);
    std::vector<std::uint8_t> message(messageBits);
    SyndromeTrellis::Extract(bits.data(), carriers, message.data(), messageBits,
                             columnsFor(keys, SyndromeTrellis::Width(carriers, messageBits)).data());

    std::string payload(length, '\0');
    for (std::size_t i = 0; i < messageBits; ++i)
        payload[i / 8] = static_cast<char>(payload[i / 8] | (message[i] << (i % 8)));
    std::string text(length - kPayloadOverhead, '\0');
    static unsigned char nothing = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(payload.data());
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            text.empty() ? &nothing : reinterpret_cast<unsigned char*>(text.data()), nullptr, nullptr,
            bytes + kNonceBytes, length - kNonceBytes, nullptr, 0, bytes, keys.Cipher.data()) != 0)
        return std::nullopt;
    return text;
}

} // namespace

std::uint8_t CostOrder(float blue, float green, float red) {
    return static_cast<std::uint8_t>((green < blue ? 1u : 0u) | (red < blue ? 2u : 0u) | (red < green ? 4u : 0u));
}

void FlipPixel(std::uint8_t* pixel, bool keyUpwards, std::uint8_t costOrder) {
    if (stuck(pixel)) {
        std::uint8_t& green = pixel[1];
        green = static_cast<std::uint8_t>(green == 0 || (green != 255 && keyUpwards) ? green + 1 : green - 1);
        return;
    }
    // A value at 0 or 255 stays there, as the camera or the JPEG clipped it: pushed off its end it would go from 0
    // to 1 or from 255 to 254, the very step of low-bit replacement that the picture check's estimates count.
    const auto [least, most] = std::minmax({pixel[0], pixel[1], pixel[2]});
    const int step = most == 255 ? 1 : least == 0 ? -1 : keyUpwards ? 1 : -1;
    const std::uint8_t end = step > 0 ? 255 : 0;
    unsigned moving = 0;
    for (unsigned channel = 0; channel < 3; ++channel)
        if (pixel[channel] != end)
            moving |= 1u << channel;
    // Two left to move: the parity flips only where one of them moves, the cheaper (blue, then green on a tie).
    if (moving == 3u)
        moving = costOrder & 1u ? 2u : 1u;
    else if (moving == 5u)
        moving = costOrder & 2u ? 4u : 1u;
    else if (moving == 6u)
        moving = costOrder & 4u ? 4u : 2u;
    // All three at their end: a white pixel goes down, a black one up, whole.
    const int move = moving == 0 ? -step : step;
    for (unsigned channel = 0; channel < 3; ++channel)
        if (moving == 0 || (moving >> channel & 1u) != 0)
            pixel[channel] = static_cast<std::uint8_t>(pixel[channel] + move);
}

std::uint64_t ColourValues(std::int32_t width, std::int32_t height) {
    return 3 * pixelCount(width, height);
}

std::uint64_t Capacity(std::int32_t width, std::int32_t height) {
    const std::uint64_t bytes = maxPayloadBits(pixelCount(width, height)) / 8;
    return bytes < kPayloadOverhead ? 0 : bytes - kPayloadOverhead;
}

bool Fits(std::int32_t width, std::int32_t height, std::uint64_t textBytes) {
    const std::uint64_t bytes = maxPayloadBits(pixelCount(width, height)) / 8;
    return bytes >= kPayloadOverhead && textBytes <= bytes - kPayloadOverhead;
}

void CheckFits(std::int32_t width, std::int32_t height, std::uint64_t textBytes) {
    if (!Fits(width, height, textBytes))
        refuseTooLong(width, height, textBytes);
}

void Hide(TBitmap& picture, std::string_view text, const SecretBytes& passphrase, const SealSettings& settings,
          const Progress& progress) {
    if (!passphrase.empty())
        CheckFits(picture.Width(), picture.Height(), text.size());
    HideAtAnyRate(picture, text, passphrase, settings, progress);
}

void HideAtAnyRate(TBitmap& picture, std::string_view text, const SecretBytes& passphrase, const SealSettings& settings,
                   const Progress& progress) {
    if (passphrase.empty())
        throw PixtarnError("Die Passphrase darf nicht leer sein.");
    const ElementAt pixelAt = elementsOf(picture, Layout::Pixels);
    const std::uint32_t pixels = pixelAt.Elements();
    if (pixels <= kLengthElements || (kPayloadOverhead + std::uint64_t{text.size()}) * 8 > pixels - kLengthElements)
        refuseTooLong(picture.Width(), picture.Height(), text.size());
    report(progress, 0);
    const Keys keys = deriveKeys(passphrase, settings);
    report(progress, 60);
    const std::string payload = sealPayload(text, keys, settings);
    const std::vector<std::uint8_t> message = bitsOf(payload);
    const std::uint32_t carriers = pixels - kLengthElements;
    const OrderStream order = orderFor(keys, pixels);

    std::vector<std::uint8_t> bits;
    std::vector<float> costs;
    std::vector<std::uint8_t> orders;
    gatherWithCosts(picture, order.Order, bits, costs, orders);
    report(progress, 75);
    const std::vector<std::uint8_t> before = bits;
    settleLength(bits, costs, static_cast<std::uint32_t>(payload.size()) ^ order.LengthMask);
    SyndromeTrellis::Embed(bits.data() + kLengthElements, costs.data() + kLengthElements, carriers, message.data(),
                           message.size(), columnsFor(keys, SyndromeTrellis::Width(carriers, message.size())).data());
    report(progress, 95);
    applyChanges(picture, keys, order.Order, before, bits, orders, pixelAt);
    report(progress, 100);
}

std::string Reveal(const TBitmap& picture, const SecretBytes& passphrase, const SealSettings& settings,
                   const Progress& progress) {
    if (ColourValues(picture.Width(), picture.Height()) < kLengthElements + 8 * kPayloadOverhead || passphrase.empty())
        throw StealthNotFoundError();
    report(progress, 0);
    const Keys keys = deriveKeys(passphrase, settings);
    report(progress, 80);
    // The cipher tells which layout holds the text: a wrong one gives a length out of range or fails the tag.
    std::optional<std::string> text = revealIn(picture, keys, Layout::Pixels);
    if (!text)
        text = revealIn(picture, keys, Layout::Values);
    if (!text)
        throw StealthNotFoundError();
    report(progress, 100);
    return *std::move(text);
}

} // namespace StealthCodec
