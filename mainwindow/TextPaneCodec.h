// Converts the program's text (code page 1252 bytes, CR LF breaks) to and from the text pane's Unicode.
#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>
#include <vector>

namespace TextPaneCodec {

// The pane shows a CR LF pair as a paragraph break and a lone CR or LF as these visible stand-ins,
// which code page 1252 cannot hold, so every byte from 1 to 255 comes back as it went in.
inline constexpr char16_t kParagraphBreak = u'\u2029';
inline constexpr char16_t kLoneCarriageReturn = u'\u240D';
inline constexpr char16_t kLoneLineFeed = u'\u240A';
// Inside a block the pane may also hold a line break as a line separator: a document of a few lines per
// block takes in a long text several times faster than one block per line, and shows the same.
inline constexpr char16_t kLineBreakInBlock = u'\u2028';

// The pane's text for the bytes up to, not including, the first byte 0.
QString ToPaneText(std::string_view bytes);

// The bytes of a pane text. Foreign text is taken too: any line break (LF, CR, CR LF, U+2028, U+2029)
// becomes CR LF, the stand-ins become lone CR and LF, and a character code page 1252 lacks becomes "?".
std::string FromPaneText(QStringView text);

// Typed or pasted text as the pane holds it: what FromPaneText keeps, shown the pane's way.
QString Sanitise(QStringView text);

// Typed or pasted text split into what the pane can hold and the characters code page 1252 lacks (each
// once, in order of appearance), which would otherwise become "?".
struct Representable {
    QString kept;
    QString missing;
};
Representable SplitRepresentable(QStringView text);

// The readable form for other programs: line breaks as LF, a lone CR as CR.
QString ToForeignText(std::string_view bytes);

// Paragraphs longer than longParagraph characters are cut into pieces of piece characters so the
// pane never lays out a huge paragraph at once; softBreaks tells, per paragraph break of text,
// whether it is such a cut (true) or a real line break (false). Up to linesPerBlock lines that are not
// cut share a block, joined by kLineBreakInBlock, while the block stays within piece characters;
// lineBreaks holds, per block, how many such joins it has.
struct PieceText {
    QString text;
    std::vector<bool> softBreaks;
    std::vector<int> lineBreaks;
};
PieceText CutLongParagraphs(QString paneText, qsizetype longParagraph, qsizetype piece, int linesPerBlock = 1);

// CutLongParagraphs of ToPaneText, the breaks found while converting instead of searched for afterwards.
PieceText ToPieceText(std::string_view bytes, qsizetype longParagraph, qsizetype piece, int linesPerBlock);

} // namespace TextPaneCodec
