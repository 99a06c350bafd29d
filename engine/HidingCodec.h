// The hiding layout: character n in the low bits of walk positions 3n..3n+2 (down each column, then
// right); red, green, blue of the first two pixels, red and green of the third carry bits 7 to 0.
#pragma once

#include "platform/PixelRows.h"
#include "platform/TBitmap.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace HidingCodec {

// Called where a progress report is due; the caller decides whether to report.
using ReportPoint = std::function<void()>;

std::uint64_t Capacity(std::int32_t width, std::int32_t height);
std::uint64_t Capacity(const TBitmap& picture);

// Writes as much of the text as fits into the picture's low bits, a cut character keeping the bits
// of the pixels it reached; reports after characters 9, 19, 29, ... while more text follows.
void HideText(TBitmap& picture, std::string_view text, const ReportPoint& reportPoint);

// The same for a piece of the rows of a picture height pixels high alone, its rows stride bytes apart, for a
// caller that has a block of rows at a time.
void HideTextInRows(std::uint8_t* rows, std::size_t stride, const RowPiece& piece, std::int32_t height,
                    TPixelFormat format, std::string_view text);

// Every character read so far, after each band of columns (of a band one column wide, each piece of its rows)
// and before its columns' reports; the view holds only during the call, and each call's characters begin with
// the ones of the call before.
using TextRead = std::function<void(std::string_view)>;

// One character per complete group of three pixels; one report per column, in column order (none where
// reportPoint is empty).
std::string RevealText(const TBitmap& picture, const ReportPoint& reportPoint, const TextRead& textRead = {});
// The same over rows read in place, such as a mapped file's.
std::string RevealText(const PixelRows& rows, const ReportPoint& reportPoint, const TextRead& textRead = {});

// Reads the walk's characters a band of columns after another, for a caller that wants only as many as it reads.
class WalkReader {
public:
    explicit WalkReader(const PixelRows& rows);
    // The characters the walk holds: one per complete group of three pixels.
    std::uint64_t Characters() const { return FCharacterCount; }
    // The characters read so far.
    std::uint64_t Read() const { return FWritten; }
    // Reads the next band of columns (of a band one column wide, the next piece of its rows) and writes the
    // characters it completes to text[Read()] on; gives the columns it finished, or -1 once the walk is read.
    std::int64_t ReadOn(char* text);

private:
    PixelRows FRows;
    void (*FBand)(const PixelRows&, std::int64_t, std::int64_t, std::uint8_t*);
    void (*FColumn)(const PixelRows&, std::uint8_t*);
    std::size_t (*FPackCharacters)(const std::uint8_t*, std::size_t, char*);
    std::int64_t FBandColumns, FPieceRows;
    bool FByColumn; // each band one column, read in pieces of rows
    std::uint64_t FCharacterCount, FWritten = 0;
    std::vector<std::uint8_t> FPackets; // walk order; up to two left over from the piece before lead
    std::size_t FCarried = 0;
    std::int64_t FX0 = 0, FY0 = 0;
};

// The packets of walk positions from .. from + count - 1 (each pixel's low bits of red, green and blue as a
// number 0 to 7, red highest), in walk order; the positions must lie in the picture.
void WalkPackets(const PixelRows& rows, std::uint64_t from, std::uint64_t count, std::uint8_t* into);

// How reading walks the picture: pixel by pixel, or in tiles of 16 rows by 32 columns turned in AVX2
// registers. The widest the processor offers is used; tests try each. False, and nothing changed, where the
// processor lacks the way.
enum class ReadWay { OneByOne, Avx2Tiles };
bool UseReadWay(ReadWay way);

} // namespace HidingCodec
