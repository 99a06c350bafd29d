#include "analysis/LayoutText.h"

#include "engine/HidingCodec.h"
#include "platform/Cp1252Reading.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using ByteModel = std::array<double, 256>; // probabilities
using ByteScores = std::array<float, 256>; // log2(256 * probability): bits gained over random bytes

// Below this many bits of evidence the beginning may be the picture's own noise.
constexpr double kEvidenceNeeded = 24;
// Against the picture's own bytes, evidence is a likelihood ratio: a clean picture reaches b bits at most with
// chance 2^-b for each kind of text. Its bytes are not quite independent, so the chance is reckoned with a
// margin of this many bits; on clean photo crops (bench_check_accuracy) the evidence stayed within the bound
// without one.
constexpr double kCleanSlackBits = 4;
// A text is claimed only when a clean picture shows as much evidence at most this rarely.
constexpr double kClaimedFalseAlarm = 1e-4;
// A text that looks this much worse than its best point has ended; stop reading the walk.
constexpr double kGiveUpBits = 160;
// How far behind the estimated end a byte 0 still counts as the text's end mark.
constexpr std::size_t kEndMarkReach = 8;

bool controlByte(int code) {
    return code < 32 && code != 9 && code != 10 && code != 13;
}

// Mixes a model with every text byte alike, and gives control bytes (never in a text) a tiny share.
ByteModel withFloor(const ByteModel& model, double floorShare) {
    ByteModel mixed{};
    int textBytes = 0;
    for (int b = 0; b < 256; ++b)
        textBytes += controlByte(b) ? 0 : 1;
    double total = 0;
    for (int b = 0; b < 256; ++b) {
        mixed[b] = controlByte(b) ? 1e-5 : (1 - floorShare) * model[b] + floorShare / textBytes;
        total += mixed[b];
    }
    for (double& p : mixed)
        p /= total;
    return mixed;
}

ByteScores scoresOf(const ByteModel& model) {
    ByteScores scores{};
    for (int b = 0; b < 256; ++b)
        scores[b] = static_cast<float>(std::log2(256 * model[b]));
    return scores;
}

void addShare(ByteModel& model, std::string_view characters, double share) {
    for (char c : characters)
        model[static_cast<unsigned char>(c)] += share / static_cast<double>(characters.size());
}

// Rough character shares of German and English prose in code page 1252.
ByteModel proseModel() {
    ByteModel model{};
    addShare(model, " ", 0.16);
    addShare(model, "e", 0.11);
    addShare(model, "ntisrah", 0.30);
    addShare(model, "dolucmgwfbpkvyz", 0.22);
    addShare(model, "jxq\xE4\xF6\xFC\xDF", 0.01);
    addShare(model, "ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC4\xD6\xDC", 0.04);
    addShare(model, "0123456789", 0.01);
    addShare(model, ".,", 0.02);
    addShare(model, "-!?:;\"'()/", 0.01);
    addShare(model, "\r\n", 0.02);
    return withFloor(model, 0.1);
}

// The key cipher adds a typed key character to each text character and folds the sum into a byte;
// line breaks pass through.
ByteModel cipherModel(const ByteModel& prose) {
    ByteModel model{};
    constexpr int kFirstKey = 32, kLastKey = 126;
    for (int c = 0; c < 256; ++c) {
        if (c == 10 || c == 13) {
            model[c] += prose[c];
            continue;
        }
        for (int k = kFirstKey; k <= kLastKey; ++k) {
            int v = c + k;
            v = v <= 31 ? 255 - v : (v > 255 ? v - 223 : v);
            model[static_cast<std::size_t>(v & 255)] += prose[c] / (kLastKey - kFirstKey + 1);
        }
    }
    return withFloor(model, 0.1);
}

// Base64 lines as strong encryption's armour writes them.
ByteModel armourModel() {
    ByteModel model{};
    addShare(model, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", 0.96);
    addShare(model, "=\r\n", 0.04);
    return withFloor(model, 0.05);
}

const std::array<ByteScores, 3>& textKinds() {
    static const std::array<ByteScores, 3> kinds = [] {
        const ByteModel prose = proseModel();
        return std::array<ByteScores, 3>{scoresOf(prose), scoresOf(cipherModel(prose)), scoresOf(armourModel())};
    }();
    return kinds;
}

// The bits one character gains over the picture's own bytes, per block of the walk.
class NullBits {
public:
    explicit NullBits(const LayoutText::PictureBytes* bytes) : FBytes(bytes) {}

    float At(std::size_t index, unsigned char c) {
        if (!FBytes || FBytes->BlockCount() == 0)
            return 0;
        const std::size_t block = std::min(index / LayoutText::kNullBlock, FBytes->BlockCount() - 1);
        if (block != FBlock) {
            fill(FBytes->Block(block));
            FBlock = block;
        }
        return FBits[c];
    }

private:
    // Half the counted share, half random bytes: a byte never seen off the layout gains at most one bit.
    void fill(const std::array<std::uint32_t, 256>& counts) {
        double total = 0;
        for (const std::uint32_t n : counts)
            total += n;
        for (std::size_t b = 0; b < 256; ++b) {
            const double share = total > 0 ? (counts[b] + 0.5) / (total + 128) : 1.0 / 256;
            FBits[b] = static_cast<float>(std::log2(256 * (0.5 * share + 0.5 / 256)));
        }
    }

    const LayoutText::PictureBytes* FBytes;
    std::size_t FBlock = SIZE_MAX;
    std::array<float, 256> FBits{};
};

struct ChangePoint {
    double bestBits = 0;
    std::size_t bestEnd = 0;
};

// The characters along the walk: all given, or read from the picture a band of columns at a time as far as
// the search reads them, which for a clean picture is only its beginning.
class WalkText {
public:
    explicit WalkText(std::string_view characters)
        : FData(characters.data()), FRead(characters.size()), FSize(characters.size()) {}
    explicit WalkText(const PixelRows& picture)
        : FReader(std::in_place, picture), FSize(static_cast<std::size_t>(FReader->Characters())),
          FOwn(new char[FSize]) {
        FData = FOwn.get();
    }

    std::size_t Size() const { return FSize; }
    unsigned char At(std::size_t index) {
        if (index >= FRead)
            readTo(index + 1);
        return static_cast<unsigned char>(FData[index]);
    }
    // At least the first count characters, or all there are.
    std::string_view Upto(std::size_t count) {
        if (count > FRead)
            readTo(count);
        return {FData, FRead};
    }

private:
    void readTo(std::size_t count) {
        const std::size_t wanted = std::min(count, FSize);
        while (FRead < wanted && FReader && FReader->ReadOn(FOwn.get()) >= 0)
            FRead = static_cast<std::size_t>(FReader->Read());
    }

    std::optional<HidingCodec::WalkReader> FReader;
    const char* FData = nullptr;
    std::size_t FRead = 0, FSize = 0;
    std::unique_ptr<char[]> FOwn; // left uninitialised: only the pages read are ever touched
};

// For each kind of text, the beginning that gains most bits over the picture's own bytes. The kinds are
// read side by side, each until it gives up: their sums do not wait for one another, and each kind's state is
// a local of its own, which stays in registers.
std::array<ChangePoint, 3> bestBeginnings(WalkText& text, const std::array<ByteScores, 3>& kinds, NullBits& null) {
    struct Reading {
        double Bits = 0;
        ChangePoint Point;
        bool On = true;
    };
    Reading prose, cipher, armour;
    int left = 3;
    // One character under one kind; whether that kind reads on.
    const auto step = [&left](Reading& reading, float gain, std::size_t end) {
        if (!reading.On)
            return;
        reading.Bits += gain;
        // Chosen without a branch: whether a text's sum rises or falls is a coin toss to the processor.
        const bool better = reading.Bits > reading.Point.bestBits;
        reading.Point.bestBits = better ? reading.Bits : reading.Point.bestBits;
        reading.Point.bestEnd = better ? end : reading.Point.bestEnd;
        if (reading.Bits < reading.Point.bestBits - kGiveUpBits) {
            reading.On = false;
            --left;
        }
    };
    for (std::size_t i = 0; i < text.Size() && left > 0; ++i) {
        const unsigned char c = text.At(i);
        const float offLayout = null.At(i, c);
        step(prose, kinds[0][c] - offLayout, i + 1);
        step(cipher, kinds[1][c] - offLayout, i + 1);
        step(armour, kinds[2][c] - offLayout, i + 1);
    }
    return {prose.Point, cipher.Point, armour.Point};
}

// The first byte 0 before reach that stands behind enough text: the end mark that hiding writes.
// A text that gains little per character (the key cipher's) counts once it is about as good as its best
// beginning: its best end may fall a few characters short of the real one.
std::size_t endMark(std::string_view text, const ByteScores& scores, NullBits& null, std::size_t reach,
                    double bestBits) {
    constexpr double kShortOfBest = 8;
    const double needed = std::min(kEvidenceNeeded, bestBits - kShortOfBest);
    double bits = 0;
    for (std::size_t i = 0; i < reach; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0 && bits >= needed && bits > 0)
            return i;
        bits += scores[c] - null.At(i, c);
    }
    return std::string_view::npos;
}

// Flat or saturated picture areas spell one byte over and over, or a handful: no text does.
bool variedLikeText(std::string_view text) {
    std::array<std::size_t, 256> counts{};
    for (char c : text)
        ++counts[static_cast<unsigned char>(c)];
    const auto distinct = std::count_if(counts.begin(), counts.end(), [](std::size_t n) { return n > 0; });
    const std::size_t most = *std::max_element(counts.begin(), counts.end());
    return distinct >= 12 && most * 3 < text.size();
}

// The lines the passphrase encryption writes around its Base64 lines.
constexpr std::string_view kSealBegin = "-----BEGIN PIXTARN-----";
constexpr std::string_view kSealEnd = "-----END PIXTARN-----";

bool base64Line(unsigned char c) {
    return std::isalnum(c) || c == '+' || c == '/' || c == '=' || c == '\r' || c == '\n';
}

// Where the BEGIN line stands: behind a byte-order mark an editor may have put first.
std::size_t sealStart(std::string_view text) {
    return text.starts_with(kUtf8ByteOrderMark) ? kUtf8ByteOrderMark.size() : 0;
}

bool sealBegins(std::string_view text) {
    return text.substr(sealStart(text)).starts_with(kSealBegin);
}

bool sealBegins(WalkText& text) {
    return sealBegins(text.Upto(kUtf8ByteOrderMark.size() + kSealBegin.size()));
}

// A whole sealed block at the start of the walk: the byte-order mark if any, its BEGIN line, Base64 lines and
// END line with its line break. Its length, or 0.
std::size_t sealedBlock(WalkText& walk) {
    if (!sealBegins(walk))
        return 0;
    std::size_t at = sealStart(walk.Upto(kUtf8ByteOrderMark.size())) + kSealBegin.size();
    while (at < walk.Size() && base64Line(walk.At(at)))
        ++at;
    // The END line and the line break behind it.
    const std::string_view text = walk.Upto(at + kSealEnd.size() + 2);
    if (text[at - 1] != '\n' || !text.substr(at).starts_with(kSealEnd))
        return 0;
    at += kSealEnd.size();
    for (const std::string_view lineBreak : {"\r\n", "\n"})
        if (text.substr(at).starts_with(lineBreak))
            return at + lineBreak.size();
    return at;
}

// One armoured character gains about this much over random bytes: the sealed block's evidence.
constexpr double kBase64Bits = 2;

void reckonConfidence(LayoutText::Finding& finding) {
    finding.FalseAlarm = std::min(1.0, 3 * std::exp2(-(finding.EvidenceBits - kCleanSlackBits)));
    finding.Confidence = 1 - finding.FalseAlarm;
}

} // namespace

namespace LayoutText {

PictureBytes::PictureBytes(const PixelRows& picture) : FPicture(picture) {
    if (picture.Width <= 0 || picture.Height < 3)
        return;
    const auto walk = static_cast<std::uint64_t>(picture.Width) * static_cast<std::uint64_t>(picture.Height);
    const auto blocks = static_cast<std::size_t>((walk / 3 + kNullBlock - 1) / kNullBlock);
    // The counts themselves grow as far as they are asked for: a clean picture's search reads one block.
    FCounted.resize(blocks, false);
}

// The most blocks counted at a time: their packets are read in bands of columns, as the walk's text is,
// instead of a pixel of a row after another down each column.
constexpr std::size_t kBlocksAtOnce = 256;

const std::array<std::uint32_t, 256>& PictureBytes::Block(std::size_t block) const {
    if (!FCounted[block])
        countBlocks(block);
    return FBlocks[block];
}

void PictureBytes::countBlocks(std::size_t first) const {
    const auto height = static_cast<std::uint64_t>(FPicture.Height);
    const std::uint64_t walk = static_cast<std::uint64_t>(FPicture.Width) * height;
    // As many blocks as come before, up to kBlocksAtOnce: the search reads only the beginning of a clean
    // picture's walk, and all of a long text's.
    const std::size_t blocks = FCounted.size();
    const std::size_t wanted = std::min(blocks, first + std::clamp<std::size_t>(first, 1, kBlocksAtOnce));
    std::size_t end = first;
    while (end < wanted && !FCounted[end])
        ++end;
    if (FBlocks.size() < end)
        FBlocks.resize(std::max(end, std::min(blocks, 2 * FBlocks.size())));
    // The last block takes the walk's rest.
    const auto blockEnd = [&](std::size_t block) {
        return block + 1 == blocks ? walk : std::min<std::uint64_t>(walk, 3 * kNullBlock * (block + 1));
    };
    const std::uint64_t from = 3 * kNullBlock * first, to = std::min(walk, blockEnd(end - 1) + 2);
    FPackets.resize(static_cast<std::size_t>(to - from));
    HidingCodec::WalkPackets(FPicture, from, to - from, FPackets.data());
    // The characters that would start at these walk positions, were the layout off by one or two pixels. Three
    // pixels of one column only.
    for (std::size_t block = first; block < end; ++block) {
        std::array<std::uint32_t, 256>& counts = FBlocks[block];
        const std::uint64_t start = 3 * kNullBlock * block, stop = std::min(blockEnd(block), walk - 2);
        const std::uint8_t* packet = FPackets.data() + (start - from);
        std::uint64_t y = start % height;
        for (std::uint64_t at = start; at < stop; ++at, ++packet) {
            if ((at - start) % 3 != 0 && y + 2 < height)
                counts[static_cast<std::size_t>(packet[0] << 5 | packet[1] << 2 | packet[2] >> 1)]++;
            if (++y == height)
                y = 0;
        }
        FCounted[block] = true;
    }
}

namespace {

Finding find(WalkText& walkText, const PictureBytes* pictureBytes) {
    Finding finding;
    if (const std::size_t sealed = sealedBlock(walkText)) {
        finding.HasText = true;
        finding.TextKind = Kind::Sealed;
        finding.Characters = sealed;
        finding.EndMark = sealed < walkText.Size() && walkText.At(sealed) == '\0';
        finding.EvidenceBits = 8.0 * static_cast<double>(kSealBegin.size() + kSealEnd.size()) +
                               kBase64Bits * static_cast<double>(sealed - kSealBegin.size() - kSealEnd.size());
        reckonConfidence(finding);
        return finding;
    }
    NullBits null(pictureBytes);
    const ByteScores* kind = nullptr;
    ChangePoint best;
    std::size_t kindIndex = 0;
    const std::array<ChangePoint, 3> points = bestBeginnings(walkText, textKinds(), null);
    for (std::size_t k = 0; k < textKinds().size(); ++k) {
        const ChangePoint& point = points[k];
        if (point.bestBits > best.bestBits) {
            best = point;
            kind = &textKinds()[k];
            kindIndex = k;
        }
    }
    finding.EvidenceBits = best.bestBits;
    if (!kind || !variedLikeText(walkText.Upto(best.bestEnd).substr(0, best.bestEnd)))
        return finding;
    const std::size_t reach = std::min(walkText.Size(), best.bestEnd + kEndMarkReach);
    const std::size_t mark = endMark(walkText.Upto(reach), *kind, null, reach, best.bestBits);
    const std::uint64_t characters = mark != std::string_view::npos ? mark : best.bestEnd;
    if (mark != std::string_view::npos) {
        // A byte 0 right behind the text is evidence of its own, as rare as the picture makes it.
        finding.EvidenceBits += std::max(0.0, -std::log2(kEndMarkReach / 256.0) - null.At(mark, 0));
    }
    reckonConfidence(finding);
    if (finding.FalseAlarm > kClaimedFalseAlarm)
        return finding;
    finding.HasText = true;
    finding.TextKind = kindIndex == 0 ? Kind::Prose : kindIndex == 1 ? Kind::KeyCipher : Kind::Base64;
    // A sealed block's BEGIN line without its END line: the block was cut where the picture was full.
    if (finding.TextKind == Kind::Base64 && sealBegins(walkText)) {
        finding.TextKind = Kind::Sealed;
        finding.SealCut = true;
    }
    finding.Characters = characters;
    finding.EndMark = mark != std::string_view::npos;
    return finding;
}

} // namespace

Finding Find(std::string_view walkText, const PictureBytes* pictureBytes) {
    WalkText walk(walkText);
    return find(walk, pictureBytes);
}

Finding Find(const PixelRows& picture, const PictureBytes* pictureBytes, std::string& text) {
    WalkText walk(picture);
    const Finding finding = find(walk, pictureBytes);
    if (finding.HasText) {
        const auto characters = static_cast<std::size_t>(std::min<std::uint64_t>(finding.Characters, walk.Size()));
        text.assign(walk.Upto(characters).substr(0, characters));
    }
    return finding;
}

} // namespace LayoutText
