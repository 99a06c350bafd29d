#include "cli/PictureCommands.h"

#include "cli/CliErrors.h"
#include "platform/BmpCodec.h"
#include "platform/ColourNames.h"
#include "platform/RandomGenerator.h"
#include "platform/TBitmap.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

template <typename Number>
Number parseNumber(const std::string& text, Number lowest, Number highest, const std::string& what) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < lowest || value > highest)
        throw UsageError("„" + text + "“ ist keine gültige Angabe für " + what + ": Das muss eine Zahl von " +
                         std::to_string(lowest) + " bis " + std::to_string(highest) + " sein");
    return value;
}

// A side can be as long as the pixel limit allows with the other side 1; the area is checked when both are known.
std::int32_t parseSide(const std::string& text, const std::string& what) {
    return parseNumber<std::int32_t>(text, 1, static_cast<std::int32_t>(kMaxPicturePixels), what);
}

// Width and height from the command line; an area beyond the limit is wrong use like any number out of range.
std::pair<std::int32_t, std::int32_t> parseSize(const std::string& width, const std::string& height) {
    const std::int32_t w = parseSide(width, "die Breite");
    const std::int32_t h = parseSide(height, "die Höhe");
    try {
        TBitmap::CheckSize(w, h);
    } catch (const PixtarnError& error) {
        throw UsageError(error.what());
    }
    return {w, h};
}

TColor parseColour(const std::string& text) {
    if (const auto named = FindColourName(text))
        return *named;
    const bool hexForm = text.size() == 7 && text.front() == '#' &&
                         std::all_of(text.begin() + 1, text.end(),
                                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
    if (!hexForm)
        throw UsageError("Die Farbe „" + text + "“ ist unbekannt; erlaubt sind #RRGGBB und die Namen aus --help");
    const unsigned value = static_cast<unsigned>(std::stoul(text.substr(1), nullptr, 16));
    return RGB(static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
               static_cast<std::uint8_t>(value));
}

// A BMP greyed into a BMP needs no picture in memory: the rows pass from the input through a small block into
// the output, a block at a time, as when hiding.
void greyRowByRow(const CommandRun& run) {
    run.Files.ReadBmpRows(run.Args.Arguments[0], [&run](const BmpFileRows& input) {
        const std::int32_t width = input.Width();
        const int bytesPerPixel = BytesPerPixelOf(input.Format());
        const std::size_t inputStride = TBitmap::StrideFor(width, input.Format());
        const std::size_t stride = TBitmap::StrideFor(width, TPixelFormat::pf24bit);
        std::vector<std::uint8_t> wideRows; // a 32-bit file's rows, before they are greyed into 24 bits
        SaveBmpRows(run.Args.Arguments[1], width, input.Height(), TPixelFormat::pf24bit, false,
                    [&](const RowPiece& piece, std::uint8_t* rows) {
                        std::uint8_t* from = rows;
                        if (bytesPerPixel == 4) {
                            wideRows.resize(piece.Columns < width
                                                ? static_cast<std::size_t>(piece.Columns) * 4
                                                : static_cast<std::size_t>(piece.Count) * inputStride);
                            from = wideRows.data();
                        }
                        input.ReadRows(piece, from);
                        KManage::GreyRows(from, inputStride, bytesPerPixel, piece.Columns, piece.Count, rows, stride);
                    });
    });
}

// A gradient written as a BMP file needs no picture: its row is painted once, or where a row is larger than the
// writer's block piece by piece, and copied into every row.
void gradientRowByRow(const std::string& output, std::int32_t width, std::int32_t height, TColor from, TColor to) {
    const std::size_t stride = TBitmap::StrideFor(width, TPixelFormat::pf24bit);
    std::vector<std::uint8_t> row;
    SaveBmpRows(output, width, height, TPixelFormat::pf24bit, false, [&](const RowPiece& piece, std::uint8_t* rows) {
        if (piece.Columns < width) {
            KManage::GradientColumns(from, to, width, piece.X, piece.Columns, rows);
            return;
        }
        if (row.empty()) {
            row.resize(stride);
            KManage::GradientColumns(from, to, width, 0, width, row.data());
        }
        // The rows made so far are copied on at once, so narrow rows pay no call each.
        std::memcpy(rows, row.data(), stride);
        for (std::size_t made = 1, count = static_cast<std::size_t>(piece.Count); made < count;) {
            const std::size_t copied = std::min(made, count - made);
            std::memcpy(rows + made * stride, rows, copied * stride);
            made += copied;
        }
    });
}

} // namespace

void GreyCommand(const CommandRun& run) {
    if (run.Files.CopiesBmpRowByRow(run.Args.Arguments[0], run.Args.Arguments[1])) {
        greyRowByRow(run);
        return;
    }
    KManage manage;
    WriteDeliveredPicture(manage, run.Files, run.Args.Arguments[1]);
    // Grey levels come from blue, green and red alone, so the picture is read without its fourth byte and
    // greyed in its own pixels: one buffer the size of the output.
    manage.GreyScale(run.Files.ReadPicture(run.Args.Arguments[0], FourthByte::Drop));
}

void RandomCommand(const CommandRun& run) {
    const auto [width, height] = parseSize(run.Args.Arguments[0], run.Args.Arguments[1]);
    if (const auto seed = run.Args.Option("--seed"))
        RandomGenerator::Seed(
            parseNumber<std::uint64_t>(*seed, 0, std::numeric_limits<std::uint64_t>::max(), "--seed"));
    else
        RandomGenerator::Randomize();
    KManage manage;
    WriteDeliveredPicture(manage, run.Files, run.Args.Arguments[2]);
    manage.RandomPicture(width, height);
}

void GradientCommand(const CommandRun& run) {
    const auto [width, height] = parseSize(run.Args.Arguments[0], run.Args.Arguments[1]);
    const TColor from = parseColour(run.Args.Arguments[2]);
    const TColor to = parseColour(run.Args.Arguments[3]);
    if (run.Files.WritesBmpFile(run.Args.Arguments[4])) {
        gradientRowByRow(run.Args.Arguments[4], width, height, from, to);
        return;
    }
    KManage manage;
    WriteDeliveredPicture(manage, run.Files, run.Args.Arguments[4]);
    manage.ColourGradient(from, to, TRect{0, 0, width, height});
}

void ConvertCommand(const CommandRun& run) {
    const std::string& output = run.Args.Arguments[1];
    run.Files.WritePictureConverted(run.Files.ReadPictureFor(run.Args.Arguments[0], output, true), output);
}
