#include "mainwindow/TextPaneCodec.h"

#include "platform/CodePage1252.h"

#include <algorithm>
#include <array>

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
    const std::optional<unsigned char> byte = CodePage1252::ByteOf(unit);
    return byte ? static_cast<char>(*byte) : kReplacement;
}

bool isLineBreak(char16_t unit) {
    return unit == u'\n' || unit == u'\r' || unit == kParagraphBreak || unit == u'\u2028';
}

} // namespace

QString ToPaneText(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        const char byte = bytes[index];
        if (byte == 0)
            break;
        if (byte == kCr && index + 1 < bytes.size() && bytes[index + 1] == kLf) {
            text.append(QChar(kParagraphBreak));
            ++index;
            continue;
        }
        text.append(QChar(kByteToPane[static_cast<unsigned char>(byte)]));
    }
    return text;
}

std::string FromPaneText(QStringView text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype index = 0; index < text.size(); ++index) {
        const char16_t unit = text[index].unicode();
        if (!isLineBreak(unit)) {
            bytes.push_back(byteOf(unit));
            continue;
        }
        if (unit == u'\r' && index + 1 < text.size() && text[index + 1] == u'\n')
            ++index;
        bytes.push_back(kCr);
        bytes.push_back(kLf);
    }
    return bytes;
}

QString Sanitise(QStringView text) {
    return ToPaneText(FromPaneText(text));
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

PieceText CutLongParagraphs(const QString& paneText, qsizetype longParagraph, qsizetype piece) {
    PieceText result;
    result.text.reserve(paneText.size() + paneText.size() / piece + 1);
    qsizetype start = 0;
    while (start <= paneText.size()) {
        qsizetype end = paneText.indexOf(QChar(kParagraphBreak), start);
        if (end < 0)
            end = paneText.size();
        const qsizetype length = end - start;
        const QStringView paragraph = QStringView(paneText).mid(start, length);
        if (length <= longParagraph) {
            result.text.append(paragraph);
        } else {
            for (qsizetype offset = 0; offset < length; offset += piece) {
                if (offset > 0) {
                    result.text.append(QChar(kParagraphBreak));
                    result.softBreaks.push_back(true);
                }
                result.text.append(paragraph.mid(offset, std::min(piece, length - offset)));
            }
        }
        if (end < paneText.size()) {
            result.text.append(QChar(kParagraphBreak));
            result.softBreaks.push_back(false);
        }
        start = end + 1;
    }
    return result;
}

} // namespace TextPaneCodec
