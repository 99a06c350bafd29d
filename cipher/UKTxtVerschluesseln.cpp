#include "cipher/UKTxtVerschluesseln.h"

#include "cipher/SecretBytes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#define PIXTARN_CIPHER_SSE2 1
#include <emmintrin.h>
#endif

namespace {

// v is c + k when encrypting and c - k when decrypting; the wrap-around is by 223, not 224.
constexpr std::uint8_t fold(int v) {
    if (v >= 0 && v <= 31)
        v = 255 - v;
    else if (v < 0)
        v += 223;
    else if (v > 255)
        v -= 223;
    return static_cast<std::uint8_t>((v % 256 + 256) % 256);
}

constexpr int kLowestDifference = -255;

template <int first, int last> constexpr std::array<std::uint8_t, last - first + 1> foldTable() {
    std::array<std::uint8_t, last - first + 1> table{};
    for (int v = first; v <= last; ++v)
        table[static_cast<std::size_t>(v - first)] = fold(v);
    return table;
}

constexpr auto kEncryptedBySum = foldTable<0, 510>();
constexpr auto kDecryptedByDifference = foldTable<kLowestDifference, 255>();

#ifdef PIXTARN_CIPHER_SSE2
// Sixteen codes at once: low is v modulo 256; codes 0..31 of it mirror by flipping every bit (255 - v).
inline __m128i mirrorLowCodes(__m128i low) {
    const __m128i isLow = _mm_cmpeq_epi8(_mm_min_epu8(low, _mm_set1_epi8(31)), low);
    return _mm_xor_si128(low, isLow);
}

// Chooses wrapped where the mask is set, otherwise the mirrored low value.
inline __m128i foldSixteen(__m128i low, __m128i wrappedMask, __m128i wrapped) {
    return _mm_or_si128(_mm_and_si128(wrappedMask, wrapped), _mm_andnot_si128(wrappedMask, mirrorLowCodes(low)));
}

// a < b for unsigned bytes.
inline __m128i below(__m128i a, __m128i b) {
    return _mm_andnot_si128(_mm_cmpeq_epi8(a, b), _mm_cmpeq_epi8(_mm_min_epu8(a, b), a));
}
#endif

struct Encrypting {
    static std::uint8_t combine(std::uint8_t c, std::uint8_t k) { return kEncryptedBySum[unsigned{c} + k]; }
#ifdef PIXTARN_CIPHER_SSE2
    // A sum above 255 wraps by 223: its low byte plus 33.
    static __m128i combine(__m128i c, __m128i k) {
        const __m128i low = _mm_add_epi8(c, k);
        return foldSixteen(low, below(low, c), _mm_add_epi8(low, _mm_set1_epi8(33)));
    }
#endif
};

struct Decrypting {
    static std::uint8_t combine(std::uint8_t c, std::uint8_t k) {
        return kDecryptedByDifference[static_cast<std::size_t>(c - k - kLowestDifference)];
    }
#ifdef PIXTARN_CIPHER_SSE2
    // A negative difference gains 223: its low byte plus 223.
    static __m128i combine(__m128i c, __m128i k) {
        const __m128i low = _mm_sub_epi8(c, k);
        return foldSixteen(low, below(c, k), _mm_add_epi8(low, _mm_set1_epi8(static_cast<char>(223))));
    }
#endif
};

// The key repeated far enough that any key position starts a contiguous run of kRunLength key bytes,
// and a vector's width more for the last, partly used vector of a run.
constexpr std::size_t kRunLength = 4096;
constexpr std::size_t kVectorWidth = 16;

std::vector<std::uint8_t> repeatedKey(const std::string& key) {
    std::vector<std::uint8_t> repeated(key.size() + kRunLength + kVectorWidth);
    for (std::size_t i = 0; i < repeated.size(); ++i)
        repeated[i] = static_cast<std::uint8_t>(key[i % key.size()]);
    return repeated;
}

// Index of the CR of the next CR LF pair at or after from, or the text's end.
std::size_t nextLineBreak(const std::uint8_t* text, std::size_t from, std::size_t size) {
    while (from < size) {
        const void* found = std::memchr(text + from, '\r', size - from);
        if (!found)
            return size;
        const auto cr = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - text);
        if (cr + 1 < size && text[cr + 1] == '\n')
            return cr;
        from = cr + 1;
    }
    return size;
}

#ifdef PIXTARN_CIPHER_SSE2
// The first count bytes set, the rest clear; count from 0 to 16.
inline __m128i leadingBytes(std::size_t count) {
    static constexpr std::array<std::uint8_t, 32> kMasks = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kMasks.data() + 16 - count));
}

// Sixteen characters at a time; a short rest is combined in a full vector when the text goes on far
// enough, the bytes beyond it written back as they were.
template <typename Direction>
std::size_t combineVectors(std::uint8_t* run, std::size_t length, const std::uint8_t* key, const std::uint8_t* end) {
    std::size_t i = 0;
    for (; i + 16 <= length; i += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run + i));
        const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(run + i), Direction::combine(c, k));
    }
    if (i < length && end - (run + i) >= 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run + i));
        const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key + i));
        const __m128i keep = leadingBytes(length - i);
        const __m128i mixed = _mm_or_si128(_mm_and_si128(keep, Direction::combine(c, k)), _mm_andnot_si128(keep, c));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(run + i), mixed);
        i = length;
    }
    return i;
}
#endif

// Combines a run without line breaks, from the key position on; end is the end of the whole text.
template <typename Direction>
void combineRun(std::uint8_t* run, std::size_t length, const std::uint8_t* end,
                const std::vector<std::uint8_t>& repeated, std::size_t keyLength, std::size_t& keyPosition) {
    while (length > 0) {
        const std::size_t chunk = std::min(length, kRunLength);
        const std::uint8_t* key = repeated.data() + keyPosition;
        std::size_t i = 0;
#ifdef PIXTARN_CIPHER_SSE2
        i = combineVectors<Direction>(run, chunk, key, end);
#endif
        for (; i < chunk; ++i)
            run[i] = Direction::combine(run[i], key[i]);
        keyPosition = (keyPosition + chunk) % keyLength;
        run += chunk;
        length -= chunk;
    }
}

// Converts in place once the only allocation has succeeded; nothing else runs meanwhile, so no one sees
// the text half converted. The pair test reads bytes not yet combined: the text being processed.
template <typename Direction> void walk(std::string& text, const std::string& key) {
    if (key.empty() || text.empty())
        return;
    std::vector<std::uint8_t> repeated = repeatedKey(key);
    auto* bytes = reinterpret_cast<std::uint8_t*>(text.data());
    const std::size_t size = text.size();
    std::size_t keyPosition = 0;
    for (std::size_t i = 0; i < size;) {
        const std::size_t lineBreak = nextLineBreak(bytes, i, size);
        combineRun<Direction>(bytes + i, lineBreak - i, bytes + size, repeated, key.size(), keyPosition);
        if (lineBreak == size)
            break;
        keyPosition = (keyPosition + 1) % key.size();
        i = lineBreak + 2;
    }
    // The repeated key is the key.
    WipeBytes(repeated.data(), repeated.size());
}

} // namespace

void KTxtVerschluesseln::EncryptText(std::string& text, const std::string& key) {
    walk<Encrypting>(text, key);
}

void KTxtVerschluesseln::DecryptText(std::string& text, const std::string& key) {
    walk<Decrypting>(text, key);
}

RoundTripCheck KTxtVerschluesseln::CheckRoundTrip(const std::string& text, const std::string& key) {
    // Decrypted again, the copy is the text itself.
    std::string back = text;
    const WipeOnExit backWiped(back);
    EncryptText(back, key);
    RoundTripCheck check;
    check.HoldsZeroByte = back.find('\0') != std::string::npos;
    DecryptText(back, key);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (back[i] == text[i])
            continue;
        ++check.ChangedCharacters;
        if (check.ChangedKinds.find(text[i]) == std::string::npos)
            check.ChangedKinds.push_back(text[i]);
    }
    return check;
}

bool KTxtVerschluesseln::RoundTripsExactly(const std::string& text, const std::string& key) {
    return CheckRoundTrip(text, key).ChangedCharacters == 0;
}
