// Finds a text hidden in Pixtarn's own layout: the longest beginning of the characters the walk spells
// that reads as a text rather than as what the picture's own low bits spell, and where that text ends.
#pragma once

#include "platform/PixelRows.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace LayoutText {

enum class Kind { None, Prose, KeyCipher, Base64, Sealed };

struct Finding {
    bool HasText = false;
    Kind TextKind = Kind::None;
    std::uint64_t Characters = 0; // estimated length of the hidden text, 0 when none
    bool EndMark = false;         // a byte 0 stands right behind it
    bool SealCut = false;         // a sealed block without its END line: cut off where the picture was full
    double EvidenceBits = 0;      // log2 of how much better a text explains the beginning than the picture's bits
    double FalseAlarm = 1;        // chance that a picture without a text shows this much evidence
    double Confidence = 0;        // 0..1: the chance that the text is real, from FalseAlarm
};

// Characters along the walk per block of the null model.
inline constexpr std::size_t kNullBlock = 4096;

// What the picture's own low bits spell where no text is: the characters read one and two pixels off the
// layout, counted per block of kNullBlock characters of the walk. A clean picture spells the same there as in
// the layout; a hidden text only in the layout. A block is counted when first asked for, with as many after it as
// come before it (at most 256): the search for a text reads only the walk's beginning.
class PictureBytes {
public:
    explicit PictureBytes(const PixelRows& picture);
    explicit PictureBytes(const TBitmap& picture) : PictureBytes(PixelRows::Of(picture)) {}
    std::size_t BlockCount() const { return FCounted.size(); }
    const std::array<std::uint32_t, 256>& Block(std::size_t block) const;

private:
    void countBlocks(std::size_t first) const;

    PixelRows FPicture;
    mutable std::vector<std::array<std::uint32_t, 256>> FBlocks; // as far as counted
    mutable std::vector<bool> FCounted;
    mutable std::vector<std::uint8_t> FPackets; // the walk's packets of the blocks being counted
};

// walkText: the characters in walk order, as the engine reads them (one per three pixels). Without
// pictureBytes the beginning is weighed against random bytes.
Finding Find(std::string_view walkText, const PictureBytes* pictureBytes = nullptr);
// The same, reading the walk from the picture only as far as the search needs it: a clean picture's beginning,
// a text and what follows it until the search gives up. The text found, as the walk holds it, goes to text.
Finding Find(const PixelRows& picture, const PictureBytes* pictureBytes, std::string& text);

} // namespace LayoutText
