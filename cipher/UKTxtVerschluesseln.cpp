#include "UKTxtVerschluesseln.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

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

struct Encrypting {
    static std::uint8_t combine(std::uint8_t c, std::uint8_t k) { return kEncryptedBySum[unsigned{c} + k]; }
};

struct Decrypting {
    static std::uint8_t combine(std::uint8_t c, std::uint8_t k) {
        return kDecryptedByDifference[static_cast<std::size_t>(c - k - kLowestDifference)];
    }
};

// The key repeated far enough that any key position starts a contiguous run of kRunLength key bytes.
constexpr std::size_t kRunLength = 4096;

std::vector<std::uint8_t> repeatedKey(const std::string& key) {
    std::vector<std::uint8_t> repeated(key.size() + kRunLength);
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

template <typename Direction>
void combineRun(std::uint8_t* run, std::size_t length, const std::vector<std::uint8_t>& repeated, std::size_t keyLength,
                std::size_t& keyPosition) {
    while (length > 0) {
        const std::size_t chunk = std::min(length, kRunLength);
        const std::uint8_t* key = repeated.data() + keyPosition;
        for (std::size_t i = 0; i < chunk; ++i)
            run[i] = Direction::combine(run[i], key[i]);
        keyPosition = (keyPosition + chunk) % keyLength;
        run += chunk;
        length -= chunk;
    }
}

// Works on a copy so the caller's text is replaced only when complete; the pair test reads bytes
// not yet combined, so it sees the text being processed.
template <typename Direction> void walk(std::string& text, const std::string& key) {
    if (key.empty() || text.empty())
        return;
    std::string result = text;
    auto* bytes = reinterpret_cast<std::uint8_t*>(result.data());
    const std::size_t size = result.size();
    const std::vector<std::uint8_t> repeated = repeatedKey(key);
    std::size_t keyPosition = 0;
    for (std::size_t i = 0; i < size;) {
        const std::size_t lineBreak = nextLineBreak(bytes, i, size);
        combineRun<Direction>(bytes + i, lineBreak - i, repeated, key.size(), keyPosition);
        if (lineBreak == size)
            break;
        keyPosition = (keyPosition + 1) % key.size();
        i = lineBreak + 2;
    }
    text.swap(result);
}

} // namespace

void KTxtVerschluesseln::EncryptText(std::string& text, const std::string& key) {
    walk<Encrypting>(text, key);
}

void KTxtVerschluesseln::DecryptText(std::string& text, const std::string& key) {
    walk<Decrypting>(text, key);
}

RoundTripCheck KTxtVerschluesseln::CheckRoundTrip(const std::string& text, const std::string& key) {
    std::string back = text;
    EncryptText(back, key);
    RoundTripCheck check;
    check.HoldsZeroByte = back.find('\0') != std::string::npos;
    DecryptText(back, key);
    for (std::size_t i = 0; i < text.size(); ++i)
        if (back[i] != text[i])
            ++check.ChangedCharacters;
    return check;
}

bool KTxtVerschluesseln::RoundTripsExactly(const std::string& text, const std::string& key) {
    return CheckRoundTrip(text, key).ChangedCharacters == 0;
}
