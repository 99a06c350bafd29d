// Pictures and texts of the command line: named files, pipes and FIFOs, or standard input and output for "-".
#pragma once

#include "cli/CliConsole.h"
#include "platform/BmpCodec.h"
#include "platform/PictureFile.h"
#include "platform/PixelRows.h"
#include "platform/PngCodec.h"
#include "platform/TBitmap.h"

#include <functional>
#include <string>
#include <string_view>

inline constexpr std::string_view kStandardStream = "-";

class CliFiles {
public:
    explicit CliFiles(CliConsole& console) : FConsole(console) {}

    // With convert, PNGs of other kinds are converted instead of refused; format ("bmp" or "png", empty for
    // none) names the format of every picture written.
    void UsePictureOptions(bool convert, const std::string& format);
    // A PNG by its signature, else a BMP behind the window's bit-depth gate with its message. FourthByte::Drop
    // reads a 32-bit picture as a 24-bit one of its colours, for work that never reads the fourth byte.
    TBitmap ReadPicture(const std::string& name, FourthByte fourth = FourthByte::Keep);
    // The picture read for a picture written to output: a fourth byte that is no alpha would stay out of a PNG
    // anyway, so where output is surely a PNG it is not read at all. converting: output takes the other format
    // than the input's where nothing else decides.
    TBitmap ReadPictureFor(const std::string& input, const std::string& output, bool converting);
    // For work that writes no picture: a file's pixels without keeping its format, so several threads may read
    // files at once. A stream is read by ReadPicture, one at a time.
    TBitmap ReadPictureFileAlone(const std::string& name) const;
    static bool ReadsStream(const std::string& name) { return readsStream(name); }
    // For work that only reads the pixels: a named BMP's rows are read where its mapping holds them, and no
    // picture is made unless the file's colour masks need the channels put in order; any other named file is
    // read as ReadPictureFileAlone reads it, refusals and their messages included; several threads may read
    // named files so at once. A stream is read whole once, its BMP's rows used where they lie, its PNG decoded.
    // A file cut short while it was read is refused after the work.
    using RowsWork = std::function<void(const PixelRows& rows)>;
    void ReadPictureRows(const std::string& name, const RowsWork& work);
    // Whether a picture read from input and written to output can go a block of rows at a time: both named
    // files, a BMP in and a BMP out.
    bool CopiesBmpRowByRow(const std::string& input, const std::string& output) const;
    // A picture made from nothing goes to output as a BMP file, which can be written a block of rows at a time.
    bool WritesBmpFile(const std::string& output) const { return output != kStandardStream && !writesPng(output); }
    // For that copy: a named BMP behind the bit-depth gate, its rows read as the work asks for them.
    void ReadBmpRows(const std::string& name, const std::function<void(const BmpFileRows& rows)>& work);
    // A BMP's size from its header alone, checked against the file's size; no pixel is read. A PNG is read.
    BmpDimensions ReadPictureDimensions(const std::string& name);
    std::string ReadText(const std::string& name);
    // Like ReadText, but the buffers it passes through are cleared.
    std::string ReadSecret(const std::string& name);
    // As PNG or BMP: the format given, else the one the name's extension names, else the format of the
    // picture read (BMP when none was); a PNG keeps the colour chunks of a PNG read. A named file is
    // replaced only once it is whole.
    void WritePicture(const TBitmap& picture, const std::string& name);
    // The same, but where neither the format given nor the name's extension decides, in the other format than
    // the picture read: what convert is for, also for "-" and names without an extension.
    void WritePictureConverted(const TBitmap& picture, const std::string& name);
    void WriteText(std::string_view text, const std::string& name);

private:
    // Standard input can be read once only; a second "-" would silently get nothing.
    std::string readInput(std::uint64_t maxBytes, std::size_t headBytes = 0,
                          const CliConsole::HeadCheck& checkHead = {});

    // "-", a pipe or a FIFO: read from its start to its end, never mapped or read twice.
    static bool readsStream(const std::string& name);
    std::string readStream(const std::string& name, std::uint64_t maxBytes, std::size_t headBytes = 0,
                           const CliConsole::HeadCheck& checkHead = {});
    // A stream judged by its first bytes, so an endless or huge stream of something else is not read first.
    std::string readPictureStream(const std::string& name);
    void readFileRows(const std::string& name, const RowsWork& work) const;
    TBitmap keepPng(PngPicture png);
    TBitmap keep(PictureFileContent content);
    bool writesPng(const std::string& name) const { return writesPng(name, FReadPng); }
    bool writesPng(const std::string& name, bool otherwisePng) const;
    void writePicture(const TBitmap& picture, const std::string& name, bool png);

    CliConsole& FConsole;
    bool FInputTaken = false;
    PngConversion FConversion = PngConversion::Refuse;
    std::string FFormat;
    bool FReadPng = false;
    PngColourChunks FReadChunks;
};
