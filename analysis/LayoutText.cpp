#include "analysis/LayoutText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

using ByteModel = std::array<double, 256>; // probabilities
using ByteScores = std::array<float, 256>; // log2(256 * probability): bits gained over random bytes

// Below this many bits of evidence the beginning may be the picture's own noise.
constexpr double kEvidenceNeeded = 24;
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

struct ChangePoint {
    double bestBits = 0;
    std::size_t bestEnd = 0;
};

// The beginning that gains most bits over random bytes under one kind of text.
ChangePoint bestBeginning(std::string_view text, const ByteScores& scores) {
    ChangePoint point;
    double bits = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bits += scores[static_cast<unsigned char>(text[i])];
        if (bits > point.bestBits) {
            point.bestBits = bits;
            point.bestEnd = i + 1;
        } else if (bits < point.bestBits - kGiveUpBits) {
            break;
        }
    }
    return point;
}

// The first byte 0 before reach that stands behind enough text: the end mark that hiding writes.
std::size_t endMark(std::string_view text, const ByteScores& scores, std::size_t reach) {
    double bits = 0;
    for (std::size_t i = 0; i < reach; ++i) {
        if (text[i] == '\0' && bits >= kEvidenceNeeded)
            return i;
        bits += scores[static_cast<unsigned char>(text[i])];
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

} // namespace

namespace LayoutText {

Finding Find(std::string_view walkText) {
    Finding finding;
    const ByteScores* kind = nullptr;
    ChangePoint best;
    for (const ByteScores& scores : textKinds()) {
        const ChangePoint point = bestBeginning(walkText, scores);
        if (point.bestBits > best.bestBits) {
            best = point;
            kind = &scores;
        }
    }
    finding.EvidenceBits = best.bestBits;
    if (!kind || best.bestBits < kEvidenceNeeded || !variedLikeText(walkText.substr(0, best.bestEnd)))
        return finding;
    finding.HasText = true;
    finding.Characters = best.bestEnd;
    const std::size_t mark = endMark(walkText, *kind, std::min(walkText.size(), best.bestEnd + kEndMarkReach));
    if (mark != std::string_view::npos) {
        finding.Characters = mark;
        finding.EndMark = true;
    }
    const double margin = finding.EvidenceBits - kEvidenceNeeded / 2 + (finding.EndMark ? 8.0 : 0.0);
    finding.Confidence = 1.0 / (1.0 + std::exp2(-margin));
    return finding;
}

} // namespace LayoutText
