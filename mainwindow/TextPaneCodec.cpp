#include "mainwindow/TextPaneCodec.h"

#include "platform/CodePage1252.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <utility>

namespace TextPaneCodec {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kReplacement = '?';

constexpr std::array<char16_t, 256> makeByteTable() {
    std::array<char16_t, 256> table{};
    for (int byte = 0; byte < 256; ++byte)
        table[byte] = CodePage1252::CharacterOf(static_cast<unsigned char>(byte));
    table[static_cast<unsigned char>(kCr)] = kLoneCarriageReturn;
    table[static_cast<unsigned char>(kLf)] = kLoneLineFeed;
    return table;
}

constexpr std::array<char16_t, 256> kByteToPane = makeByteTable();

// The byte for one character other than a line break; kReplacement when code page 1252 lacks it.
char byteOf(char16_t unit) {
    if (unit == 0)
        return kReplacement;
    if (unit == kLoneCarriageReturn)
        return kCr;
    if (unit == kLoneLineFeed)
        return kLf;
    const std::optional<unsigned char> byte = CodePage1252::ByteShownAs(unit);
    return byte ? static_cast<char>(*byte) : kReplacement;
}

bool isLineBreak(char16_t unit) {
    return unit == u'\n' || unit == u'\r' || unit == kParagraphBreak || unit == u'\u2028';
}

// Where the pane text has paragraph breaks, in order.
std::vector<qsizetype> paragraphBreaks(const QString& paneText) {
    std::vector<qsizetype> breaks;
    for (qsizetype end = paneText.indexOf(QChar(kParagraphBreak)); end >= 0;
         end = paneText.indexOf(QChar(kParagraphBreak), end + 1))
        breaks.push_back(end);
    return breaks;
}

bool hasLongParagraph(const std::vector<qsizetype>& breaks, qsizetype size, qsizetype longParagraph) {
    qsizetype start = 0;
    for (const qsizetype end : breaks) {
        if (end - start > longParagraph)
            return true;
        start = end + 1;
    }
    return size - start > longParagraph;
}

// Which lines share a block: up to linesPerBlock of them while the block, joins included, stays within piece
// characters. A line that may not join, such as the first, starts a block.
class BlockFill {
public:
    BlockFill(int linesPerBlock, qsizetype piece) : FLinesPerBlock(linesPerBlock), FPiece(piece) {}

    bool Joins(qsizetype length, bool mayJoin) {
        if (mayJoin && FLines < FLinesPerBlock && FLength + 1 + length <= FPiece) {
            ++FLines;
            FLength += 1 + length;
            return true;
        }
        FLines = 1;
        FLength = length;
        return false;
    }

private:
    int FLinesPerBlock;
    qsizetype FPiece;
    int FLines = 0;
    qsizetype FLength = 0;
};

// Sixteen bytes in a vector register where the compiler has them, in two halves where it has not.
using SixteenBytes = unsigned char __attribute__((vector_size(16)));
using SixteenUnits = char16_t __attribute__((vector_size(32)));

// The pane's text for the bytes up to the first byte 0; breaks, when given, receives where the paragraph
// breaks are. It writes through a pointer into storage sized up front: appending one character at a time
// costs more than the table lookup itself, and texts of millions of characters come through here. Sixteen
// bytes of printable ASCII, most of a usual text, are shown as they are and widened in one step.
QString paneText(std::string_view bytes, std::vector<qsizetype>* breaks) {
    const std::size_t end = std::min(bytes.find('\0'), bytes.size());
    QString text(static_cast<qsizetype>(end), Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(text.data());
    auto* const first = out;
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t index = 0;
    while (index < end) {
        if (index + 16 <= end) {
            SixteenBytes sixteen;
            std::memcpy(&sixteen, in + index, sizeof sixteen);
            // Controls, CR and LF among them, and code page 1252's own characters take the table.
            const auto special = (sixteen < 0x20) | (sixteen >= 0x80);
            std::uint64_t halves[2];
            std::memcpy(halves, &special, sizeof halves);
            if ((halves[0] | halves[1]) == 0) {
                const auto wide = __builtin_convertvector(sixteen, SixteenUnits);
                std::memcpy(out, &wide, sizeof wide);
                out += 16;
                index += 16;
                continue;
            }
        }
        for (const std::size_t stop = std::min(end, index + 16); index < stop;) {
            const unsigned char byte = in[index];
            if (byte == kCr && index + 1 < end && in[index + 1] == kLf) {
                if (breaks != nullptr)
                    breaks->push_back(out - first);
                *out++ = kParagraphBreak;
                index += 2;
            } else {
                *out++ = kByteToPane[byte];
                ++index;
            }
        }
    }
    text.truncate(out - first);
    return text;
}

// The grouping of the general walk below for a text without a paragraph to cut, in the text's own storage.
void groupLinesInPlace(PieceText& held, const std::vector<qsizetype>& breaks, qsizetype piece, int linesPerBlock) {
    const qsizetype size = held.text.size();
    QChar* const chars = linesPerBlock > 1 && !breaks.empty() ? held.text.data() : nullptr;
    BlockFill fill(linesPerBlock, piece);
    fill.Joins(breaks.empty() ? size : breaks.front(), false);
    int lineBreaks = 0;
    for (std::size_t index = 0; index < breaks.size(); ++index) {
        const qsizetype end = breaks[index];
        const qsizetype nextEnd = index + 1 < breaks.size() ? breaks[index + 1] : size;
        if (fill.Joins(nextEnd - end - 1, true)) {
            chars[end] = QChar(kLineBreakInBlock);
            ++lineBreaks;
        } else {
            held.softBreaks.push_back(false);
            held.lineBreaks.push_back(lineBreaks);
            lineBreaks = 0;
        }
    }
    held.lineBreaks.push_back(lineBreaks);
}

PieceText cutLongParagraphs(QString paneText, const std::vector<qsizetype>& breaks, qsizetype longParagraph,
                            qsizetype piece, int linesPerBlock);

} // namespace

QString ToPaneText(std::string_view bytes) {
    return paneText(bytes, nullptr);
}

std::string FromPaneText(QStringView text) {
    // Each character gives one byte, a line break two.
    std::string bytes(2 * static_cast<std::size_t>(text.size()), '\0');
    char* out = bytes.data();
    for (qsizetype index = 0; index < text.size(); ++index) {
        const char16_t unit = text[index].unicode();
        if (unit < 0x80 && unit != u'\n' && unit != u'\r' && unit != 0) {
            *out++ = static_cast<char>(unit);
        } else if (!isLineBreak(unit)) {
            *out++ = byteOf(unit);
        } else {
            if (unit == u'\r' && index + 1 < text.size() && text[index + 1] == u'\n')
                ++index;
            *out++ = kCr;
            *out++ = kLf;
        }
    }
    bytes.resize(static_cast<std::size_t>(out - bytes.data()));
    return bytes;
}

QString Sanitise(QStringView text) {
    return ToPaneText(FromPaneText(text));
}

Representable SplitRepresentable(QStringView text) {
    Representable split;
    // Each character once, found without searching the list: a paste in another script lacks thousands.
    std::unordered_set<char32_t> missing;
    for (qsizetype index = 0; index < text.size(); ++index) {
        const char16_t unit = text[index].unicode();
        const bool pair = QChar::isHighSurrogate(unit) && index + 1 < text.size() && text[index + 1].isLowSurrogate();
        const QStringView character = text.mid(index, pair ? 2 : 1);
        index += pair ? 1 : 0;
        const bool held = !pair && (unit == 0 || isLineBreak(unit) || byteOf(unit) != kReplacement || unit == u'?');
        if (held)
            split.kept += character;
        else if (missing.insert(pair ? QChar::surrogateToUcs4(unit, text[index].unicode()) : unit).second)
            split.missing += character;
    }
    return split;
}

QString ToForeignText(std::string_view bytes) {
    QString text = ToPaneText(bytes);
    for (QChar& unit : text) {
        if (unit == kParagraphBreak || unit == kLoneLineFeed)
            unit = u'\n';
        else if (unit == kLoneCarriageReturn)
            unit = u'\r';
    }
    return text;
}

PieceText CutLongParagraphs(QString paneText, qsizetype longParagraph, qsizetype piece, int linesPerBlock) {
    const std::vector<qsizetype> breaks = paragraphBreaks(paneText);
    return cutLongParagraphs(std::move(paneText), breaks, longParagraph, piece, linesPerBlock);
}

PieceText ToPieceText(std::string_view bytes, qsizetype longParagraph, qsizetype piece, int linesPerBlock) {
    std::vector<qsizetype> breaks;
    QString text = paneText(bytes, &breaks);
    return cutLongParagraphs(std::move(text), breaks, longParagraph, piece, linesPerBlock);
}

namespace {

PieceText cutLongParagraphs(QString paneText, const std::vector<qsizetype>& breaks, qsizetype longParagraph,
                            qsizetype piece, int linesPerBlock) {
    PieceText result;
    // The usual text has no long paragraph: its lines are grouped where they lie, without a copy.
    if (!hasLongParagraph(breaks, paneText.size(), longParagraph)) {
        result.text = std::move(paneText);
        groupLinesInPlace(result, breaks, piece, linesPerBlock);
        return result;
    }
    result.text.reserve(paneText.size() + paneText.size() / piece + 1);
    int lineBreaks = 0;
    auto endBlock = [&](bool soft) {
        result.text.append(QChar(kParagraphBreak));
        result.softBreaks.push_back(soft);
        result.lineBreaks.push_back(lineBreaks);
        lineBreaks = 0;
    };
    BlockFill fill(linesPerBlock, piece);
    bool previousCut = false;
    for (qsizetype start = 0; start <= paneText.size();) {
        qsizetype end = paneText.indexOf(QChar(kParagraphBreak), start);
        if (end < 0)
            end = paneText.size();
        const qsizetype length = end - start;
        const QStringView paragraph = QStringView(paneText).mid(start, length);
        const bool cut = length > longParagraph;
        const bool joins = fill.Joins(length, start > 0 && !cut && !previousCut);
        if (joins) {
            result.text.append(QChar(kLineBreakInBlock));
            ++lineBreaks;
        } else if (start > 0) {
            endBlock(false);
        }
        if (!cut) {
            result.text.append(paragraph);
        } else {
            for (qsizetype offset = 0; offset < length; offset += piece) {
                if (offset > 0)
                    endBlock(true);
                result.text.append(paragraph.mid(offset, std::min(piece, length - offset)));
            }
        }
        previousCut = cut;
        start = end + 1;
    }
    result.lineBreaks.push_back(lineBreaks);
    return result;
}

} // namespace

} // namespace TextPaneCodec
